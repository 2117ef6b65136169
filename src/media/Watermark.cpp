/*
 * Checks a frame's video part against its watermark by comparing the zlib CRC-32 of every byte
 * after the 8-byte prefix with the word stored at bytes 4 to 7.
 */
#include "media/Watermark.h"

#include <cstring>

#include <zlib.h>

namespace orvanto::media {

bool WatermarkHolds(std::span<const uint8_t> videoPart) {
  if (videoPart.size() < kWatermarkedPrefixBytes) {
    return false;
  }
  uint32_t stored;
  std::memcpy(&stored, videoPart.data() + 4, sizeof stored);
  const std::span<const uint8_t> h264 = WatermarkedH264(videoPart);
  // crc32(0, Z_NULL, 0) gives zlib's starting value, and crc32_z takes a size_t length, so the
  // whole span is hashed in one call.
  const uLong crc = crc32_z(crc32(0L, Z_NULL, 0), h264.data(), h264.size());
  return static_cast<uint32_t>(crc) == stored;
}

std::span<const uint8_t> WatermarkedH264(std::span<const uint8_t> videoPart) {
  return videoPart.size() < kWatermarkedPrefixBytes ? std::span<const uint8_t>() : videoPart.subspan(kWatermarkedPrefixBytes);
}

}  // namespace orvanto::media
