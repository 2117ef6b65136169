/*
 * Tests the packing helpers and the decoder for 3-bit codes. Codes are packed eight to every three
 * bytes with the first code in the lowest bits, so a 48-byte block carries 128 codes and decodes
 * to 128 samples. The decoder tests check the counts DecodeBuffer returns, and that it rejects bad
 * arguments without touching state or output. They also check that a null output only counts, and
 * that adaptive state carries over from one call to the next. A round trip through G726Encoder
 * checks that encoder and decoder end in equal states and that the decoded tone stays close to the
 * input.
 */
#include "codec/G726Decoder.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "codec/G726Encoder.h"
#include "codec/G726Packing.h"
#include "codec/CodecSignals.h"

namespace orvanto::codec {

namespace {

// Compares the listed fields of two states, with the arrays compared byte for byte through memcmp,
// so a test can tell whether a call changed the adaptive state.
bool SameState(const G726State& x, const G726State& y) {
  return x.yl == y.yl && x.yu == y.yu && x.dms == y.dms && x.dml == y.dml && x.ap == y.ap &&
         std::memcmp(x.a, y.a, sizeof x.a) == 0 && std::memcmp(x.b, y.b, sizeof x.b) == 0 &&
         std::memcmp(x.pk, y.pk, sizeof x.pk) == 0 && std::memcmp(x.dq, y.dq, sizeof x.dq) == 0 &&
         std::memcmp(x.sr, y.sr, sizeof x.sr) == 0 && x.td == y.td;
}

// A 48-byte block holding 128 copies of one code.
std::array<uint8_t, 48> BlockOf(uint8_t code) {
  std::array<uint8_t, 128> codes;
  codes.fill(code);
  std::array<uint8_t, 48> block{};
  // 128 codes of 3 bits are 384 bits, which fill exactly 48 bytes.
  g726::PackCodes(codes, block);
  return block;
}

TEST(G726Packing, UnpacksEightCodesPerThreeBytesFirstCodeLowest) {
  // Codes 0..7 in order: bits 0-2 = 0, 3-5 = 1, ... 21-23 = 7.
  uint32_t bits = 0;
  // Code i lands in bits 3i to 3i+2, so bits ends as 0xFAC688 and the input bytes are 0x88, 0xC6
  // and 0xFA.
  for (uint32_t i = 0; i < 8; ++i) bits |= i << (3 * i);
  const std::array<uint8_t, 3> in = {static_cast<uint8_t>(bits), static_cast<uint8_t>(bits >> 8),
                                     static_cast<uint8_t>(bits >> 16)};
  std::array<uint8_t, 8> codes{};
  ASSERT_EQ(g726::UnpackCodes(in, codes), 8);
  EXPECT_EQ(codes, (std::array<uint8_t, 8>{0, 1, 2, 3, 4, 5, 6, 7}));

  std::array<uint8_t, 3> packed{};
  // Packing the unpacked codes again must give back the same bytes, so both directions share one
  // bit order.
  ASSERT_EQ(g726::PackCodes(codes, packed), 3);
  EXPECT_EQ(packed, in);
}

TEST(G726Packing, IncompleteLastGroupGivesTheCodesItHoldsEntirely) {
  const std::array<uint8_t, 5> in = {0xFF, 0xFF, 0xFF, 0xC5, 0x02};  // group 2: two bytes
  std::array<uint8_t, 16> codes{};
  // The first three bytes give 8 codes, and the last two bytes hold 16 bits, which is room for 5
  // whole codes. The sixth code would need bits 15 to 17, so it is dropped and the total is 8 + 5
  // = 13.
  ASSERT_EQ(g726::UnpackCodes(in, codes), 13);
  // 0xC5 = 11 000 101, 0x02 = 0000 0010: c0 = 5, c1 = 0, c2 = 3 | (0 << 2), c3 = 1, c4 = 0.
  EXPECT_EQ(std::vector<uint8_t>(codes.begin() + 8, codes.begin() + 13), (std::vector<uint8_t>{5, 0, 3, 1, 0}));
  // Four bytes are one full group plus 8 bits, which hold 2 whole codes: 8 + 2 = 10.
  EXPECT_EQ(g726::UnpackCodes(std::span(in.data(), 4), codes), 10);
  // Room for 12 codes is one short of the 13 the input holds, so the call fails with -1 rather
  // than writing a partial result.
  EXPECT_EQ(g726::UnpackCodes(in, std::span(codes.data(), 12)), -1);
}

TEST(G726Decoder, BlockGivesExactly128Samples) {
  G726Decoder coder;
  const auto block = BlockOf(3);
  std::array<int16_t, 128> out{};
  EXPECT_EQ(coder.DecodeBuffer(block.data(), 48, out.data(), 128), 128);
}

TEST(G726Decoder, CountsEightSamplesPerThreeBytes) {
  // Each pair is a byte count and its sample count, which is floor(8n / 3). For example, 2 bytes
  // give 16 / 3 = 5 samples and 47 bytes give 376 / 3 = 125.
  const std::vector<std::pair<int, int>> cases = {{0, 0}, {1, 2}, {2, 5}, {3, 8}, {47, 125}, {48, 128}};
  std::array<uint8_t, 48> block{};
  std::array<int16_t, 128> out{};
  for (auto [n, count] : cases) {
    G726Decoder coder;
    // A null output with capacity 0 still returns the count, so a caller can size its buffer
    // before decoding.
    EXPECT_EQ(coder.DecodeBuffer(block.data(), n, nullptr, 0), count) << n;
    EXPECT_EQ(coder.DecodeBuffer(block.data(), n, out.data(), 128), count) << n;
  }
}

TEST(G726Decoder, RefusesTooSmallCapacityAndBadArguments) {
  G726Decoder coder;
  const auto block = BlockOf(3);
  std::array<int16_t, 128> out;
  out.fill(0x5A5A);
  const G726State before = coder.State();
  // A capacity of 127 is one below the 128 samples the block yields. The three failing calls must
  // leave the 0x5A5A fill and the state exactly as they were.
  EXPECT_EQ(coder.DecodeBuffer(block.data(), 48, out.data(), 127), -1);
  EXPECT_EQ(coder.DecodeBuffer(block.data(), -3, out.data(), 128), -1);
  EXPECT_EQ(coder.DecodeBuffer(nullptr, 48, out.data(), 128), -1);
  EXPECT_TRUE(SameState(before, coder.State()));
  for (int16_t s : out) ASSERT_EQ(s, 0x5A5A);
}

TEST(G726Decoder, NullOutputOnlyCountsAndLeavesTheStateAlone) {
  G726Decoder coder;
  const auto block = BlockOf(3);
  std::array<int16_t, 128> warmUp{};
  ASSERT_EQ(coder.DecodeBuffer(block.data(), 48, warmUp.data(), 128), 128);
  const G726State before = coder.State();
  // With a null output the call returns the count, but the state checked below must match the
  // state taken after the warm-up.
  EXPECT_EQ(coder.DecodeBuffer(block.data(), 48, nullptr, 128), 128);
  EXPECT_TRUE(SameState(before, coder.State()));
}

TEST(G726Decoder, SilentCodesDecodeToZeros) {
  // From a fresh decoder, blocks of code 0 and of code 7 must give only zeros. The output is
  // prefilled with 1 so that any sample left unwritten shows up.
  for (uint8_t code : {0, 7}) {
    G726Decoder coder;
    const auto block = BlockOf(code);
    std::array<int16_t, 128> out;
    out.fill(1);
    ASSERT_EQ(coder.DecodeBuffer(block.data(), 48, out.data(), 128), 128);
    for (int16_t s : out) ASSERT_EQ(s, 0) << "code " << int{code};
  }
}

TEST(G726Decoder, FirstSampleOfLargestCodesIsPlusOrMinus60) {
  // Codes 3 and 4 decode to mirrored first samples of +60 and -60 from a fresh state.
  for (auto [code, sample] : {std::pair<uint8_t, int16_t>{3, 60}, {4, -60}}) {
    G726Decoder coder;
    const auto block = BlockOf(code);
    std::array<int16_t, 128> out{};
    ASSERT_EQ(coder.DecodeBuffer(block.data(), 48, out.data(), 128), 128);
    EXPECT_EQ(out[0], sample) << "code " << int{code};
  }
}

TEST(G726Decoder, StateCarriesOverFromCallToCall) {
  G726Decoder coder;
  G726Encoder encoder;
  const std::vector<int16_t> tone = codec_test::Tone(128, 440, 8000, 8000);
  std::array<uint8_t, 48> block{};
  encoder.EncodeBlock(std::span<const int16_t, 128>(tone.data(), 128), block);
  std::array<int16_t, 128> first{};
  std::array<int16_t, 128> second{};
  ASSERT_EQ(coder.DecodeBuffer(block.data(), 48, first.data(), 128), 128);
  ASSERT_EQ(coder.DecodeBuffer(block.data(), 48, second.data(), 128), 128);
  // The same bytes decode differently the second time, because the first call left the adaptive
  // state changed.
  EXPECT_NE(first, second);
}

// Input longer than one block is decoded in blocks, exactly as if it were passed block by block.
TEST(G726Decoder, LongInputMatchesBlockByBlockDecoding) {
  G726Encoder encoder;
  const std::vector<int16_t> noise = codec_test::Noise(128 * 3, 6000, 7);
  std::vector<uint8_t> bytes(48 * 3);
  for (int k = 0; k < 3; ++k)
    encoder.EncodeBlock(std::span<const int16_t, 128>(noise.data() + 128 * k, 128),
                        std::span<uint8_t, 48>(bytes.data() + 48 * k, 48));
  // The 20 trailing bytes hold 160 / 3 = 53 whole codes.
  const int n = 48 * 2 + 20;  // two blocks and a partial one
  // 2 * 128 + 53 = 309 samples.
  const int count = 2 * 128 + 53;

  G726Decoder whole;
  // One extra slot filled with 0x7777 shows whether anything is written past count.
  std::vector<int16_t> wholeOut(count + 1, 0x7777);
  ASSERT_EQ(whole.DecodeBuffer(bytes.data(), n, wholeOut.data(), count), count);
  EXPECT_EQ(wholeOut[count], 0x7777);

  G726Decoder pieces;
  std::vector<int16_t> piecesOut(count);
  ASSERT_EQ(pieces.DecodeBuffer(bytes.data(), 48, piecesOut.data(), 128), 128);
  ASSERT_EQ(pieces.DecodeBuffer(bytes.data() + 48, 48, piecesOut.data() + 128, 128), 128);
  // The partial third piece gives the same 53 samples it gives inside the long call.
  ASSERT_EQ(pieces.DecodeBuffer(bytes.data() + 96, 20, piecesOut.data() + 256, 53), 53);
  wholeOut.resize(count);
  EXPECT_EQ(wholeOut, piecesOut);
}

TEST(G726Encoder, RoundTripFollowsTheTone) {
  G726Encoder encoder;
  G726Decoder decoder;
  const std::vector<int16_t> tone = codec_test::Tone(128 * 40, 440, 8000, 8000);
  std::vector<int16_t> decoded(tone.size());
  for (size_t k = 0; k < tone.size() / 128; ++k) {
    std::array<uint8_t, 48> block{};
    encoder.EncodeBlock(std::span<const int16_t, 128>(tone.data() + 128 * k, 128), block);
    ASSERT_EQ(decoder.DecodeBuffer(block.data(), 48, decoded.data() + 128 * k, 128), 128);
  }
  // Encoder and decoder states move in step.
  EXPECT_TRUE(SameState(encoder.State(), decoder.State()));
  // Skip the first blocks while the step size adapts.
  const std::vector<int16_t> tail(tone.begin() + 1024, tone.end());
  const std::vector<int16_t> decodedTail(decoded.begin() + 1024, decoded.end());
  // The first 1024 samples, eight blocks, are excluded from the signal-to-noise check.
  EXPECT_GT(codec_test::SnrDb(tail, decodedTail), 10.0);
}

}  // namespace

}  // namespace orvanto::codec
