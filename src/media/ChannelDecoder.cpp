#include "media/ChannelDecoder.h"

#include <algorithm>

namespace orvanto::media {

namespace {

constexpr int kFieldHeight = 288;  // taller pictures are interlaced frames

}  // namespace

ChannelPictureDecoder::ChannelPictureDecoder(int bitsPerPixel, bool checkWatermark, bool deinterlace)
    : bitsPerPixel_(bitsPerPixel), checkWatermark_(checkWatermark), deinterlace_(deinterlace) {}

void ChannelPictureDecoder::Restart(uint16_t codec, int width, int height) {
  streamCodec_ = codec;
  width_ = width;
  height_ = height;
  stride_ = width * (bitsPerPixel_ / 8);
  picture_.assign(static_cast<size_t>(stride_) * static_cast<size_t>(height), 0);
  decoder_.initialize(width, height, bitsPerPixel_, stride_);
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
  const bool check = checkWatermark_ && split.vendor == H264Codec::VENDOR_WATERMARKED;
  int forged = 0;
  const bool decoded = decoder_.Decode(split.vendor, split.video, split.videoBytes, width, height, picture_.data(),
                                       check, check ? &forged : nullptr,
                                       deinterlace_ && height > kFieldHeight) != nullptr;
  forged_ = decoded && forged == 1;
  return decoded;
}

ChannelSoundDecoder::ChannelSoundDecoder() : block_(H264Codec::kMaxAudioOutputBytes / sizeof(int16_t)) {}

int ChannelSoundDecoder::SampleRate(uint16_t codec) {
  if (codec == 5) {
    return 16000;
  }
  return codec == 0 || codec == 2 ? 8000 : 0;
}

size_t ChannelSoundDecoder::Decode(uint16_t codec, const FramePayload& payload, std::vector<int16_t>& samples) {
  if (!payload.sound || payload.soundBytes == 0) {
    return 0;
  }
  const size_t before = samples.size();
  if (codec == 5) {
    const uint32_t blocks = payload.soundBytes / codec::G726Decoder::kBlockBytes;
    for (uint32_t k = 0; k < blocks; ++k) {
      const int n = g723_.DecodeBuffer(payload.sound + size_t{k} * codec::G726Decoder::kBlockBytes, codec::G726Decoder::kBlockBytes,
                                       block_.data(), codec::G726Decoder::kBlockSamples);
      samples.insert(samples.end(), block_.begin(), block_.begin() + std::max(n, 0));
    }
  } else if (codec == 0 || codec == 2) {
    const int bytes = ima_.DecodeAudio(payload.sound, payload.soundBytes, reinterpret_cast<unsigned char*>(block_.data()));
    samples.insert(samples.end(), block_.begin(), block_.begin() + bytes / static_cast<int>(sizeof(int16_t)));
  }
  return samples.size() - before;
}

}  // namespace orvanto::media
