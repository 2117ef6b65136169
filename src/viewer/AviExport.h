#pragma once
// The AVI export of the channel one pane shows, fed frame by frame by the frame presenter: the video as
// the decoder got it, codec 5 sound decoded to 16-bit PCM by a G.726 decoder of the export's own (one
// 256-byte chunk per 48-byte block), codec 0/2 sound as its 16-byte IMA ADPCM blocks; sound only after
// the frame's video went in. A file's sound starts where its first sound lies by media::SoundStartUs,
// counted from the file's first picture (as the evidence files place it): silent chunks before it, or
// what lies before the first picture left out. Each file takes the format of the pane at its start (picture size, rate
// code, stream code). A codec 5 size or rate change, and a file whose indexes are full, close the file
// and continue in the next one (a full file's next one starts with the frame that did not fit). A
// failed write, close or start ends the export: the file stays as NAME.part and the failure observer
// is told.
//
// Threads: Start and Stop come from the UI thread, the FrameSink calls from the tick thread; one lock
// guards the file, and the pane is read under it (the presenter never calls in holding a pane's lock).

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "display/PaneGrid.h"
#include "export/AviFile.h"
#include "media/ChannelDecoder.h"
#include "playback/FrameSink.h"

namespace orvanto::viewer {

class AviExport final : public playback::FrameSink {
 public:
  // The path of file `index` (0 for the first) of the export of `pane`'s channel. A path already used
  // by this export gets "_<index + 1>" before its extension; an empty one continues the first's name.
  using Namer = std::function<std::string(const display::PaneModel& pane, int index)>;
  // Told (on the tick thread, outside the lock) when the export ended by itself.
  using FailureObserver = std::function<void()>;

  // One file of an export, as far as it got.
  struct FileRecord {
    std::string path;  // the name it has when complete
    int64_t frames = 0;
    int64_t audioChunks = 0;
    bool complete = false;  // closed and renamed into place; otherwise it is path.part
  };

  explicit AviExport(display::PaneGrid& panes, exporting::AviIndexLimits limits = {});
  ~AviExport();  // completes a running export
  AviExport(const AviExport&) = delete;
  AviExport& operator=(const AviExport&) = delete;

  // Starts the export of the channel pane `paneIndex` shows, in that pane's format. False when an
  // export runs or the first file cannot be started.
  bool Start(int paneIndex, Namer namer);
  // Ends the export; true when its last file was completed under its name.
  bool Stop();
  bool Running() const { return pane_.load() >= 0; }
  // The pane (and channel) exported, -1 while none.
  int PaneIndex() const { return pane_.load(); }
  // The files of the running or the last export, in order.
  std::vector<FileRecord> Files() const;
  // Why the export could not start, or its last file not be written or completed: the .part file and
  // the system's reason. Empty while nothing failed.
  std::string Failure() const;
  void SetFailureObserver(FailureObserver observer);

  // FrameSink
  bool Accepts(int channel) const override { return channel >= 0 && channel == pane_.load(); }
  void Write(const playback::PresentedFrame& frame) override;
  void FormatChanged() override;

 private:
  using Result = exporting::AviFile::WriteResult;

  bool OpenLocked(int paneIndex, int index);
  bool NextFileLocked();
  Result WriteVideoLocked(const playback::PresentedFrame& frame);
  Result WriteSoundLocked(const playback::PresentedFrame& frame);
  Result PlaceFirstSoundLocked(const playback::PresentedFrame& frame, std::span<const uint8_t>& chunks, size_t chunkBytes,
                               size_t chunkSamples);
  Result WriteChunkLocked(std::span<const uint8_t> chunk);
  bool CloseLocked();
  // Ends the export after a failure; true when it was running (the observer is then told).
  bool FailLocked();
  void TellFailure();
  void SetExportedPane(int paneIndex);
  std::string DistinctPath(std::string path, int index) const;

  display::PaneGrid& panes_;
  std::atomic<int> pane_{-1};
  FailureObserver failureObserver_;

  mutable std::mutex mutex_;
  exporting::AviFile file_;
  Namer namer_;
  media::ChannelSoundDecoder sound_;  // the export's own: the played sound has a decoder of its own
  std::vector<int16_t> samples_;
  std::vector<FileRecord> files_;
  int exportedPane_ = -1;
  media::StreamFamily fileFamily_ = media::StreamFamily::kNone;  // whose sound the file's audio stream takes
  uint32_t fileSoundRate_ = 0;  // samples per second the file's audio stream declares
  int64_t firstPictureUs_ = 0;  // of the file
  bool soundPlaced_ = false;    // the file's first sound is in
};

}  // namespace orvanto::viewer
