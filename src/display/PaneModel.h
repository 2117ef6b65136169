#pragma once
// The model of one video pane: the frame buffer the decoder writes, the picture description and the
// texts drawn over the picture. A widget paints it; the frame path fills it from the playback thread.
//
// Pictures are double-buffered: the decoder writes the back buffer (GetFrameBuffer) and ShowPicture
// swaps it to the front under the pane's lock, so a painter (WithShownPicture) never sees a picture
// half written. Texts and the description are guarded by the same lock.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "display/PictureDescription.h"
#include "display/Snapshot.h"

namespace orvanto::display {

class PaneModel {
 public:
  static constexpr int kMaxWidth = 720;
  static constexpr int kMaxHeight = 576;
  static constexpr int kBufferBytes = kMaxWidth * kMaxHeight * 3;  // 1,244,160

  // Told the pane's index whenever the pane asks to be repainted (any thread).
  using RedrawObserver = std::function<void(int index)>;

  explicit PaneModel(int index);
  PaneModel(const PaneModel&) = delete;
  PaneModel& operator=(const PaneModel&) = delete;

  int Index() const { return index_; }

  // Forgets the picture and the texts (size and rate code kept), zeroes the buffers. Always true.
  bool Clear();
  // The same, keeping the title and the state text (a pane that lags or leaves the page).
  void ClearPicture();
  // The buffer the decoder writes next; allocated and zeroed on first use.
  uint8_t* GetFrameBuffer();
  // Row length for a picture of that width.
  void Resize(int width, int height);
  void Redraw();
  // Takes the description, brings the decoded picture to the front and asks for a repaint.
  void ShowPicture(const PictureDescription& description);
  // Runs paint with the front picture (null before the first one), its description and its row
  // length in bytes, under the pane's lock (paint must not call back into the pane).
  using Painter = std::function<void(const uint8_t* picture, const PictureDescription&, int stride)>;
  void WithShownPicture(const Painter& paint) const;

  int BitsPerPixel() const { return bitsPerPixel_; }
  // 24 (B,G,R) or 32 (B,G,R,X, what the Qt panes paint fastest); set before the first picture.
  void SetBitsPerPixel(int bits);
  int Stride() const;
  PictureDescription Description() const;
  // The picture size and rate code the frame path last set up the pane for.
  void SetPictureFormat(int width, int height, uint8_t ips);

  std::string Title() const;
  void SetTitle(std::string title);
  std::string StateText() const;
  void SetStateText(std::string text);
  bool ShowTitle() const { return showTitle_.load(); }
  void SetShowTitle(bool on) { showTitle_.store(on); }
  bool ShowEventLabel() const { return showEventLabel_.load(); }
  void SetShowEventLabel(bool on) { showEventLabel_.store(on); }
  bool ShowTime() const { return showTime_.load(); }
  void SetShowTime(bool on) { showTime_.store(on); }
  // Its channel is being exported: the pane shows a mark.
  bool Exporting() const { return exporting_.load(); }
  void SetExporting(bool on) {
    exporting_.store(on);
    Redraw();
  }
  bool ShowingPicture() const;
  // No picture, and the pane says "No video": its channel has none at the clock.
  void ShowNoVideo();
  bool NoVideo() const;
  uint16_t StreamCode() const;
  void SetStreamCode(uint16_t code);

  // "DVR_CH-<index+1>_YYYY-MM-DD HH.MM.SS.mmm" of the shown picture's local time; empty while the pane
  // shows no picture (there is nothing to name).
  std::string SnapshotName() const;
  // A copy of the shown picture and its description; nothing while no picture is shown.
  std::optional<Still> TakeStill() const;
  // Saves the shown picture to path at width x height (see display::SaveBitmap); false, with the reason,
  // without one or when the file cannot be written.
  bool SaveBitmap(const std::string& path, int width, int height, const ScaledBitmapWriter& writeScaled,
                  std::string& reason) const;

  void SetRedrawObserver(RedrawObserver observer);
  uint64_t RedrawCount() const;

  // Grid placement, set by the pane grid's Arrange.
  struct Placement {
    bool visible = false;
    bool topRow = false, bottomRow = false, leftColumn = false, rightColumn = false;
    int x = 0, y = 0, width = 0, height = 0;
  };
  Placement GetPlacement() const;
  void SetPlacement(const Placement& placement);

 private:
  void AllocateBuffers();
  void ClearPictureLocked();

  const int index_;
  mutable std::mutex mutex_;
  std::unique_ptr<uint8_t[]> front_;
  std::unique_ptr<uint8_t[]> back_;
  size_t BufferBytes() const { return size_t{kMaxWidth} * kMaxHeight * static_cast<size_t>(bitsPerPixel_) / 8; }

  std::atomic<int> bitsPerPixel_{24};
  int stride_ = 0;
  int frontStride_ = 0;
  PictureDescription description_;
  std::string title_;
  std::string stateText_;
  std::atomic<bool> showTitle_{true};
  std::atomic<bool> showEventLabel_{true};
  std::atomic<bool> showTime_{true};
  std::atomic<bool> exporting_{false};
  bool showingPicture_ = false;
  bool noVideo_ = false;
  uint16_t streamCode_ = 0;
  Placement placement_;
  RedrawObserver redrawObserver_;
  uint64_t redrawCount_ = 0;
};

}  // namespace orvanto::display
