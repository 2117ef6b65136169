/*
 * Checks the IMA ADPCM block codec. Hand-built blocks pin down the decoder: each header carries
 * the first sample and a step index, and the later bytes carry one 4-bit code per further sample.
 * The encoder is checked by decoding each block it writes and comparing the result with the input
 * tone.
 */
#include "codec/ImaAdpcm.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "codec/CodecSignals.h"

namespace orvanto::codec {

namespace {

using Block = std::array<uint8_t, ImaAdpcm::kBlockBytes>;
using Samples = std::array<int16_t, ImaAdpcm::kBlockSamples>;

TEST(ImaAdpcm, HeaderPredictorIsTheFirstSampleAndCodesFollowLowNibbleFirst) {
  // Predictor 1000, step index 0 (step 7): code 4 adds 7 + 0 = 7 (7 >> 3 = 0 plus 7), then the index
  // moves to 2 (step 9); code 0xC subtracts 9 + 1 = 10.
  Block block{};
  block[0] = 0xE8;  // 1000 = 0x03E8
  block[1] = 0x03;
  block[4] = 0xC4;
  Samples out{};
  ImaAdpcm::DecodeBlock(block, out);
  EXPECT_EQ(out[0], 1000);
  EXPECT_EQ(out[1], 1007);
  EXPECT_EQ(out[2], 997);
}

TEST(ImaAdpcm, DecodingClampsSamplesAndAHostileStepIndex) {
  Block block{};
  block[0] = 0xFF;  // 32767
  block[1] = 0x7F;
  // The decoder has to clamp this index: the decode with 88 below gives the same samples, so 200
  // acts as the top index.
  block[2] = 200;   // no such step index
  // Code 7 adds the largest step each time, so every sample stays clamped at 32767.
  for (int i = 4; i < 16; ++i) block[i] = 0x77;
  Samples out{};
  ImaAdpcm::DecodeBlock(block, out);
  for (int16_t s : out) EXPECT_EQ(s, 32767);

  block[2] = 88;
  Samples atMax{};
  ImaAdpcm::DecodeBlock(block, atMax);
  EXPECT_EQ(out, atMax);

  // Code 15 subtracts instead, and by the last of the 25 samples the value has reached the lower
  // clamp.
  for (int i = 4; i < 16; ++i) block[i] = 0xFF;
  ImaAdpcm::DecodeBlock(block, out);
  EXPECT_EQ(out[24], -32768);
}

TEST(ImaAdpcm, EncoderRoundTripFollowsTheSignal) {
  const std::vector<int16_t> tone = codec_test::Tone(25 * 200, 440, 8000, 12000);
  ImaAdpcm::Encoder encoder;
  std::vector<int16_t> decoded;
  for (size_t k = 0; k < tone.size() / 25; ++k) {
    Block block{};
    encoder.EncodeBlock(std::span<const int16_t, 25>(tone.data() + 25 * k, 25), block);
    EXPECT_EQ(block[3], 0);
    Samples out{};
    ImaAdpcm::DecodeBlock(block, out);
    EXPECT_EQ(out[0], tone[25 * k]);  // the header carries the first sample exactly
    decoded.insert(decoded.end(), out.begin(), out.end());
  }
  // The first four blocks (100 samples) are left out of the SNR, so it is measured only over the
  // later part of the tone.
  const size_t settle = 100;
  EXPECT_GT(codec_test::SnrDb({tone.begin() + settle, tone.end()}, {decoded.begin() + settle, decoded.end()}), 20.0);
}

}  // namespace

}  // namespace orvanto::codec
