#pragma once
// Decoder of 24 kbit/s ADPCM sound (3-bit G.726 codes, eight packed in three bytes) to signed 16-bit
// samples. The adaptive state carries over from one call to the next and is never reset, so one object
// serves one continuous stream.

#include <cstdint>
#include <memory>

#include "codec/G726Adpcm.h"

namespace orvanto::codec {

class G726Decoder {
 public:
  static constexpr int kBlockBytes = 48;     // one block of the stream
  static constexpr int kBlockSamples = 128;  // samples of one block; also the code buffer's size

  G726Decoder();
  virtual ~G726Decoder();
  G726Decoder(const G726Decoder&) = delete;
  G726Decoder& operator=(const G726Decoder&) = delete;

  // Decodes the n bytes at in into n * 8 / 3 samples at out and returns that count. With a null out only
  // the count is returned and nothing is decoded; -1 (nothing decoded) when capacity is below the count,
  // n is negative, or in is null while n > 0. Input longer than one block is decoded block by block.
  int DecodeBuffer(const uint8_t* in, int n, int16_t* out, int capacity);

  const G726State& State() const { return adpcm_.State(); }

 private:
  std::unique_ptr<uint8_t[]> codes_;  // kBlockSamples codes, one per byte
  G726Adpcm24 adpcm_;
};

}  // namespace orvanto::codec
