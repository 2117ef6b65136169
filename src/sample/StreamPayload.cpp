/*
 * Assembles frame payloads of both stream families into zero-filled buffers. It also computes the
 * codec 0/2 watermark with zlib's CRC-32. Prefix words are stored in host byte order by a shared
 * helper.
 */
#include "sample/StreamPayload.h"

#include <algorithm>
#include <cassert>
#include <cstring>

#include <zlib.h>

namespace orvanto::sample {
namespace {

// Copies the four bytes in host byte order; the caller keeps at + 4 within the buffer.
void PutWord(std::vector<uint8_t>& bytes, size_t at, uint32_t value) { std::memcpy(&bytes[at], &value, 4); }

}  // namespace

size_t Codec5SoundOffset(uint32_t videoLength) {
  // The sound offset is the prefix plus the smallest multiple of 64 strictly above V. V=100 gives
  // 64 + 128 = 192; V=64 also gives 192; V=0 gives 128.
  return kCodec5Prefix + (size_t{videoLength} + kCodec5Prefix) / kCodec5Prefix * kCodec5Prefix;
}

std::vector<uint8_t> BuildCodec5Payload(std::span<const uint8_t> video, std::span<const uint8_t> sound) {
  assert(video.size() <= 0xFFFFF);
  const auto length = static_cast<uint32_t>(video.size());
  // Without sound there is no padding: the payload ends right after the video.
  const size_t soundAt = sound.empty() ? kCodec5Prefix + length : Codec5SoundOffset(length);
  // Zero-filled, so the gap between the video and the sound offset stays zero.
  std::vector<uint8_t> payload(soundAt + sound.size(), 0);
  PutWord(payload, 0, length);
  std::copy(video.begin(), video.end(), payload.begin() + kCodec5Prefix);
  std::copy(sound.begin(), sound.end(), payload.begin() + std::ptrdiff_t(soundAt));
  return payload;
}

std::vector<uint8_t> BuildVendor0Payload(std::span<const uint8_t> video, std::span<const uint8_t> sound, bool forged) {
  assert(sound.size() % kSoundUnit == 0 && sound.size() / kSoundUnit <= kMaxSoundUnits);
  const size_t videoEnd = kVendor0Prefix + video.size();
  std::vector<uint8_t> payload(videoEnd + sound.size(), 0);
  // Word 0 counts whole KiBs of sound; 3072 bytes of sound store 3.
  PutWord(payload, 0, static_cast<uint32_t>(sound.size() / kSoundUnit));
  std::copy(video.begin(), video.end(), payload.begin() + kVendor0Prefix);
  std::copy(sound.begin(), sound.end(), payload.begin() + std::ptrdiff_t(videoEnd));
  // Bytes 4..7 are still zero here, but the CRC covers only bytes 8..videoEnd, so writing it
  // afterwards does not change it.
  const uint32_t crc = WatermarkCrc(payload, videoEnd);
  // Complementing the CRC guarantees a forged watermark never matches its video.
  PutWord(payload, 4, forged ? ~crc : crc);
  return payload;
}

uint32_t WatermarkCrc(std::span<const uint8_t> payload, size_t videoEnd) {
  assert(videoEnd >= kVendor0Prefix && videoEnd <= payload.size());
  // crc32(0, nullptr, 0) yields zlib's initial CRC value, to which the video bytes are then fed.
  return static_cast<uint32_t>(
      crc32(crc32(0, nullptr, 0), payload.data() + kVendor0Prefix, static_cast<uInt>(videoEnd - kVendor0Prefix)));
}

}  // namespace orvanto::sample
