/*
 * Splits a stored frame's payload into its H.264 part and its sound part according to the codec
 * family. Codec 0 and 2 carry the video first and the sound at the end, with the sound's length
 * given in 1 KiB units by the low four bits of the first word. Codec 5 starts with a 64-byte
 * prefix whose first word's low 20 bits give the slice length; the slice follows, and the sound
 * begins at the next 64-byte boundary after it. For codec 5 key frames, generated parameter sets
 * are written into the prefix just before the slice, so the decoder receives them together with
 * it.
 */
#include "media/FramePayload.h"

#include <array>
#include <cstring>

#include "codec/ParameterSets.h"
#include "media/Watermark.h"

namespace orvanto::media {

namespace {

constexpr uint32_t kPrefixBytes = 64;  // codec 5
constexpr uint32_t kSoundUnitBytes = 1024;  // codec 0/2

uint32_t PrefixWord(const uint8_t* p) {
  uint32_t word;
  // memcpy reads the word in host byte order and does not need p to be aligned.
  std::memcpy(&word, p, sizeof word);
  return word;
}

// Codec 0/2: the sound at the payload's end, in whole KiBs the prefix word counts.
uint32_t Vendor0SoundBytes(const stream::FrameHeader& h, const uint8_t* p) {
  uint32_t sound = 0;
  if ((h.type & stream::kFrameAudio) && h.size >= sizeof(uint32_t)) {
    // A low nibble of 3 gives 3072 bytes.
    sound = (PrefixWord(p) & 0xF) * kSoundUnitBytes;
    if (sound > h.size) {
      sound = 0;  // the sound cannot lie outside the frame
    }
  }
  return sound;
}

// Codec 5: the slice's length from the prefix word; false when the prefix or the slice passes the payload.
bool Vendor1VideoBytes(const stream::FrameHeader& h, const uint8_t* p, uint32_t& video) {
  if (h.size < kPrefixBytes) {
    return false;
  }
  video = PrefixWord(p) & 0xFFFFF;
  // The subtraction comes after the size check, so it cannot wrap.
  return video <= h.size - kPrefixBytes;
}

bool SplitVendor0(const stream::FrameHeader& h, uint8_t* p, FramePayload& out) {
  const uint32_t sound = Vendor0SoundBytes(h, p);
  out = FramePayload{H264Codec::VENDOR_WATERMARKED, p, h.size - sound, sound > 0 ? p + h.size - sound : nullptr,
                     sound};
  return true;
}

bool SplitVendor1(const stream::FrameHeader& h, uint8_t* p, FramePayload& out) {
  uint32_t video = 0;
  if (!Vendor1VideoBytes(h, p, video)) {
    return false;
  }
  // The next multiple of 64 above the slice: a 1000-byte slice puts the sound at 1024, and a
  // 1024-byte slice puts it at 1088.
  const uint32_t soundAt = (video + kPrefixBytes) / kPrefixBytes * kPrefixBytes;
  FramePayload split{H264Codec::VENDOR_PLAIN, p + kPrefixBytes, video, nullptr, 0};
  // There is sound only when bytes remain past that boundary.
  if ((h.type & stream::kFrameAudio) && h.size - kPrefixBytes > soundAt) {
    split.sound = p + kPrefixBytes + soundAt;
    split.soundBytes = h.size - kPrefixBytes - soundAt;
  }
  int width = 0;
  int height = 0;
  h.resolution(width, height);
  std::array<uint8_t, codec::H264BitStream::kBufferBytes> sets{};
  int n = 0;
  // The headers go into the tail of the prefix, so they must fit in its 64 bytes; this writes into
  // the caller's buffer.
  if ((h.type & stream::kFrameI) && codec::ParameterSets().MakeHeaders(width, height, sets.data(), n) && n > 0 &&
      n <= static_cast<int>(kPrefixBytes)) {
    split.video -= n;
    std::memcpy(split.video, sets.data(), static_cast<size_t>(n));
    split.videoBytes += static_cast<uint32_t>(n);
  }
  out = split;
  return true;
}

}  // namespace

StreamFamily FamilyOf(uint16_t codec) {
  switch (codec) {
    case 0:
    case 2:
      return StreamFamily::kWatermarked;
    case 5:
      return StreamFamily::kPlain;
    default:
      return StreamFamily::kNone;
  }
}

bool SplitFramePayload(const stream::FrameHeader& h, uint8_t* p, FramePayload& out) {
  const StreamFamily family = FamilyOf(h.codec);
  if (!p || family == StreamFamily::kNone) {
    return false;
  }
  return family == StreamFamily::kPlain ? SplitVendor1(h, p, out) : SplitVendor0(h, p, out);
}

std::span<const uint8_t> StoredH264(const stream::FrameHeader& h, std::span<const uint8_t> payload) {
  // A payload shorter than the header's size gives an empty span.
  if (payload.size() < h.size) {
    return {};
  }
  switch (FamilyOf(h.codec)) {
    case StreamFamily::kPlain: {
      uint32_t video = 0;
      // Unlike SplitFramePayload, this writes nothing, so the slice comes without the generated
      // parameter sets.
      return Vendor1VideoBytes(h, payload.data(), video) ? payload.subspan(kPrefixBytes, video) : std::span<const uint8_t>();
    }
    case StreamFamily::kWatermarked:
      // The sound at the end is cut off first.
      return WatermarkedH264(payload.first(h.size - Vendor0SoundBytes(h, payload.data())));
    default:
      return {};
  }
}

std::span<const uint8_t> AccessUnit(const FramePayload& split) {
  const std::span<const uint8_t> video(split.video, split.videoBytes);
  // The plain family's bytes are returned as they are, including any parameter sets that
  // SplitVendor1 placed before the slice.
  return split.vendor == H264Codec::VENDOR_WATERMARKED ? WatermarkedH264(video) : video;
}

}  // namespace orvanto::media
