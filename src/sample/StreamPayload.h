#pragma once
// Frame payloads of the two stream families as a recorder writes them.
//
// codec 5: a 64-byte prefix whose first word holds the video length V in bits 0-19, the H.264 slice
// at 64, and 48-byte G.726-24 sound blocks from 64 + A, A being the smallest multiple of 64 above V.
// codec 0 and 2: the prefix word (bits 0-3: sound size in KiB), the watermark (CRC-32 of the video
// bytes from offset 8 to the end of the video part, little-endian) at 4, Annex-B H.264 from 8, and
// 16-byte IMA ADPCM sound blocks filling the last whole KiBs.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace orvanto::sample {

inline constexpr uint16_t kCodecG726 = 5;  // vendor 1 family
inline constexpr uint16_t kCodecIma0 = 0;  // vendor 0 family
inline constexpr uint16_t kCodecIma2 = 2;  // vendor 0 family

inline constexpr size_t kCodec5Prefix = 64;
inline constexpr size_t kVendor0Prefix = 8;
inline constexpr size_t kSoundUnit = 1024;  // codec 0/2 sound comes in whole KiBs
inline constexpr uint32_t kMaxSoundUnits = 15;

inline bool IsVendor0Codec(int codec) { return codec == kCodecIma0 || codec == kCodecIma2; }

// Where the sound of a codec 5 payload starts: 64 + A.
size_t Codec5SoundOffset(uint32_t videoLength);

// video: one Annex-B slice (no parameter sets); sound: whole 48-byte blocks, possibly none.
std::vector<uint8_t> BuildCodec5Payload(std::span<const uint8_t> video, std::span<const uint8_t> sound);

// video: Annex-B bytes; sound: a whole number of KiBs (at most 15), possibly none. A forged payload
// carries a watermark that does not match its video.
std::vector<uint8_t> BuildVendor0Payload(std::span<const uint8_t> video, std::span<const uint8_t> sound, bool forged);

// CRC-32 (zlib) of payload bytes 8 to videoEnd, the value a codec 0/2 watermark must hold.
uint32_t WatermarkCrc(std::span<const uint8_t> payload, size_t videoEnd);

}  // namespace orvanto::sample
