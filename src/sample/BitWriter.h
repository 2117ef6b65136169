#pragma once
// A growing big-endian bit writer for H.264 syntax: fixed-width fields, Exp-Golomb codes and
// byte-aligned sample runs. Unlike the 128-byte parameter-set writer, it holds whole slices.

#include <cstdint>
#include <span>
#include <vector>

namespace orvanto::sample {

class BitWriter {
 public:
  void PutBits(int count, uint32_t value);  // the low `count` bits (0..32), most significant first
  void PutUe(uint32_t value);               // ue(v)
  void PutSe(int32_t value);                // se(v)
  void AlignWithZeros();
  void PutAlignedBytes(std::span<const uint8_t> bytes);  // call only when aligned
  void PutTrailingBits();                   // rbsp_trailing_bits: a one, then zeros to the byte end

  bool IsAligned() const { return pendingBits_ == 0; }
  // The bytes written so far; valid when aligned.
  const std::vector<uint8_t>& Bytes() const { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
  uint32_t pending_ = 0;  // bits of the byte being filled, in its low end
  int pendingBits_ = 0;   // 0..7
};

// Appends a start code (00 00 00 01), the NAL header byte and the payload with emulation-prevention
// bytes inserted, so that no start code can appear inside the unit.
void AppendNalUnit(std::vector<uint8_t>& out, uint8_t header, std::span<const uint8_t> rbsp);

}  // namespace orvanto::sample
