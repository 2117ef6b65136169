/*
 * Accumulates bits most significant first in pending_ and moves each completed byte into bytes_;
 * the Exp-Golomb codes, alignment and trailing bits are all built on PutBits. AppendNalUnit wraps
 * a finished payload separately.
 */
#include "sample/BitWriter.h"

#include <bit>
#include <cassert>

namespace orvanto::sample {

void BitWriter::PutBits(int count, uint32_t value) {
  assert(count >= 0 && count <= 32);
  for (int i = count - 1; i >= 0; --i) {
    pending_ = (pending_ << 1) | ((value >> i) & 1u);
    if (++pendingBits_ == 8) {
      bytes_.push_back(static_cast<uint8_t>(pending_));
      pending_ = 0;
      pendingBits_ = 0;
    }
  }
}

void BitWriter::PutUe(uint32_t value) {
  // Taken as 64 bits so that value 0xFFFFFFFF gives 2^32 without wrapping. Value 3 gives codeword
  // 4 (100), length 3, written as 00 then 100.
  const uint64_t codeword = uint64_t{value} + 1;
  const int length = std::bit_width(codeword);  // prefix of length-1 zeros, then the codeword
  PutBits(length - 1, 0);
  // A 33-bit codeword occurs only for the largest value; its top bit is written first because
  // PutBits takes at most 32.
  if (length > 32) {
    PutBits(length - 32, static_cast<uint32_t>(codeword >> 32));
  }
  PutBits(length > 32 ? 32 : length, static_cast<uint32_t>(codeword));
}

void BitWriter::PutSe(int32_t value) {
  const int64_t v = value;
  // Positive v maps to 2v-1 and others to -2v: 1→1, -1→2, 2→3, 0→0. Working in 64 bits keeps -2 ×
  // INT32_MIN from overflowing.
  PutUe(static_cast<uint32_t>(v > 0 ? 2 * v - 1 : -2 * v));
}

void BitWriter::AlignWithZeros() {
  if (pendingBits_ != 0) {
    PutBits(8 - pendingBits_, 0);
  }
}

void BitWriter::PutAlignedBytes(std::span<const uint8_t> bytes) {
  assert(IsAligned());
  bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
}

void BitWriter::PutTrailingBits() {
  PutBits(1, 1);
  AlignWithZeros();
}

void AppendNalUnit(std::vector<uint8_t>& out, uint8_t header, std::span<const uint8_t> rbsp) {
  out.insert(out.end(), {0, 0, 0, 1, header});
  int zeros = 0;
  for (uint8_t byte : rbsp) {
    // Two zeros followed by a byte of 0 to 3 get a 03 inserted between them: 00 00 01 becomes 00
    // 00 03 01. The zero run restarts after the insert.
    if (zeros == 2 && byte <= 3) {
      out.push_back(3);
      zeros = 0;
    }
    out.push_back(byte);
    zeros = byte == 0 ? zeros + 1 : 0;
  }
  // A unit may not end in a zero byte; trailing bits guarantee a last byte that is not zero.
}

}  // namespace orvanto::sample
