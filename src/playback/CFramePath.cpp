/*
 * Decodes each channel's playback frames into its pane, plays their sound and, while a channel is
 * exporting, writes its video and sound to the AVI writer. PresentFrame is the entry point. It
 * re-initializes the channel's decoder when the codec changes, sends codecs 0 and 2 to
 * DecodeVendor0 and codec 5 to DecodeVendor1, and records the frame's second. BlankLaggingPanes
 * then clears other panes that have fallen too far behind. Both decode paths decode sound into
 * audioBuffer_ and pass it to PlaySound, which restarts the output whenever the sample rate
 * changes.
 */
#include "playback/CFramePath.h"

#include "codec/ImaAdpcm.h"
#include "playback/CSearchCtrl.h"

namespace {

// Sound payloads are cut into whole blocks of these sizes; a remainder shorter than one block is
// never decoded or written.
constexpr int kG726BlockBytes = CG723Coder::kBlockBytes;
constexpr int kImaBlockBytes = ImaAdpcm::kBlockBytes;

}  // namespace

// The channel number is ignored: every channel gets its own H264FrameDecoder.
std::unique_ptr<FrameDecoder> CFramePath::MakeH264Decoder(int /*ch*/) { return std::make_unique<H264FrameDecoder>(); }

// One decoder per channel comes from makeDecoder. The watermark check starts on for every channel,
// and every last-frame second starts at 0, which means no frame seen yet.
CFramePath::CFramePath(WIN32_COMMON::CPaneMgr& panes, DecoderFactory makeDecoder,
                       CAudioOutput::DeviceFactory openAudio)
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

// Whole seconds only; 0 means no frame since construction or ResetLastFrameTimes.
DateTime CFramePath::LastFrameTime(int ch) const { return DateTime(lastFrameSec_[static_cast<size_t>(ch)].load(), 0); }

void CFramePath::ResetLastFrameTimes() {
  for (auto& t : lastFrameSec_) {
    t.store(0);
  }
}

void CFramePath::InitDecoders(int width, int height) {
  for (int ch = 0; ch < kChannels; ++ch) {
    // Channels without a pane keep their decoder as it was.
    if (WIN32_COMMON::CPane* pane = panes_.Pane(ch)) {
      decoders_[static_cast<size_t>(ch)]->initialize(width, height, pane->BitsPerPixel(), pane->Stride());
    }
  }
}

void CFramePath::SetAudio(bool on) {
  audioOn_.store(on);
  // Turning sound off runs Stop and then Refill, in that order.
  if (on) {
    audio_.Start();
  } else {
    audio_.Stop();
    audio_.Refill();
  }
}

// True only in a single-pane layout where ch is the first visible pane; only such a pane plays
// sound.
bool CFramePath::ShowsAlone(int ch) const { return panes_.Layout() == 1 && panes_.FirstVisiblePane() == ch; }

void CFramePath::PlaySound(int rate, unsigned char* samples, int count, bool amplify) {
  // On a rate change the output is stopped, refilled, reconfigured and restarted before Play.
  // Vendor 0 sound plays at 8000 Hz and vendor 1 at 16000 Hz, so switching between them restarts
  // the output once.
  if (audio_.SampleRate() != rate) {
    audio_.Stop();
    audio_.Refill();
    audio_.Configure(this, 1, rate);
    audio_.Start();
  }
  audio_.Play(samples, count, amplify);
}

void CFramePath::PresentFrame(const CDataHdr& h, uint8_t* p, const PlaybackStatus& status) {
  const int ch = h.ch;
  WIN32_COMMON::CPane* pane = panes_.Pane(ch);
  // The frame is dropped without updating the channel's last-frame second when there is no pane,
  // the channel is out of range or the payload is null.
  if (!pane || ch >= kChannels || !p) {
    return;
  }
  int width = 0;
  int height = 0;
  h.resolution(width, height);
  // An unknown resolution code gives no picture size to decode into: the frame is dropped.
  const bool knownSize = width > 0 && height > 0;
  // The decoder is re-initialized whenever the codec differs from the one the pane last showed, so
  // a stream that alternates codecs re-initializes on every switch.
  if (knownSize && pane->StreamCode() != h.codec) {
    decoders_[static_cast<size_t>(ch)]->initialize(width, height, pane->BitsPerPixel(), pane->Stride());
    pane->SetStreamCode(h.codec);
  }
  // Codecs other than 0, 2 and 5 are not decoded, but they still update the last-frame second and
  // the blanking of lagging panes.
  if (knownSize && (h.codec == 0 || h.codec == 2)) {
    DecodeVendor0(h, p, width, height, *pane);
  } else if (knownSize && h.codec == 5) {
    DecodeVendor1(h, p, width, height, *pane, status);
  }
  lastFrameSec_[static_cast<size_t>(ch)].store(h.timeSec);
  BlankLaggingPanes(h, status);
}

void CFramePath::DecodeVendor0(const CDataHdr& h, uint8_t* p, int width, int height, WIN32_COMMON::CPane& pane) {
  FrameDecoder& decoder = *decoders_[h.ch];
  const WIN32_COMMON::PictureDescription shown = pane.Description();
  // A change of picture size resizes the pane first, so the decoder is initialized with the pane's
  // new stride.
  if (shown.width != width || shown.height != height) {
    pane.Resize(width, height);
    decoder.initialize(width, height, pane.BitsPerPixel(), pane.Stride());
  }
  FramePayload split;
  SplitFramePayload(h, p, split);
  const uint32_t soundBytes = split.soundBytes;
  const uint32_t videoBytes = split.videoBytes;
  // This sound is decoded by the video decoder itself and played amplified at 8000 Hz, and only in
  // the single-pane view with sound on.
  if (soundBytes > 0 && ShowsAlone(h.ch) && audioOn_.load()) {
    const int n = decoder.DecodeAudio(split.sound, soundBytes, audioBuffer_.get());
    if (n > 0) {
      PlaySound(8000, audioBuffer_.get(), n, true);
    }
  }
  const bool key = (h.type & kFrameI) != 0;
  // Deinterlacing applies only to pictures taller than 288 lines; for example 480 or 576 lines
  // qualify, while 240 or 288 do not.
  const bool deinterlace = height > 288 && deinterlace_.load();
  const bool check = watermark_[h.ch].load();
  int forged = 0;
  const bool shown_ok = decoder.Decode(H264Codec::VENDOR_WATERMARKED, p, videoBytes, width, height,
                                       pane.GetFrameBuffer(), check, &forged, deinterlace);
  // "Forged" is shown only when the check was on, decoding succeeded and the decoder set forged to
  // 1.
  if (shown_ok && check && forged == 1) {
    pane.SetStateText("Forged");
  }
  // Export skips the first 8 payload bytes, and Stuffing converts the rest into scratch_. A frame
  // with fewer than 8 video bytes is not exported.
  if (Exporting(h.ch) && videoBytes >= 8) {
    const int n = decoder.Stuffing(reinterpret_cast<char*>(scratch_.get()), reinterpret_cast<char*>(p + 8), key ? 1 : 0,
                                   static_cast<int>(videoBytes - 8));
    avi_->WriteVideo(scratch_.get(), n, key);
    // Sound goes to the file only after the writer has started its video. For example, a payload
    // of 2.5 blocks writes 2 blocks.
    if (soundBytes > 0 && avi_->VideoStarted()) {
      for (uint32_t k = 0; k < soundBytes / kImaBlockBytes; ++k) {
        avi_->WriteAudio(split.sound + kImaBlockBytes * k, kImaBlockBytes);
      }
    }
  }
  // Export above happens even when decoding fails; only the display depends on success.
  if (shown_ok) {
    ShowPicture(h, width, height);
  }
}

void CFramePath::DecodeVendor1(const CDataHdr& h, uint8_t* p, int width, int height, WIN32_COMMON::CPane& pane,
                               const PlaybackStatus& status) {
  FrameDecoder& decoder = *decoders_[h.ch];
  const WIN32_COMMON::PictureDescription shown = pane.Description();
  // A change of picture size or rate updates the pane's format and restarts an export for the new
  // format; only a size change also resizes the pane and re-initializes the decoder.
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
  FramePayload split;
  if (!SplitFramePayload(h, p, split)) {
    return;
  }
  uint32_t soundBytes = 0;
  // Sound is used only when playing forward at speed level 0 under a controller; otherwise sound
  // is switched off and soundBytes stays 0, so nothing is exported either.
  if (split.soundBytes > 0 && status.hasController && status.state == CSearchCtrl::kPlayingForward &&
      status.speedLevel == 0) {
    soundBytes = split.soundBytes;
    if (ShowsAlone(h.ch)) {
      if (!audioOn_.load()) {
        SetAudio(true);
      }
      auto* samples = reinterpret_cast<int16_t*>(audioBuffer_.get());
      // Each block is decoded into 16-bit samples and played unamplified at 16000 Hz; the byte
      // count is twice the sample count.
      for (uint32_t k = 0; k < soundBytes / kG726BlockBytes; ++k) {
        if (playbackG723_.DecodeBuffer(split.sound + kG726BlockBytes * k, kG726BlockBytes, samples,
                                       CG723Coder::kBlockSamples) > 0) {
          PlaySound(16000, audioBuffer_.get(), CG723Coder::kBlockSamples * 2, false);
        }
      }
    } else if (audioOn_.load()) {
      SetAudio(false);
    }
  } else if (audioOn_.load()) {
    SetAudio(false);
  }
  const bool key = (h.type & kFrameI) != 0;
  const bool deinterlace = height > 288 && deinterlace_.load();
  uint8_t* data = split.video;
  const uint32_t length = split.videoBytes;
  // On a decode failure the frame is neither exported nor shown.
  if (!decoder.Decode(H264Codec::VENDOR_PLAIN, data, length, width, height, pane.GetFrameBuffer(), false, nullptr,
                      deinterlace)) {
    return;
  }
  if (Exporting(h.ch)) {
    // The unmodified video is written. Its sound is decoded by exportG723_, a coder separate from
    // the playback one, so the two streams are decoded independently.
    const bool ok = avi_->WriteVideo(data, static_cast<int>(length), key);
    if (ok && soundBytes > 0 && avi_->VideoStarted()) {
      auto* samples = reinterpret_cast<int16_t*>(audioBuffer_.get());
      for (uint32_t k = 0; k < soundBytes / kG726BlockBytes; ++k) {
        if (exportG723_.DecodeBuffer(split.sound + kG726BlockBytes * k, kG726BlockBytes, samples,
                                     CG723Coder::kBlockSamples) > 0) {
          avi_->WriteAudio(audioBuffer_.get(), CG723Coder::kBlockSamples * 2);
        }
      }
    }
  }
  ShowPicture(h, width, height);
}

void CFramePath::ShowPicture(const CDataHdr& h, int width, int height) {
  WIN32_COMMON::PictureDescription d;
  d.ch = h.ch;
  d.width = width;
  d.height = height;
  d.event = h.event;
  d.seconds = h.timeSec;
  d.microseconds = h.timeUsec;
  d.time = DateTime(h.timeSec, h.timeUsec);
  d.ips = h.ips;
  panes_.ShowPicture(d);
}

// The lag limit is 2^(speedLevel+1) seconds: 2 s at level 0 and 8 s at level 2. Panes are checked
// from the first visible one up to the smaller of channelCount and kChannels, skipping the frame's
// own channel.
void CFramePath::BlankLaggingPanes(const CDataHdr& h, const PlaybackStatus& status) {
  const bool backward = status.state == CSearchCtrl::kSteppingBackward || status.state == CSearchCtrl::kPlayingBackward;
  const bool forward = status.state == CSearchCtrl::kPlayingForward || status.state == CSearchCtrl::kSteppingForward;
  const int64_t limit = int64_t{1} << (status.speedLevel + 1);
  const int last = std::min(status.channelCount, kChannels);
  for (int i = panes_.FirstVisiblePane(); i < last; ++i) {
    if (i == h.ch || i < 0) {
      continue;
    }
    auto& seen = lastFrameSec_[static_cast<size_t>(i)];
    // A pane with no frame time yet takes this frame's second, so it is not blanked on the first
    // frame.
    if (seen.load() == 0) {
      seen.store(h.timeSec);
    }
    WIN32_COMMON::CPane* pane = panes_.Pane(i);
    const int64_t behind = int64_t{h.timeSec} - seen.load();
    // Going forward, a pane is stale when this frame is more than the limit past its last frame;
    // for example, last 100, frame 103, limit 2 gives 3 > 2. Going backward the comparison is
    // mirrored. Paused and stopped states never blank a pane.
    const bool stale = pane->ShowingPicture() && ((backward && -behind > limit) || (forward && behind > limit));
    if (stale) {
      // Clear wipes the title and state text, so both are saved and put back.
      const std::string title = pane->Title();
      const std::string state = pane->StateText();
      pane->Clear();
      pane->SetTitle(title);
      pane->SetStateText(state);
      pane->Redraw();
    }
  }
}
