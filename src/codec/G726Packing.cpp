/*
 * Packs and unpacks 3-bit codes, least significant bits first, through a small bit accumulator.
 */
#include "codec/G726Packing.h"

namespace orvanto::codec {

namespace g726 {

int UnpackCodes(std::span<const uint8_t> in, std::span<uint8_t> out) {
  const int count = CodeCount(static_cast<int>(in.size()));
  if (static_cast<int>(out.size()) < count) return -1;
  uint32_t bits = 0;
  int held = 0;  // bits in `bits` not yet taken
  int written = 0;
  for (uint8_t byte : in) {
    bits |= static_cast<uint32_t>(byte) << held;
    held += 8;
    // Bits left over stay in the accumulator for the next byte. Three bytes give exactly 8 codes,
    // while a trailing 1 or 2 bytes leaves 2 or 1 bits unread.
    while (held >= 3) {
      out[written++] = static_cast<uint8_t>(bits & 7);
      bits >>= 3;
      held -= 3;
    }
  }
  return written;
}

int PackCodes(std::span<const uint8_t> codes, std::span<uint8_t> out) {
  const int count = ByteCount(static_cast<int>(codes.size()));
  if (static_cast<int>(out.size()) < count) return -1;
  uint32_t bits = 0;
  int held = 0;
  int written = 0;
  for (uint8_t code : codes) {
    bits |= static_cast<uint32_t>(code & 7) << held;
    held += 3;
    if (held >= 8) {
      out[written++] = static_cast<uint8_t>(bits);
      bits >>= 8;
      held -= 8;
    }
  }
  // A partial last byte is flushed with its high bits zero; for example, 5 codes make 15 bits,
  // which is two bytes.
  if (held > 0) out[written++] = static_cast<uint8_t>(bits);
  return written;
}

}  // namespace g726

}  // namespace orvanto::codec
