#pragma once
// A small big-endian bit writer over a fixed 128-byte buffer of 32-bit words: bits fill each word from its
// most significant end, and a completed word is stored byte-swapped so that the buffer's bytes read in
// writing order. Bits past the end of the buffer are dropped; nothing is ever written outside it.

#include <cstdint>
#include <memory>

namespace orvanto::codec {

class H264BitStream {
 public:
  static constexpr int kBufferBytes = 128;
  static constexpr int kWords = kBufferBytes / 4;

  H264BitStream();
  virtual ~H264BitStream();
  H264BitStream(const H264BitStream&) = delete;
  H264BitStream& operator=(const H264BitStream&) = delete;

  // Empties the buffer: bit position 0, current word the first, all bytes zero.
  void Reset();
  // Appends the low n bits of value, most significant first; 1 <= n <= 32 (other n are ignored). The
  // value is not masked: callers pass values that fit in n bits.
  void PutBits(int n, uint32_t value);
  // Moves the bit position on by n bits, storing the current word when it is complete.
  void Advance(int n);
  // A stop bit, then zero bits up to the next byte boundary.
  void PutTrailingBits();
  // Copies the whole bytes written so far (at most kBufferBytes) to out and sets length to their count.
  // The partial current word is stored byte-swapped in place: Reset before writing again.
  void CopyOut(uint8_t* out, int& length);

  // Bits written so far.
  int BitCount() const { return current_ * 32 + bitPosition_; }

 private:
  bool Full() const { return current_ >= kWords; }

  std::unique_ptr<uint32_t[]> words_;
  int current_ = 0;      // index of the word being filled; kWords once the buffer is full
  int bitPosition_ = 0;  // bits already used in the current word, 0..31
};

}  // namespace orvanto::codec
