/*
 * Connects FramePayload's split of a frame to the video decoder and the two sound codecs.
 * ChannelPictureDecoder keeps one decoder, a picture buffer and a PictureTimes queue. Its Decode
 * restarts all three when the codec or size changes, adds each taken frame's header to the queue,
 * and pairs each picture produced (or drained after the GOP) with the next time from the queue.
 * ChannelSoundDecoder keeps a G.726 decoder whose state carries from frame to frame while frames
 * follow on in channel and time, and it decodes IMA ADPCM one block at a time.
 */
#include "media/ChannelDecoder.h"

#include <algorithm>
#include <array>

#include "codec/ImaAdpcm.h"
#include "stream/FrameRate.h"

namespace orvanto::media {

namespace {

constexpr int kFieldHeight = 288;  // taller pictures are interlaced frames

}  // namespace

DecodedPicture DecodePicture(VideoDecoder& decoder, const FramePayload& split, int width, int height,
                             uint8_t* picture, bool checkWatermark, bool deinterlace) {
  // The forged pointer is passed only when the test runs; otherwise forged stays 0 and the verdict
  // is false.
  const bool check = checkWatermark && split.vendor == H264Codec::VENDOR_WATERMARKED;
  int forged = 0;
  const H264Codec::Outcome outcome = decoder.Decode(split.vendor, split.video, split.videoBytes, width, height, picture,
                                                    check, check ? &forged : nullptr, deinterlace && height > kFieldHeight);
  // Any outcome other than kRefused means the decoder consumed the frame, even if no picture came
  // out yet.
  const bool taken = outcome != H264Codec::Outcome::kRefused;
  return {taken, outcome == H264Codec::Outcome::kPicture, taken && forged == 1};
}

bool DrainPicture(VideoDecoder& decoder, int height, uint8_t* picture, bool deinterlace) {
  return decoder.Drain(picture, deinterlace && height > kFieldHeight);
}

ChannelPictureDecoder::ChannelPictureDecoder(int bitsPerPixel, bool checkWatermark, bool deinterlace,
                                             std::unique_ptr<VideoDecoder> decoder)
    : decoder_(std::move(decoder)),
      bitsPerPixel_(bitsPerPixel),
      checkWatermark_(checkWatermark),
      deinterlace_(deinterlace) {}

void ChannelPictureDecoder::Restart(uint16_t codec, int width, int height) {
  streamCodec_ = codec;
  width_ = width;
  height_ = height;
  // Rows are packed: 704 pixels at 24 bits give 2112 bytes per row.
  stride_ = width * (bitsPerPixel_ / 8);
  picture_.assign(static_cast<size_t>(stride_) * static_cast<size_t>(height), 0);
  decoder_->Initialize(width, height, bitsPerPixel_, stride_);
  // Times still queued for the old stream would otherwise be paired with the new stream's
  // pictures.
  times_.Restart();
}

bool ChannelPictureDecoder::TakeTime() {
  const std::optional<PictureTimes::Frame> frame = times_.Next();
  if (frame) {
    // When the queue is empty, shown_ keeps the frame it already had.
    shown_ = *frame;
  }
  return frame.has_value();
}

bool ChannelPictureDecoder::Decode(const stream::FrameHeader& h, uint8_t* p) {
  int width = 0;
  int height = 0;
  h.resolution(width, height);
  FramePayload split;
  // This check comes before any restart, so a bad frame leaves the decoder and its size untouched.
  if (width <= 0 || height <= 0 || !SplitFramePayload(h, p, split)) {
    return false;
  }
  if (streamCodec_ != h.codec || width != width_ || height != height_) {
    Restart(h.codec, width, height);
  }
  const DecodedPicture decoded =
      DecodePicture(*decoder_, split, width, height, picture_.data(), checkWatermark_, deinterlace_);
  // Only frames the decoder took get a time, so the queue's order matches the order of the
  // decoder's input.
  if (decoded.taken) {
    times_.Add(h, decoded.forged);
  }
  // A picture for which no time is queued still returns false.
  return decoded.shown && TakeTime();
}

bool ChannelPictureDecoder::Drain() {
  // A streamCodec_ of -1 means Restart has never run, so the decoder was never initialized.
  if (streamCodec_ >= 0 && DrainPicture(*decoder_, height_, picture_.data(), deinterlace_) && TakeTime()) {
    return true;
  }
  // With nothing left, the queue is emptied for the next GOP.
  times_.Restart();
  return false;
}

int ChannelSoundDecoder::SampleRate(uint16_t streamCode) {
  switch (FamilyOf(streamCode)) {
    case StreamFamily::kPlain:
      return 16000;
    case StreamFamily::kWatermarked:
      return 8000;
    case StreamFamily::kNone:
      break;
  }
  return 0;
}

int64_t SoundStartUs(const stream::FrameHeader& h, size_t samples) {
  const int rate = ChannelSoundDecoder::SampleRate(h.codec);
  // 1600 samples at 16000 Hz last 100000 us, so they start 100000 us before the end of the frame's
  // interval; an unknown codec counts as zero length.
  const int64_t lengthUs = rate > 0 ? static_cast<int64_t>(samples) * 1000000 / rate : 0;
  return int64_t{h.timeSec} * 1000000 + h.timeUsec + stream::FrameIntervalUs(h.ips) - lengthUs;
}

size_t ChannelSoundDecoder::Decode(const stream::FrameHeader& h, const FramePayload& payload,
                                   std::vector<int16_t>& samples) {
  // Frames with no sound return before FollowOn, so they are not recorded as the last frame
  // decoded.
  if (!payload.sound || payload.soundBytes == 0) {
    return 0;
  }
  return Decode(h, std::span<const uint8_t>(payload.sound, payload.soundBytes), samples);
}

void ChannelSoundDecoder::FollowOn(const stream::FrameHeader& h) {
  const int64_t us = int64_t{h.timeSec} * 1000000 + h.timeUsec;
  // A fresh decoder is made when the channel changes, when time steps back, or when the gap
  // exceeds the threshold for the frame's rate.
  if (h.ch != lastChannel_ || us < lastUs_ || us - lastUs_ > stream::GapThresholdUs(h.ips)) {
    g726_.emplace();
  }
  lastChannel_ = h.ch;
  lastUs_ = us;
}

size_t ChannelSoundDecoder::Decode(const stream::FrameHeader& h, std::span<const uint8_t> sound,
                                   std::vector<int16_t>& samples) {
  const size_t before = samples.size();
  const StreamFamily family = FamilyOf(h.codec);
  if (family == StreamFamily::kPlain) {
    FollowOn(h);
    std::array<int16_t, codec::G726Decoder::kBlockSamples> block;
    // Only whole blocks are decoded; trailing bytes that do not fill a block are skipped.
    for (size_t at = 0; at + codec::G726Decoder::kBlockBytes <= sound.size(); at += codec::G726Decoder::kBlockBytes) {
      const int n = g726_->DecodeBuffer(sound.data() + at, codec::G726Decoder::kBlockBytes, block.data(),
                                        codec::G726Decoder::kBlockSamples);
      // If the decoder returns a negative count, nothing is appended.
      samples.insert(samples.end(), block.begin(), block.begin() + std::max(n, 0));
    }
  } else if (family == StreamFamily::kWatermarked) {
    std::array<int16_t, codec::ImaAdpcm::kBlockSamples> block;
    for (size_t at = 0; at + codec::ImaAdpcm::kBlockBytes <= sound.size(); at += codec::ImaAdpcm::kBlockBytes) {
      // Each IMA block decodes without any state from the one before, so FollowOn is not needed
      // here.
      codec::ImaAdpcm::DecodeBlock(sound.subspan(at).first<codec::ImaAdpcm::kBlockBytes>(), block);
      samples.insert(samples.end(), block.begin(), block.end());
    }
  }
  // The count starts from the size on entry, so samples already in the vector are not counted; an
  // unknown family appends nothing and returns 0.
  return samples.size() - before;
}

}  // namespace orvanto::media
