#pragma once
// The road from a presented frame to a pane: picks the decoding path by the frame's codec, decodes
// into the pane's frame buffer, plays the sound of the channel shown alone, tests the watermark,
// feeds a running AVI export, describes the picture to its pane and blanks lagging panes. Runs on the
// playback thread, one frame at a time; the switches are written by the UI thread.

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

#include "media/AudioOutput.h"
#include "media/FramePayload.h"
#include "codec/G726Decoder.h"
#include "display/PaneGrid.h"
#include "foundation/DateTime.h"
#include "playback/AviExportSink.h"
#include "playback/FrameDecoder.h"
#include "stream/FrameHeader.h"

namespace orvanto::playback {

// The controller's state as the frame path sees it.
struct PlaybackStatus {
  bool hasController = false;
  int state = 0;
  int speedLevel = 0;
  int channelCount = 0;
};

class FramePresenter {
 public:
  static constexpr int kChannels = 16;
  static constexpr size_t kAudioBufferBytes = 512000;
  static constexpr size_t kScratchBytes = 1048576;

  using DecoderFactory = std::function<std::unique_ptr<FrameDecoder>(int ch)>;
  static std::unique_ptr<FrameDecoder> MakeH264Decoder(int ch);

  FramePresenter(display::PaneGrid& panes, DecoderFactory makeDecoder = MakeH264Decoder,
             media::AudioOutput::DeviceFactory openAudio = media::AudioOutput::OpenDefaultDevice);

  void PresentFrame(const stream::FrameHeader& h, uint8_t* p, const PlaybackStatus& status);
  void InitDecoders(int width, int height);
  void SetAudio(bool on);
  bool AudioOn() const { return audioOn_.load(); }

  bool WatermarkCheck(int ch) const { return watermark_[static_cast<size_t>(ch)].load(); }
  void SetWatermarkCheck(int ch, bool on) { watermark_[static_cast<size_t>(ch)].store(on); }
  bool Deinterlace() const { return deinterlace_.load(); }
  void SetDeinterlace(bool on) { deinterlace_.store(on); }
  foundation::DateTime LastFrameTime(int ch) const;
  void ResetLastFrameTimes();
  void SetAviExport(AviExportSink* sink) { avi_ = sink; }
  media::AudioOutput& Audio() { return audio_; }

 private:
  void DecodeVendor0(const stream::FrameHeader& h, uint8_t* p, int width, int height, display::PaneModel& pane);
  void DecodeVendor1(const stream::FrameHeader& h, uint8_t* p, int width, int height, display::PaneModel& pane,
                     const PlaybackStatus& status);
  void PlaySound(int rate, unsigned char* samples, int count, bool amplify);
  bool ShowsAlone(int ch) const;
  void ShowPicture(const stream::FrameHeader& h, int width, int height);
  void BlankLaggingPanes(const stream::FrameHeader& h, const PlaybackStatus& status);
  bool Exporting(int ch) const { return avi_ && avi_->IsExporting(ch); }

  display::PaneGrid& panes_;
  std::array<std::unique_ptr<FrameDecoder>, kChannels> decoders_;
  std::array<std::atomic<bool>, kChannels> watermark_;
  std::atomic<bool> deinterlace_{true};
  std::atomic<bool> audioOn_{false};
  std::unique_ptr<uint8_t[]> audioBuffer_;
  std::unique_ptr<uint8_t[]> scratch_;
  codec::G726Decoder playbackG723_;
  codec::G726Decoder exportG723_;
  std::array<std::atomic<int32_t>, kChannels> lastFrameSec_;
  media::AudioOutput audio_;
  AviExportSink* avi_ = nullptr;
};

}  // namespace orvanto::playback
