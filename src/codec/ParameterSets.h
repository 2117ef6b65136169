#pragma once
// Builds the fixed sequence and picture parameter sets (Annex-B, each with a 4-byte start code) that
// slices without in-band parameter sets need: Baseline profile, level 3.0, CAVLC, one reference frame.

#include <cstdint>
#include <memory>

#include "codec/H264BitStream.h"

namespace orvanto::codec {

class ParameterSets {
 public:
  // Largest width or height accepted: keeps every Exp-Golomb code within 32 bits.
  static constexpr int kMaxDimension = 16 * 65535;

  ParameterSets();
  virtual ~ParameterSets();
  ParameterSets(const ParameterSets&) = delete;
  ParameterSets& operator=(const ParameterSets&) = delete;

  // Writes both parameter sets for a width x height picture to out (room for
  // H264BitStream::kBufferBytes bytes) and sets length to their size. Width and height must be positive
  // multiples of 16 up to kMaxDimension; otherwise nothing is written, length is 0 and the result false.
  bool MakeHeaders(int width, int height, uint8_t* out, int& length);

  // Unsigned and signed Exp-Golomb codes.
  void WriteUe(uint32_t v);
  void WriteSe(int32_t v);
  void WriteSps(int width, int height);
  void WritePps();

  H264BitStream& BitStream() { return *stream_; }

 private:
  std::unique_ptr<H264BitStream> stream_;
};

}  // namespace orvanto::codec
