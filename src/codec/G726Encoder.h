#pragma once
// Encoder of signed 16-bit samples to 24 kbit/s G.726 ADPCM blocks, the counterpart of G726Decoder: one
// 48-byte block per 128 samples. The adaptive state carries over from block to block.

#include <cstdint>
#include <span>

#include "codec/G726Adpcm.h"

namespace orvanto::codec {

class G726Encoder {
 public:
  static constexpr int kBlockBytes = 48;
  static constexpr int kBlockSamples = 128;

  // Encodes 128 samples into one 48-byte block.
  void EncodeBlock(std::span<const int16_t, kBlockSamples> samples, std::span<uint8_t, kBlockBytes> block);

  const G726State& State() const { return adpcm_.State(); }

 private:
  G726Adpcm24 adpcm_;
};

}  // namespace orvanto::codec
