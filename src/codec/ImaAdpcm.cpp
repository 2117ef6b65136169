/*
 * Implements IMA ADPCM per sample and per block. DecodeNibble updates a Channel's predictor and
 * step index. EncodeNibble picks a code and then runs DecodeNibble, so the encoder tracks exactly
 * what a decoder reconstructs. The block functions wrap these around a 4-byte header. Decoding
 * restarts from each header, while Encoder carries its step index across blocks.
 */
#include "codec/ImaAdpcm.h"

#include <algorithm>
#include <cstring>

namespace orvanto::codec {

namespace ImaAdpcm {
namespace {

constexpr int16_t kStepSizes[kMaxStepIndex + 1] = {
    7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,    25,    28,
    31,    34,    37,    41,    45,    50,    55,    60,    66,    73,    80,    88,    97,    107,   118,
    130,   143,   157,   173,   190,   209,   230,   253,   279,   307,   337,   371,   408,   449,   494,
    544,   598,   658,   724,   796,   876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,
    2272,  2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,
    9493,  10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};

// Step-index change for each code magnitude, with the sign ignored: codes 0 to 3 shrink the step
// and codes 4 to 7 grow it.
constexpr int8_t kIndexChange[8] = {-1, -1, -1, -1, 2, 4, 6, 8};

constexpr uint8_t kSignBit = 8;

}  // namespace

int16_t DecodeNibble(Channel& channel, uint8_t code) {
  const int step = kStepSizes[channel.stepIndex];
  // The difference is step/8, plus step, step/2 and step/4 for bits 2, 1 and 0. For example, step
  // 16 with code 5 gives 2 + 16 + 4 = 22.
  int difference = step >> 3;
  if (code & 4) difference += step;
  if (code & 2) difference += step >> 1;
  if (code & 1) difference += step >> 2;
  const int predictor = channel.predictor + ((code & kSignBit) ? -difference : difference);
  channel.predictor = std::clamp(predictor, -32768, 32767);
  channel.stepIndex = std::clamp(channel.stepIndex + kIndexChange[code & 7], 0, kMaxStepIndex);
  return static_cast<int16_t>(channel.predictor);
}

uint8_t EncodeNibble(Channel& channel, int16_t sample) {
  int difference = sample - channel.predictor;
  uint8_t code = 0;
  if (difference < 0) {
    code = kSignBit;
    difference = -difference;
  }
  int step = kStepSizes[channel.stepIndex];
  // Successive approximation against a halving step. For example, step 16 and difference 21: 21 ≥
  // 16 sets bit 4 and leaves 5, 5 < 8 skips bit 2, and 5 ≥ 4 sets bit 1, giving code 5.
  for (uint8_t bit = 4; bit > 0; bit >>= 1) {
    if (difference >= step) {
      code |= bit;
      difference -= step;
    }
    step >>= 1;
  }
  DecodeNibble(channel, code);
  return code;
}

void DecodeBlock(std::span<const uint8_t, kBlockBytes> block, std::span<int16_t, kBlockSamples> out) {
  int16_t first = 0;
  std::memcpy(&first, block.data(), sizeof first);
  Channel channel{first, std::min<int>(block[2], kMaxStepIndex)};
  out[0] = first;
  for (int i = 0; i < kBlockBytes - kHeaderBytes; ++i) {
    const uint8_t byte = block[kHeaderBytes + i];
    out[1 + 2 * i] = DecodeNibble(channel, byte & 0x0F);
    out[2 + 2 * i] = DecodeNibble(channel, byte >> 4);
  }
}

void Encoder::EncodeBlock(std::span<const int16_t, kBlockSamples> samples, std::span<uint8_t, kBlockBytes> block) {
  // The first sample is stored verbatim in the header and starts the prediction, so each block
  // decodes on its own.
  Channel channel{samples[0], stepIndex_};
  std::memcpy(block.data(), &samples[0], sizeof(int16_t));
  block[2] = static_cast<uint8_t>(stepIndex_);
  block[3] = 0;
  for (int i = 0; i < kBlockBytes - kHeaderBytes; ++i) {
    const uint8_t low = EncodeNibble(channel, samples[1 + 2 * i]);
    const uint8_t high = EncodeNibble(channel, samples[2 + 2 * i]);
    block[kHeaderBytes + i] = static_cast<uint8_t>(low | (high << 4));
  }
  stepIndex_ = channel.stepIndex;
}

}  // namespace ImaAdpcm

}  // namespace orvanto::codec
