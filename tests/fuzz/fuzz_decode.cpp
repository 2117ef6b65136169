// libFuzzer target: H264Codec::Decode (both vendors) and DecodeAudio over hostile bytes.
// Input: one control byte, then packets, each a 2-byte little-endian length and that many bytes
// (a short last packet takes what is left). Control bit 0: vendor; bit 1: watermark check; bit 2:
// deinterlace; bit 3: 32 bits per pixel; bit 4: the packets are sound for DecodeAudio instead.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "media/H264Codec.h"

namespace {

constexpr int kWidth = 64;
constexpr int kHeight = 48;
constexpr int kMaxPackets = 8;

// Each packet goes to the decoder in memory of exactly its size, so that a read past it is caught.
std::unique_ptr<unsigned char[]> ExactCopy(const uint8_t* bytes, size_t size) {
  auto copy = std::make_unique<unsigned char[]>(std::max<size_t>(size, 1));
  if (size > 0) std::memcpy(copy.get(), bytes, size);
  return copy;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t control = data[0];
  const auto vendor = (control & 1) ? orvanto::media::H264Codec::VENDOR_PLAIN : orvanto::media::H264Codec::VENDOR_WATERMARKED;
  const bool check = (control & 2) != 0;
  const bool deinterlace = (control & 4) != 0;
  const int bits = (control & 8) ? 32 : 24;
  const bool sound = (control & 16) != 0;

  // One object for all inputs (its scaler is cached); Initialize() gives each input a fresh decoder.
  static orvanto::media::H264Codec codec;
  const int stride = kWidth * bits / 8;
  codec.Initialize(kWidth, kHeight, bits, stride);
  static std::vector<unsigned char> picture(static_cast<size_t>(kWidth) * 4 * kHeight);
  static std::vector<unsigned char> audio(orvanto::media::H264Codec::kMaxAudioOutputBytes);

  size_t at = 1;
  for (int packet = 0; packet < kMaxPackets && at + 2 <= size; ++packet) {
    const size_t wanted = data[at] | static_cast<size_t>(data[at + 1]) << 8;
    at += 2;
    const size_t length = std::min(wanted, size - at);
    auto bytes = ExactCopy(data + at, length);
    at += length;
    if (sound) {
      codec.DecodeAudio(bytes.get(), static_cast<unsigned int>(length), audio.data());
    } else {
      int forged = 0;
      codec.Decode(vendor, bytes.get(), static_cast<unsigned int>(length), kWidth, kHeight, picture.data(), check,
                   &forged, deinterlace);
    }
  }
  return 0;
}
