#pragma once
// The watermark of the codec 0 and 2 stream family: the video part of a frame is a 4-byte prefix word,
// a 4-byte watermark (zlib CRC-32 of every byte after it, little-endian), then Annex-B H.264. The check
// needs no decoding, so the decoder, the exports and the integrity report share this one.

#include <cstdint>
#include <span>

namespace orvanto::media {

// Prefix word and watermark, in front of the H.264 bytes.
inline constexpr uint32_t kWatermarkedPrefixBytes = 8;

// True when the watermark matches the H.264 bytes behind it; false for a video part too short to
// carry one.
bool WatermarkHolds(std::span<const uint8_t> videoPart);

// The H.264 bytes of a watermarked video part (empty when it is too short to carry a watermark).
std::span<const uint8_t> WatermarkedH264(std::span<const uint8_t> videoPart);

}  // namespace orvanto::media
