#pragma once
// IMA ADPCM in 16-byte mono blocks: a 4-byte header (int16 predictor little-endian, uint8 step index,
// uint8 0) and 24 four-bit codes, low nibble first. A block holds 25 samples: the header's predictor is
// the first, then one per code. Arithmetic of the IMA reference coder.

#include <cstdint>
#include <span>

namespace orvanto::codec {

namespace ImaAdpcm {

constexpr int kBlockBytes = 16;
constexpr int kHeaderBytes = 4;
constexpr int kBlockSamples = 1 + (kBlockBytes - kHeaderBytes) * 2;
constexpr int kMaxStepIndex = 88;

struct Channel {
  int predictor = 0;  // last sample, -32768..32767
  int stepIndex = 0;  // 0..kMaxStepIndex
};

// Decodes one 4-bit code (low 4 bits of code) against the channel state and returns the new sample.
int16_t DecodeNibble(Channel& channel, uint8_t code);
// The 4-bit code that best follows sample from the channel state; updates the state as decoding would.
uint8_t EncodeNibble(Channel& channel, int16_t sample);

// Decodes one block into 25 samples. A step index above 88 in the header is taken as 88.
void DecodeBlock(std::span<const uint8_t, kBlockBytes> block, std::span<int16_t, kBlockSamples> out);

// Encodes consecutive blocks; the step index carries over from block to block.
class Encoder {
 public:
  void EncodeBlock(std::span<const int16_t, kBlockSamples> samples, std::span<uint8_t, kBlockBytes> block);

 private:
  int stepIndex_ = 0;
};

}  // namespace ImaAdpcm

}  // namespace orvanto::codec
