#include "playback/FramePresenter.h"

#include "codec/ImaAdpcm.h"
#include "playback/PlaybackController.h"

namespace orvanto::playback {

namespace {

constexpr int kG726BlockBytes = codec::G726Decoder::kBlockBytes;
constexpr int kImaBlockBytes = codec::ImaAdpcm::kBlockBytes;

}  // namespace

std::unique_ptr<FrameDecoder> FramePresenter::MakeH264Decoder(int /*ch*/) { return std::make_unique<H264FrameDecoder>(); }

FramePresenter::FramePresenter(display::PaneGrid& panes, DecoderFactory makeDecoder,
                       media::AudioOutput::DeviceFactory openAudio)
    : panes_(panes),
      audioBuffer_(std::make_unique<uint8_t[]>(kAudioBufferBytes)),
      scratch_(std::make_unique<uint8_t[]>(kScratchBytes)),
      audio_(std::move(openAudio)) {
  for (int ch = 0; ch < kChannels; ++ch) {
    decoders_[static_cast<size_t>(ch)] = makeDecoder(ch);
    watermark_[static_cast<size_t>(ch)].store(true);
    lastFrameSec_[static_cast<size_t>(ch)].store(0);
  }
}

foundation::DateTime FramePresenter::LastFrameTime(int ch) const { return foundation::DateTime(lastFrameSec_[static_cast<size_t>(ch)].load(), 0); }

void FramePresenter::ResetLastFrameTimes() {
  for (auto& t : lastFrameSec_) {
    t.store(0);
  }
}

void FramePresenter::InitDecoders(int width, int height) {
  for (int ch = 0; ch < kChannels; ++ch) {
    if (display::PaneModel* pane = panes_.Pane(ch)) {
      decoders_[static_cast<size_t>(ch)]->initialize(width, height, pane->BitsPerPixel(), pane->Stride());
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

void FramePresenter::PlaySound(int rate, unsigned char* samples, int count, bool amplify) {
  if (audio_.SampleRate() != rate) {
    audio_.Stop();
    audio_.Refill();
    audio_.Configure(this, 1, rate);
    audio_.Start();
  }
  audio_.Play(samples, count, amplify);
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
    decoders_[static_cast<size_t>(ch)]->initialize(width, height, pane->BitsPerPixel(), pane->Stride());
    pane->SetStreamCode(h.codec);
  }
  if (knownSize && (h.codec == 0 || h.codec == 2)) {
    DecodeVendor0(h, p, width, height, *pane);
  } else if (knownSize && h.codec == 5) {
    DecodeVendor1(h, p, width, height, *pane, status);
  }
  lastFrameSec_[static_cast<size_t>(ch)].store(h.timeSec);
  BlankLaggingPanes(h, status);
}

void FramePresenter::DecodeVendor0(const stream::FrameHeader& h, uint8_t* p, int width, int height, display::PaneModel& pane) {
  FrameDecoder& decoder = *decoders_[h.ch];
  const display::PictureDescription shown = pane.Description();
  if (shown.width != width || shown.height != height) {
    pane.Resize(width, height);
    decoder.initialize(width, height, pane.BitsPerPixel(), pane.Stride());
  }
  media::FramePayload split;
  media::SplitFramePayload(h, p, split);
  const uint32_t soundBytes = split.soundBytes;
  const uint32_t videoBytes = split.videoBytes;
  if (soundBytes > 0 && ShowsAlone(h.ch) && audioOn_.load()) {
    const int n = decoder.DecodeAudio(split.sound, soundBytes, audioBuffer_.get());
    if (n > 0) {
      PlaySound(8000, audioBuffer_.get(), n, true);
    }
  }
  const bool key = (h.type & stream::kFrameI) != 0;
  const bool deinterlace = height > 288 && deinterlace_.load();
  const bool check = watermark_[h.ch].load();
  int forged = 0;
  const bool shown_ok = decoder.Decode(media::H264Codec::VENDOR_WATERMARKED, p, videoBytes, width, height,
                                       pane.GetFrameBuffer(), check, &forged, deinterlace);
  if (shown_ok && check && forged == 1) {
    pane.SetStateText("Forged");
  }
  if (Exporting(h.ch) && videoBytes >= 8) {
    const int n = decoder.Stuffing(reinterpret_cast<char*>(scratch_.get()), reinterpret_cast<char*>(p + 8), key ? 1 : 0,
                                   static_cast<int>(videoBytes - 8));
    avi_->WriteVideo(scratch_.get(), n, key);
    if (soundBytes > 0 && avi_->VideoStarted()) {
      for (uint32_t k = 0; k < soundBytes / kImaBlockBytes; ++k) {
        avi_->WriteAudio(split.sound + kImaBlockBytes * k, kImaBlockBytes);
      }
    }
  }
  if (shown_ok) {
    ShowPicture(h, width, height);
  }
}

void FramePresenter::DecodeVendor1(const stream::FrameHeader& h, uint8_t* p, int width, int height, display::PaneModel& pane,
                               const PlaybackStatus& status) {
  FrameDecoder& decoder = *decoders_[h.ch];
  const display::PictureDescription shown = pane.Description();
  if (shown.width != width || shown.height != height || shown.ips != h.ips) {
    if (shown.width != width || shown.height != height) {
      pane.Resize(width, height);
      decoder.initialize(width, height, pane.BitsPerPixel(), pane.Stride());
    }
    pane.SetPictureFormat(width, height, h.ips);
    if (Exporting(h.ch)) {
      avi_->RestartForNewFormat();
    }
  }
  // A frame whose prefix or video runs past its end is dropped; key frames get their parameter sets.
  media::FramePayload split;
  if (!media::SplitFramePayload(h, p, split)) {
    return;
  }
  uint32_t soundBytes = 0;
  if (split.soundBytes > 0 && status.hasController && status.state == PlaybackController::kPlayingForward &&
      status.speedLevel == 0) {
    soundBytes = split.soundBytes;
    if (ShowsAlone(h.ch)) {
      if (!audioOn_.load()) {
        SetAudio(true);
      }
      auto* samples = reinterpret_cast<int16_t*>(audioBuffer_.get());
      for (uint32_t k = 0; k < soundBytes / kG726BlockBytes; ++k) {
        if (playbackG723_.DecodeBuffer(split.sound + kG726BlockBytes * k, kG726BlockBytes, samples,
                                       codec::G726Decoder::kBlockSamples) > 0) {
          PlaySound(16000, audioBuffer_.get(), codec::G726Decoder::kBlockSamples * 2, false);
        }
      }
    } else if (audioOn_.load()) {
      SetAudio(false);
    }
  } else if (audioOn_.load()) {
    SetAudio(false);
  }
  const bool key = (h.type & stream::kFrameI) != 0;
  const bool deinterlace = height > 288 && deinterlace_.load();
  uint8_t* data = split.video;
  const uint32_t length = split.videoBytes;
  if (!decoder.Decode(media::H264Codec::VENDOR_PLAIN, data, length, width, height, pane.GetFrameBuffer(), false, nullptr,
                      deinterlace)) {
    return;
  }
  if (Exporting(h.ch)) {
    const bool ok = avi_->WriteVideo(data, static_cast<int>(length), key);
    if (ok && soundBytes > 0 && avi_->VideoStarted()) {
      auto* samples = reinterpret_cast<int16_t*>(audioBuffer_.get());
      for (uint32_t k = 0; k < soundBytes / kG726BlockBytes; ++k) {
        if (exportG723_.DecodeBuffer(split.sound + kG726BlockBytes * k, kG726BlockBytes, samples,
                                     codec::G726Decoder::kBlockSamples) > 0) {
          avi_->WriteAudio(audioBuffer_.get(), codec::G726Decoder::kBlockSamples * 2);
        }
      }
    }
  }
  ShowPicture(h, width, height);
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

void FramePresenter::BlankLaggingPanes(const stream::FrameHeader& h, const PlaybackStatus& status) {
  const bool backward = status.state == PlaybackController::kSteppingBackward || status.state == PlaybackController::kPlayingBackward;
  const bool forward = status.state == PlaybackController::kPlayingForward || status.state == PlaybackController::kSteppingForward;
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
    const bool stale = pane->ShowingPicture() && ((backward && -behind > limit) || (forward && behind > limit));
    if (stale) {
      const std::string title = pane->Title();
      const std::string state = pane->StateText();
      pane->Clear();
      pane->SetTitle(title);
      pane->SetStateText(state);
      pane->Redraw();
    }
  }
}

}  // namespace orvanto::playback
