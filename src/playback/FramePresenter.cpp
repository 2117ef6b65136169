/*
 * Turns each frame from the player into pictures, sound and export data for its pane. PresentFrame
 * drops frames it cannot place and restarts a channel's decoder when its stream code changes. It
 * then hands the frame to PresentWatermarked or PresentPlain according to the stream family. Both
 * split the payload, may play its sound through PlayBlocks, drain held pictures before a key
 * frame, decode through Decode, feed the sink that SinkFor picks and show pictures through
 * ShowNextPicture. Each channel's decoder and PictureTimes restart together in RestartDecoder.
 * Every frame that passes the first check records its time in lastFrameSec_, and BlankLaggingPanes
 * measures the other panes against it.
 */
#include "playback/FramePresenter.h"

#include "codec/G726Decoder.h"
#include "media/Watermark.h"

namespace orvanto::playback {

// The channel number is not used: every channel gets the same kind of H.264 decoder.
std::unique_ptr<media::VideoDecoder> FramePresenter::MakeH264Decoder(int /*ch*/) { return media::MakeH264VideoDecoder(); }

FramePresenter::FramePresenter(display::PaneGrid& panes, DecoderFactory makeDecoder,
                               media::AudioOutput::DeviceFactory openAudio)
    : panes_(panes), audio_(std::move(openAudio)) {
  // Every channel gets its own decoder from the factory and starts with the watermark check on and
  // a frame time of 0, which BlankLaggingPanes reads as not seen yet.
  for (int ch = 0; ch < kChannels; ++ch) {
    decoders_[static_cast<size_t>(ch)] = makeDecoder(ch);
    watermark_[static_cast<size_t>(ch)].store(true);
    lastFrameSec_[static_cast<size_t>(ch)].store(0);
  }
}

foundation::DateTime FramePresenter::LastFrameTime(int ch) const {
  // Only whole seconds are stored, so the microseconds are always 0; the result is 0 before a
  // channel's first frame or after a reset.
  return foundation::DateTime(lastFrameSec_[static_cast<size_t>(ch)].load(), 0);
}

void FramePresenter::ResetLastFrameTimes() {
  // A 0 makes BlankLaggingPanes adopt the next frame's time for that channel instead of blanking
  // its pane at once.
  for (auto& t : lastFrameSec_) {
    t.store(0);
  }
}

void FramePresenter::InitDecoders(int width, int height) {
  for (int ch = 0; ch < kChannels; ++ch) {
    // Channels the grid has no pane for are skipped.
    if (display::PaneModel* pane = panes_.Pane(ch)) {
      RestartDecoder(ch, width, height, *pane);
    }
  }
}

// A fresh decoder forgets the GOP it was in: what it held back is not shown.
void FramePresenter::RestartDecoder(int ch, int width, int height, const display::PaneModel& pane) {
  decoders_[static_cast<size_t>(ch)]->Initialize(width, height, pane.BitsPerPixel(), pane.Stride());
  // Restarted with the decoder, so times queued for the old GOP are never given to pictures of the
  // new decoder.
  times_[static_cast<size_t>(ch)].Restart();
}

void FramePresenter::SetAudio(bool on) {
  audioOn_.store(on);
  if (on) {
    audio_.Start();
  } else {
    audio_.Stop();
    audio_.Refill();
  }
}

// True only in the 1x1 layout with this channel as the first visible pane; in a larger layout no
// channel sounds.
bool FramePresenter::ShowsAlone(int ch) const { return panes_.Layout() == 1 && panes_.FirstVisiblePane() == ch; }

FrameSink* FramePresenter::SinkFor(int ch, const PlaybackStatus& status) const {
  // Without a controller the play state is not checked, so frames can still reach the sink.
  if (status.hasController && (status.state == PlayState::kPaused || status.state == PlayState::kStopped)) {
    return nullptr;
  }
  FrameSink* sink = sink_.load();
  return sink && sink->Accepts(ch) ? sink : nullptr;
}

// Plays samples_ in blocks of blockSamples, at `rate` samples per second.
void FramePresenter::PlayBlocks(int rate, size_t blockSamples, bool amplify) {
  // The output is stopped and configured again only when the rate changes, for example from 8000
  // for codec 0/2 to 16000 for codec 5.
  if (audio_.SampleRate() != rate) {
    audio_.Stop();
    audio_.Refill();
    audio_.Configure(1, rate);
    audio_.Start();
  }
  // With 700 samples in blocks of 300, three blocks play: 300, 300 and 100 samples, passed as 600,
  // 600 and 200 bytes.
  for (size_t at = 0; at < samples_.size(); at += blockSamples) {
    const size_t n = std::min(blockSamples, samples_.size() - at);
    audio_.Play(reinterpret_cast<unsigned char*>(samples_.data() + at), static_cast<int>(n * sizeof(int16_t)), amplify);
  }
}

bool FramePresenter::PresentFrame(const stream::FrameHeader& h, uint8_t* p, const PlaybackStatus& status,
                                  bool endsGop) {
  const int ch = h.ch;
  display::PaneModel* pane = panes_.Pane(ch);
  // Such frames leave lastFrameSec_ untouched, so the pane may later count as lagging.
  if (!pane || ch >= kChannels || !p) {
    return false;
  }
  int width = 0;
  int height = 0;
  h.resolution(width, height);
  // An unknown resolution code gives no picture size to decode into: the frame is dropped.
  const bool knownSize = width > 0 && height > 0;
  // A new stream code on the pane restarts the decoder before this frame is decoded; with an
  // unknown size the pane keeps its old code.
  if (knownSize && pane->StreamCode() != h.codec) {
    RestartDecoder(ch, width, height, *pane);
    pane->SetStreamCode(h.codec);
  }
  bool shown = false;
  if (knownSize) {
    switch (media::FamilyOf(h.codec)) {
      case media::StreamFamily::kWatermarked:
        shown = PresentWatermarked(h, p, width, height, *pane, status);
        break;
      case media::StreamFamily::kPlain:
        shown = PresentPlain(h, p, width, height, *pane, status);
        break;
      case media::StreamFamily::kNone:
        break;
    }
    // The drain comes after this frame's own picture, so the GOP's last pictures come out in
    // order; the result is true if either step showed a picture.
    if (endsGop) {
      shown = DrainHeld(ch, width, height, *pane) || shown;
    }
  }
  // Recorded even when nothing was decoded, so the pane of a channel whose frames keep coming is
  // not blanked.
  lastFrameSec_[static_cast<size_t>(ch)].store(h.timeSec);
  BlankLaggingPanes(h, status);
  return shown;
}

// Codec 0 and 2: the watermark is tested when asked; the sound plays while the channel is shown alone.
bool FramePresenter::PresentWatermarked(const stream::FrameHeader& h, uint8_t* p, int width, int height,
                                        display::PaneModel& pane, const PlaybackStatus& status) {
  const display::PictureDescription format = pane.Description();
  if (format.width != width || format.height != height) {
    // Kept as the pane's format at once: with B-frames the first picture comes some frames later.
    pane.Resize(width, height);
    // Only the size comes from the frame; the pane keeps its own ips, whereas PresentPlain takes
    // h.ips.
    pane.SetPictureFormat(width, height, format.ips);
    RestartDecoder(h.ch, width, height, pane);
  }
  media::FramePayload split;
  media::SplitFramePayload(h, p, split);
  // Unlike codec 5, the play state does not matter here, and audio is never switched on from this
  // path.
  if (split.soundBytes > 0 && ShowsAlone(h.ch) && audioOn_.load() && !exportOnly_.load()) {
    samples_.clear();
    if (sound_.Decode(h, split, samples_) > 0) {
      // The whole decoded sound goes as one block at 8000 samples per second, amplified.
      PlayBlocks(8000, samples_.size(), true);
    }
  }
  // Before a key frame, the pictures still held from the previous GOP come out first.
  const bool drained = (h.type & stream::kFrameI) && DrainHeld(h.ch, width, height, pane);
  const media::DecodedPicture decoded = Decode(h, split, width, height, pane, watermark_[h.ch].load());
  if (decoded.forged) {
    pane.SetStateText("Forged");
  }
  // The sink is fed whether or not the decoder took the frame, but only when the video is at least
  // the watermarked prefix long.
  if (FrameSink* sink = SinkFor(h.ch, status); sink && split.videoBytes >= media::kWatermarkedPrefixBytes) {
    sink->Write({h, (h.type & stream::kFrameI) != 0, media::AccessUnit(split), {split.sound, split.soundBytes}});
  }
  return (decoded.shown && ShowNextPicture(h, width, height)) || drained;
}

// Codec 5: sound only while playing forward at x1, and only the channel shown alone sounds.
bool FramePresenter::PresentPlain(const stream::FrameHeader& h, uint8_t* p, int width, int height,
                                  display::PaneModel& pane, const PlaybackStatus& status) {
  const display::PictureDescription format = pane.Description();
  // A change of ips alone only updates the pane's format and tells the sink; a change of size also
  // resizes the pane and restarts the decoder.
  if (format.width != width || format.height != height || format.ips != h.ips) {
    if (format.width != width || format.height != height) {
      pane.Resize(width, height);
      RestartDecoder(h.ch, width, height, pane);
    }
    pane.SetPictureFormat(width, height, h.ips);
    // FormatChanged reaches the sink before this frame's Write, as FrameSink expects.
    if (FrameSink* sink = SinkFor(h.ch, status)) {
      sink->FormatChanged();
    }
  }
  // A frame whose prefix or video runs past its end is dropped; key frames get their parameter sets.
  media::FramePayload split;
  if (!media::SplitFramePayload(h, p, split)) {
    return false;
  }
  const bool soundPlays = split.soundBytes > 0 && status.hasController &&
                          status.state == PlayState::kPlayingForward && status.speedLevel == 0;
  if (soundPlays && ShowsAlone(h.ch) && !exportOnly_.load()) {
    // Audio here follows the play state. A frame that should sound switches audio on. Any other
    // frame while audio is on switches it off, whether it has no sound, belongs to a channel not
    // shown alone or arrives at another speed.
    if (!audioOn_.load()) {
      SetAudio(true);
    }
    samples_.clear();
    if (sound_.Decode(h, split, samples_) > 0) {
      PlayBlocks(16000, codec::G726Decoder::kBlockSamples, false);
    }
  } else if (audioOn_.load()) {
    SetAudio(false);
  }
  const bool drained = (h.type & stream::kFrameI) && DrainHeld(h.ch, width, height, pane);
  const media::DecodedPicture decoded = Decode(h, split, width, height, pane, false);
  // A frame the decoder did not take is not exported; pictures drained before it may still have
  // been shown.
  if (!decoded.taken) {
    return drained;
  }
  if (FrameSink* sink = SinkFor(h.ch, status)) {
    // The export gets sound only while it would play (forward at x1), whether or not the channel
    // is shown alone.
    const std::span<const uint8_t> sound = soundPlays ? std::span<const uint8_t>(split.sound, split.soundBytes)
                                                      : std::span<const uint8_t>();
    sink->Write({h, (h.type & stream::kFrameI) != 0, media::AccessUnit(split), sound});
  }
  return (decoded.shown && ShowNextPicture(h, width, height)) || drained;
}

// Exporting only, every frame counts as taken and shown: its description still reaches the pane.
media::DecodedPicture FramePresenter::Decode(const stream::FrameHeader& h, const media::FramePayload& split, int width,
                                             int height, display::PaneModel& pane, bool checkWatermark) {
  // Nothing reaches the decoder, and no time is queued in times_.
  if (exportOnly_.load()) {
    return {true, true, false};
  }
  const media::DecodedPicture decoded = media::DecodePicture(*decoders_[h.ch], split, width, height,
                                                             pane.GetFrameBuffer(), checkWatermark, deinterlace_.load());
  // A time is queued only for a frame the decoder took, so each waiting time belongs to a picture
  // still to come.
  if (decoded.taken) {
    times_[h.ch].Add(h, decoded.forged);
  }
  return decoded;
}

// The pictures the decoder still holds come out, each with its time; the next GOP starts afresh.
bool FramePresenter::DrainHeld(int ch, int width, int height, display::PaneModel& pane) {
  media::PictureTimes& times = times_[static_cast<size_t>(ch)];
  bool shown = false;
  // The loop stops when no time is waiting or the decoder gives nothing more. For example, with 2
  // times waiting and 1 picture left, 1 picture is shown and Restart drops the other time.
  while (times.Waiting() > 0 &&
         media::DrainPicture(*decoders_[static_cast<size_t>(ch)], height, pane.GetFrameBuffer(), deinterlace_.load())) {
    ShowPicture(times.Next()->header, width, height);
    shown = true;
  }
  times.Restart();
  return shown;
}

// The picture just written takes its time by the GOP's rule; exporting only, the frame itself shows.
bool FramePresenter::ShowNextPicture(const stream::FrameHeader& h, int width, int height) {
  // Exporting only, times_ stays empty, so the frame's own header describes the picture.
  if (exportOnly_.load()) {
    ShowPicture(h, width, height);
    return true;
  }
  // Empty when no time is waiting for the picture just decoded; then nothing is shown and false is
  // returned.
  const std::optional<media::PictureTimes::Frame> frame = times_[h.ch].Next();
  if (frame) {
    ShowPicture(frame->header, width, height);
  }
  return frame.has_value();
}

void FramePresenter::ShowPicture(const stream::FrameHeader& h, int width, int height) {
  display::PictureDescription d;
  d.ch = h.ch;
  d.width = width;
  d.height = height;
  d.event = h.event;
  d.seconds = h.timeSec;
  d.microseconds = h.timeUsec;
  d.time = foundation::DateTime(h.timeSec, h.timeUsec);
  d.ips = h.ips;
  panes_.ShowPicture(d);
}

// A pane whose last picture is more than 2^(speed + 1) seconds behind the frame just shown goes blank.
void FramePresenter::BlankLaggingPanes(const stream::FrameHeader& h, const PlaybackStatus& status) {
  const bool backward = IsBackward(status.state);
  const bool forward = IsForward(status.state);
  // At speedLevel 0 a pane more than 2 seconds behind goes blank; at speedLevel 3, more than 16.
  const int64_t limit = int64_t{1} << (status.speedLevel + 1);
  const int last = std::min(status.channelCount, kChannels);
  // Every channel from the first visible pane up to the channel count is checked, not only the
  // panes on the visible page.
  for (int i = panes_.FirstVisiblePane(); i < last; ++i) {
    if (i == h.ch || i < 0) {
      continue;
    }
    auto& seen = lastFrameSec_[static_cast<size_t>(i)];
    // A channel not seen since a reset takes this frame's time, so its pane is not blanked at
    // once.
    if (seen.load() == 0) {
      seen.store(h.timeSec);
    }
    display::PaneModel* pane = panes_.Pane(i);
    // Positive when the other pane's picture is older. Backward playback flips the sign because
    // times go down. For example, forward at speed 0 with this frame at 100 s and a pane at 97 s:
    // 3 > 2, so the pane is blanked. When playback moves neither forward nor backward, no pane is
    // blanked.
    const int64_t behind = int64_t{h.timeSec} - seen.load();
    if (pane->ShowingPicture() && ((backward && -behind > limit) || (forward && behind > limit))) {
      pane->ClearPicture();
      pane->Redraw();
    }
  }
}

}  // namespace orvanto::playback
