/*
 * Writes bits most-significant-first into 32-bit words and byte-swaps each word as it completes,
 * so on the little-endian host the buffer reads in writing order. PutBits, Advance and CopyOut
 * share current_ and bitPosition_, and only CopyOut swaps the partial word.
 */
#include "codec/H264BitStream.h"

#include <bit>
#include <cstring>

namespace orvanto::codec {

static_assert(std::endian::native == std::endian::little, "words are stored byte-swapped for a little-endian host");

H264BitStream::H264BitStream() : words_(std::make_unique<uint32_t[]>(kWords)) {}

H264BitStream::~H264BitStream() = default;

void H264BitStream::Reset() {
  std::memset(words_.get(), 0, kBufferBytes);
  current_ = 0;
  bitPosition_ = 0;
}

void H264BitStream::PutBits(int n, uint32_t value) {
  if (n < 1 || n > 32 || Full()) return;
  const int free = 32 - bitPosition_;
  if (n <= free) {
    words_[current_] |= value << (free - n);
    Advance(n);
    return;
  }
  // For example, 10 bits with 4 free puts the top 4 into this word and the low 6 at the top of the
  // next.
  const int rest = n - free;  // bits that go into the next word
  words_[current_] |= value >> rest;
  Advance(free);
  if (Full()) return;
  words_[current_] |= value << (32 - rest);
  Advance(rest);
}

void H264BitStream::Advance(int n) {
  if (n <= 0 || Full()) return;
  bitPosition_ += n;
  while (bitPosition_ >= 32 && !Full()) {
    words_[current_] = __builtin_bswap32(words_[current_]);
    ++current_;
    bitPosition_ -= 32;
  }
  // Once the buffer is full, bitPosition_ is zeroed so that BitCount and CopyOut report exactly
  // kBufferBytes.
  if (Full()) bitPosition_ = 0;
}

void H264BitStream::PutTrailingBits() {
  PutBits(1, 1);
  if (bitPosition_ % 8 != 0) Advance(8 - bitPosition_ % 8);
}

void H264BitStream::CopyOut(uint8_t* out, int& length) {
  length = current_ * 4 + bitPosition_ / 8;
  if (!Full()) words_[current_] = __builtin_bswap32(words_[current_]);
  std::memcpy(out, words_.get(), static_cast<size_t>(length));
}

}  // namespace orvanto::codec
