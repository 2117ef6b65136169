#include "media/ChannelDecoder.h"

#include <algorithm>
#include <array>

#include "codec/ImaAdpcm.h"

namespace orvanto::media {

namespace {

constexpr int kFieldHeight = 288;  // taller pictures are interlaced frames

}  // namespace

DecodedPicture DecodePicture(VideoDecoder& decoder, const FramePayload& split, int width, int height,
                             uint8_t* picture, bool checkWatermark, bool deinterlace) {
  const bool check = checkWatermark && split.vendor == H264Codec::VENDOR_WATERMARKED;
  int forged = 0;
  const bool shown = decoder.Decode(split.vendor, split.video, split.videoBytes, width, height, picture, check,
                                    check ? &forged : nullptr, deinterlace && height > kFieldHeight);
  return {shown, shown && forged == 1};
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
  stride_ = width * (bitsPerPixel_ / 8);
  picture_.assign(static_cast<size_t>(stride_) * static_cast<size_t>(height), 0);
  decoder_->Initialize(width, height, bitsPerPixel_, stride_);
}

bool ChannelPictureDecoder::Decode(const stream::FrameHeader& h, uint8_t* p) {
  forged_ = false;
  int width = 0;
  int height = 0;
  h.resolution(width, height);
  FramePayload split;
  if (width <= 0 || height <= 0 || !SplitFramePayload(h, p, split)) {
    return false;
  }
  if (streamCodec_ != h.codec || width != width_ || height != height_) {
    Restart(h.codec, width, height);
  }
  const DecodedPicture decoded =
      DecodePicture(*decoder_, split, width, height, picture_.data(), checkWatermark_, deinterlace_);
  forged_ = decoded.forged;
  return decoded.shown;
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

size_t ChannelSoundDecoder::Decode(uint16_t streamCode, const FramePayload& payload, std::vector<int16_t>& samples) {
  if (!payload.sound || payload.soundBytes == 0) {
    return 0;
  }
  return Decode(streamCode, std::span<const uint8_t>(payload.sound, payload.soundBytes), samples);
}

size_t ChannelSoundDecoder::Decode(uint16_t streamCode, std::span<const uint8_t> sound, std::vector<int16_t>& samples) {
  const size_t before = samples.size();
  const StreamFamily family = FamilyOf(streamCode);
  if (family == StreamFamily::kPlain) {
    std::array<int16_t, codec::G726Decoder::kBlockSamples> block;
    for (size_t at = 0; at + codec::G726Decoder::kBlockBytes <= sound.size(); at += codec::G726Decoder::kBlockBytes) {
      const int n = g726_.DecodeBuffer(sound.data() + at, codec::G726Decoder::kBlockBytes, block.data(),
                                       codec::G726Decoder::kBlockSamples);
      samples.insert(samples.end(), block.begin(), block.begin() + std::max(n, 0));
    }
  } else if (family == StreamFamily::kWatermarked) {
    std::array<int16_t, codec::ImaAdpcm::kBlockSamples> block;
    for (size_t at = 0; at + codec::ImaAdpcm::kBlockBytes <= sound.size(); at += codec::ImaAdpcm::kBlockBytes) {
      codec::ImaAdpcm::DecodeBlock(sound.subspan(at).first<codec::ImaAdpcm::kBlockBytes>(), block);
      samples.insert(samples.end(), block.begin(), block.end());
    }
  }
  return samples.size() - before;
}

}  // namespace orvanto::media
