#pragma once
// The road from a presented frame to a pane: decodes the picture by its stream family into the pane's
// frame buffer, plays the sound of the channel shown alone, shows the watermark verdict, feeds a running
// export, describes the picture to its pane and blanks panes that lag behind. Runs on the player's
// thread, one frame at a time; the switches are written by the UI thread.
//
// With B-frames the decoder gives a GOP's pictures some frames late and in presentation order: each
// picture is shown as it comes, with the stored time media::PictureTimes gives it, and what the decoder
// still holds is drained when the GOP ends (the controller says so), before a key frame, and dropped
// with the decoders' restart at a seek.

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "display/PaneGrid.h"
#include "foundation/DateTime.h"
#include "media/AudioOutput.h"
#include "media/ChannelDecoder.h"
#include "media/PictureTimes.h"
#include "media/VideoDecoder.h"
#include "playback/FrameSink.h"
#include "playback/PlaybackView.h"
#include "playback/SourceNames.h"
#include "stream/FrameHeader.h"

namespace orvanto::playback {

class FramePresenter {
 public:
  static constexpr int kChannels = 16;

  using DecoderFactory = std::function<std::unique_ptr<media::VideoDecoder>(int ch)>;
  static std::unique_ptr<media::VideoDecoder> MakeH264Decoder(int ch);

  FramePresenter(display::PaneGrid& panes, DecoderFactory makeDecoder = MakeH264Decoder,
                 media::AudioOutput::DeviceFactory openAudio = media::AudioOutput::OpenDefaultDevice);

  // endsGop: no further frame of this GOP follows now (its last one, or playback shows only its first),
  // so the pictures held back come out. True when a picture was shown.
  bool PresentFrame(const stream::FrameHeader& h, uint8_t* p, const PlaybackStatus& status, bool endsGop = false);
  void InitDecoders(int width, int height);
  void SetAudio(bool on);
  bool AudioOn() const { return audioOn_.load(); }

  bool WatermarkCheck(int ch) const { return watermark_[static_cast<size_t>(ch)].load(); }
  void SetWatermarkCheck(int ch, bool on) { watermark_[static_cast<size_t>(ch)].store(on); }
  bool Deinterlace() const { return deinterlace_.load(); }
  void SetDeinterlace(bool on) { deinterlace_.store(on); }
  foundation::DateTime LastFrameTime(int ch) const;
  void ResetLastFrameTimes();
  // The export fed with every presented frame of its channel; null: none.
  void SetFrameSink(FrameSink* sink) { sink_.store(sink); }
  // On: frames go their whole road (sizes, the export feed with its sound, the pictures' descriptions)
  // but no picture is decoded and no sound played, for headless exports that need the stored bytes
  // only. Off by default.
  void SetExportOnly(bool on) { exportOnly_.store(on); }
  media::AudioOutput& Audio() { return audio_; }

 private:
  bool PresentWatermarked(const stream::FrameHeader& h, uint8_t* p, int width, int height, display::PaneModel& pane,
                          const PlaybackStatus& status);
  bool PresentPlain(const stream::FrameHeader& h, uint8_t* p, int width, int height, display::PaneModel& pane,
                    const PlaybackStatus& status);
  void PlayBlocks(int rate, size_t blockSamples, bool amplify);
  void RestartDecoder(int ch, int width, int height, const display::PaneModel& pane);
  media::DecodedPicture Decode(const stream::FrameHeader& h, const media::FramePayload& split, int width, int height,
                               display::PaneModel& pane, bool checkWatermark);
  bool DrainHeld(int ch, int width, int height, display::PaneModel& pane);
  bool ShowsAlone(int ch) const;
  bool ShowNextPicture(const stream::FrameHeader& h, int width, int height);
  void ShowPicture(const stream::FrameHeader& h, int width, int height);
  void BlankLaggingPanes(const stream::FrameHeader& h, const PlaybackStatus& status);
  // The export, when it takes the channel and playback moves (the pictures shown while paused or
  // stopped were exported when they played).
  FrameSink* SinkFor(int ch, const PlaybackStatus& status) const;

  display::PaneGrid& panes_;
  std::array<std::unique_ptr<media::VideoDecoder>, kChannels> decoders_;
  std::array<media::PictureTimes, kChannels> times_;  // of the GOP each decoder is in
  std::array<std::atomic<bool>, kChannels> watermark_;
  std::atomic<bool> deinterlace_{true};
  std::atomic<bool> exportOnly_{false};
  std::atomic<bool> audioOn_{false};
  media::ChannelSoundDecoder sound_;  // one for playback: only the channel shown alone sounds
  std::vector<int16_t> samples_;
  std::array<std::atomic<int32_t>, kChannels> lastFrameSec_;
  media::AudioOutput audio_;
  std::atomic<FrameSink*> sink_{nullptr};
};

}  // namespace orvanto::playback
