#include "playback/FramePresenter.h"

#include "codec/G726Decoder.h"
#include "media/Watermark.h"

namespace orvanto::playback {

std::unique_ptr<media::VideoDecoder> FramePresenter::MakeH264Decoder(int /*ch*/) { return media::MakeH264VideoDecoder(); }

FramePresenter::FramePresenter(display::PaneGrid& panes, DecoderFactory makeDecoder,
                               media::AudioOutput::DeviceFactory openAudio)
    : panes_(panes), audio_(std::move(openAudio)) {
  for (int ch = 0; ch < kChannels; ++ch) {
    decoders_[static_cast<size_t>(ch)] = makeDecoder(ch);
    watermark_[static_cast<size_t>(ch)].store(true);
    lastFrameSec_[static_cast<size_t>(ch)].store(0);
  }
}

foundation::DateTime FramePresenter::LastFrameTime(int ch) const {
  return foundation::DateTime(lastFrameSec_[static_cast<size_t>(ch)].load(), 0);
}

void FramePresenter::ResetLastFrameTimes() {
  for (auto& t : lastFrameSec_) {
    t.store(0);
  }
}

void FramePresenter::InitDecoders(int width, int height) {
  for (int ch = 0; ch < kChannels; ++ch) {
    if (display::PaneModel* pane = panes_.Pane(ch)) {
      decoders_[static_cast<size_t>(ch)]->Initialize(width, height, pane->BitsPerPixel(), pane->Stride());
    }
  }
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

bool FramePresenter::ShowsAlone(int ch) const { return panes_.Layout() == 1 && panes_.FirstVisiblePane() == ch; }

FrameSink* FramePresenter::SinkFor(int ch, const PlaybackStatus& status) const {
  if (status.hasController && (status.state == PlayState::kPaused || status.state == PlayState::kStopped)) {
    return nullptr;
  }
  FrameSink* sink = sink_.load();
  return sink && sink->Accepts(ch) ? sink : nullptr;
}

// Plays samples_ in blocks of blockSamples, at `rate` samples per second.
void FramePresenter::PlayBlocks(int rate, size_t blockSamples, bool amplify) {
  if (audio_.SampleRate() != rate) {
    audio_.Stop();
    audio_.Refill();
    audio_.Configure(this, 1, rate);
    audio_.Start();
  }
  for (size_t at = 0; at < samples_.size(); at += blockSamples) {
    const size_t n = std::min(blockSamples, samples_.size() - at);
    audio_.Play(reinterpret_cast<unsigned char*>(samples_.data() + at), static_cast<int>(n * sizeof(int16_t)), amplify);
  }
}

void FramePresenter::PresentFrame(const stream::FrameHeader& h, uint8_t* p, const PlaybackStatus& status) {
  const int ch = h.ch;
  display::PaneModel* pane = panes_.Pane(ch);
  if (!pane || ch >= kChannels || !p) {
    return;
  }
  int width = 0;
  int height = 0;
  h.resolution(width, height);
  // An unknown resolution code gives no picture size to decode into: the frame is dropped.
  const bool knownSize = width > 0 && height > 0;
  if (knownSize && pane->StreamCode() != h.codec) {
    decoders_[static_cast<size_t>(ch)]->Initialize(width, height, pane->BitsPerPixel(), pane->Stride());
    pane->SetStreamCode(h.codec);
  }
  if (knownSize) {
    switch (media::FamilyOf(h.codec)) {
      case media::StreamFamily::kWatermarked:
        PresentWatermarked(h, p, width, height, *pane, status);
        break;
      case media::StreamFamily::kPlain:
        PresentPlain(h, p, width, height, *pane, status);
        break;
      case media::StreamFamily::kNone:
        break;
    }
  }
  lastFrameSec_[static_cast<size_t>(ch)].store(h.timeSec);
  BlankLaggingPanes(h, status);
}

// Codec 0 and 2: the watermark is tested when asked; the sound plays while the channel is shown alone.
void FramePresenter::PresentWatermarked(const stream::FrameHeader& h, uint8_t* p, int width, int height,
                                        display::PaneModel& pane, const PlaybackStatus& status) {
  media::VideoDecoder& decoder = *decoders_[h.ch];
  const display::PictureDescription shown = pane.Description();
  if (shown.width != width || shown.height != height) {
    pane.Resize(width, height);
    decoder.Initialize(width, height, pane.BitsPerPixel(), pane.Stride());
  }
  media::FramePayload split;
  media::SplitFramePayload(h, p, split);
  if (split.soundBytes > 0 && ShowsAlone(h.ch) && audioOn_.load() && !exportOnly_.load()) {
    samples_.clear();
    if (sound_.Decode(h.codec, split, samples_) > 0) {
      PlayBlocks(8000, samples_.size(), true);
    }
  }
  const media::DecodedPicture decoded = Decode(h, split, width, height, pane, watermark_[h.ch].load());
  if (decoded.forged) {
    pane.SetStateText("Forged");
  }
  if (FrameSink* sink = SinkFor(h.ch, status); sink && split.videoBytes >= media::kWatermarkedPrefixBytes) {
    sink->Write({h, (h.type & stream::kFrameI) != 0, media::AccessUnit(split), {split.sound, split.soundBytes}});
  }
  if (decoded.shown) {
    ShowPicture(h, width, height);
  }
}

// Codec 5: sound only while playing forward at x1, and only the channel shown alone sounds.
void FramePresenter::PresentPlain(const stream::FrameHeader& h, uint8_t* p, int width, int height,
                                  display::PaneModel& pane, const PlaybackStatus& status) {
  media::VideoDecoder& decoder = *decoders_[h.ch];
  const display::PictureDescription shown = pane.Description();
  if (shown.width != width || shown.height != height || shown.ips != h.ips) {
    if (shown.width != width || shown.height != height) {
      pane.Resize(width, height);
      decoder.Initialize(width, height, pane.BitsPerPixel(), pane.Stride());
    }
    pane.SetPictureFormat(width, height, h.ips);
    if (FrameSink* sink = SinkFor(h.ch, status)) {
      sink->FormatChanged();
    }
  }
  // A frame whose prefix or video runs past its end is dropped; key frames get their parameter sets.
  media::FramePayload split;
  if (!media::SplitFramePayload(h, p, split)) {
    return;
  }
  const bool soundPlays = split.soundBytes > 0 && status.hasController &&
                          status.state == PlayState::kPlayingForward && status.speedLevel == 0;
  if (soundPlays && ShowsAlone(h.ch) && !exportOnly_.load()) {
    if (!audioOn_.load()) {
      SetAudio(true);
    }
    samples_.clear();
    if (sound_.Decode(h.codec, split, samples_) > 0) {
      PlayBlocks(16000, codec::G726Decoder::kBlockSamples, false);
    }
  } else if (audioOn_.load()) {
    SetAudio(false);
  }
  if (!Decode(h, split, width, height, pane, false).shown) {
    return;
  }
  if (FrameSink* sink = SinkFor(h.ch, status)) {
    const std::span<const uint8_t> sound = soundPlays ? std::span<const uint8_t>(split.sound, split.soundBytes)
                                                      : std::span<const uint8_t>();
    sink->Write({h, (h.type & stream::kFrameI) != 0, media::AccessUnit(split), sound});
  }
  ShowPicture(h, width, height);
}

// Exporting only, every frame counts as shown: its description still reaches the pane.
media::DecodedPicture FramePresenter::Decode(const stream::FrameHeader& h, const media::FramePayload& split, int width,
                                             int height, display::PaneModel& pane, bool checkWatermark) {
  if (exportOnly_.load()) {
    return {true, false};
  }
  return media::DecodePicture(*decoders_[h.ch], split, width, height, pane.GetFrameBuffer(), checkWatermark,
                              deinterlace_.load());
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
  const int64_t limit = int64_t{1} << (status.speedLevel + 1);
  const int last = std::min(status.channelCount, kChannels);
  for (int i = panes_.FirstVisiblePane(); i < last; ++i) {
    if (i == h.ch || i < 0) {
      continue;
    }
    auto& seen = lastFrameSec_[static_cast<size_t>(i)];
    if (seen.load() == 0) {
      seen.store(h.timeSec);
    }
    display::PaneModel* pane = panes_.Pane(i);
    const int64_t behind = int64_t{h.timeSec} - seen.load();
    if (pane->ShowingPicture() && ((backward && -behind > limit) || (forward && behind > limit))) {
      pane->ClearPicture();
      pane->Redraw();
    }
  }
}

}  // namespace orvanto::playback
