// Cross-checks of the G.726 24 kbit/s coder against spandsp's reference-arithmetic implementation.

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <vector>

#include "codec/CodecSignals.h"
#include "codec/G726Decoder.h"
#include "codec/G726Encoder.h"

// Last: spandsp's header redefines some <cmath> names as macros.
#include <spandsp/telephony.h>
#include <spandsp/g726.h>

namespace orvanto::codec {

namespace {

// Lets unique_ptr release spandsp state through g726_free.
struct SpandspFree {
  void operator()(g726_state_t* state) const { g726_free(state); }
};
using SpandspG726 = std::unique_ptr<g726_state_t, SpandspFree>;

// Passing nullptr lets g726_init allocate the state. The coder runs at 24000 bit/s on linear
// samples, with the bit packing chosen by the caller.
SpandspG726 MakeSpandsp(int packing) {
  return SpandspG726(g726_init(nullptr, 24000, G726_ENCODING_LINEAR, packing));
}

std::vector<uint8_t> EncodeBlocks(const std::vector<int16_t>& samples) {
  G726Encoder encoder;
  // Only whole 128-sample blocks are encoded, and any trailing samples are dropped.
  std::vector<uint8_t> bytes(samples.size() / 128 * 48);
  for (size_t k = 0; k < samples.size() / 128; ++k)
    encoder.EncodeBlock(std::span<const int16_t, 128>(samples.data() + 128 * k, 128),
                        std::span<uint8_t, 48>(bytes.data() + 48 * k, 48));
  return bytes;
}

std::vector<int16_t> DecodeOurs(const std::vector<uint8_t>& bytes) {
  G726Decoder coder;
  // Trailing bytes short of a 48-byte block are never decoded.
  std::vector<int16_t> out(bytes.size() / 48 * 128);
  for (size_t k = 0; k < bytes.size() / 48; ++k)
    EXPECT_EQ(coder.DecodeBuffer(bytes.data() + 48 * k, 48, out.data() + 128 * k, 128), 128);
  return out;
}

std::vector<int16_t> DecodeSpandsp(const std::vector<uint8_t>& bytes, int packing) {
  SpandspG726 state = MakeSpandsp(packing);
  // 8 / 3 samples per byte, plus 8 spare slots as margin for what g726_decode may write.
  std::vector<int16_t> out(bytes.size() * 8 / 3 + 8);
  const int count = g726_decode(state.get(), out.data(), bytes.data(), static_cast<int>(bytes.size()));
  // Trims the output to the count g726_decode returned, treating a negative count as no samples.
  out.resize(static_cast<size_t>(std::max(count, 0)));
  return out;
}

// Where the reconstructed value leaves the 16-bit range, the reference wraps it round (a full-scale
// click) while we saturate; everywhere else the samples must be equal.
::testing::AssertionResult SameOrSaturatedWhereWrapped(const std::vector<int16_t>& ours,
                                                       const std::vector<int16_t>& reference) {
  if (ours.size() != reference.size())
    return ::testing::AssertionFailure() << ours.size() << " samples against " << reference.size();
  int saturated = 0;
  for (size_t i = 0; i < ours.size(); ++i) {
    if (ours[i] == reference[i]) continue;
    // A difference is accepted only when we hit a 16-bit bound while the reference has the
    // opposite sign.
    const bool wrapped = (ours[i] == INT16_MAX && reference[i] < 0) || (ours[i] == INT16_MIN && reference[i] >= 0);
    if (!wrapped)
      return ::testing::AssertionFailure() << "sample " << i << ": " << ours[i] << " against " << reference[i];
    ++saturated;
  }
  // The success message reports how many samples were saturated.
  return ::testing::AssertionSuccess() << saturated << " saturated samples";
}

struct Signal {
  const char* name;
  std::vector<int16_t> samples;
};

// Overshoots past 16 bits in the decoder.
std::vector<int16_t> LoudTone() { return codec_test::Tone(128 * 60, 1900, 8000, 32000); }

std::vector<Signal> Signals() {
  return {{"tone", codec_test::Tone(128 * 60, 440, 8000, 10000)},
          {"noise", codec_test::Noise(128 * 60, 12000, 11)},
          {"silence", std::vector<int16_t>(128 * 10, 0)}};
}

// Codes packed first-in-the-least-significant-bits are spandsp's "right" packing.
TEST(G726Reference, DecoderMatchesSpandspSampleForSample) {
  // Every signal is encoded by our encoder, then decoded by both decoders for comparison.
  for (const Signal& signal : Signals()) {
    const std::vector<uint8_t> bytes = EncodeBlocks(signal.samples);
    EXPECT_EQ(DecodeOurs(bytes), DecodeSpandsp(bytes, G726_PACKING_RIGHT)) << signal.name;
  }
}

TEST(G726Reference, LoudToneSaturatesWhereSpandspWraps) {
  const std::vector<uint8_t> bytes = EncodeBlocks(LoudTone());
  const std::vector<int16_t> ours = DecodeOurs(bytes);
  const std::vector<int16_t> reference = DecodeSpandsp(bytes, G726_PACKING_RIGHT);
  // Without this check the loud tone might never overshoot, and the saturation check would pass
  // without testing anything.
  EXPECT_NE(ours, reference);  // the overshoot happens
  EXPECT_TRUE(SameOrSaturatedWhereWrapped(ours, reference));
}

TEST(G726Reference, LeftPackingIsNotOurs) {
  const std::vector<uint8_t> bytes = EncodeBlocks(codec_test::Tone(128 * 8, 440, 8000, 10000));
  // Left packing reads the codes in the other bit order, so the decoded samples must differ.
  EXPECT_NE(DecodeOurs(bytes), DecodeSpandsp(bytes, G726_PACKING_LEFT));
}

TEST(G726Reference, EncoderMatchesSpandspByteForByte) {
  std::vector<Signal> signals = Signals();
  signals.push_back({"loud tone", LoudTone()});
  for (const Signal& signal : signals) {
    SpandspG726 state = MakeSpandsp(G726_PACKING_RIGHT);
    // 3 bytes per 8 samples: 7680 samples give 2880 reference bytes.
    std::vector<uint8_t> reference(signal.samples.size() * 3 / 8);
    const int bytes = g726_encode(state.get(), reference.data(), signal.samples.data(),
                                  static_cast<int>(signal.samples.size()));
    ASSERT_EQ(bytes, static_cast<int>(reference.size())) << signal.name;
    // Our block encoder must produce the same bytes as g726_encode.
    EXPECT_EQ(EncodeBlocks(signal.samples), reference) << signal.name;
  }
}

TEST(G726Reference, SpandspDecodesOurToneCloseToTheOriginal) {
  const std::vector<int16_t> tone = codec_test::Tone(128 * 60, 440, 8000, 10000);
  const std::vector<int16_t> decoded = DecodeSpandsp(EncodeBlocks(tone), G726_PACKING_RIGHT);
  ASSERT_EQ(decoded.size(), tone.size());
  const size_t settle = 1024;  // the step size adapts during the first samples
  EXPECT_GT(codec_test::SnrDb({tone.begin() + settle, tone.end()}, {decoded.begin() + settle, decoded.end()}), 10.0);
}

// Arbitrary bytes, as a damaged file would give: the same samples, saturated where the reference wraps.
TEST(G726Reference, DecoderMatchesSpandspOnArbitraryBytes) {
  const std::vector<int16_t> noise = codec_test::Noise(48 * 400, 255, 5);
  // Each noise value is converted to uint8_t modulo 256, giving 400 blocks of arbitrary bytes.
  const std::vector<uint8_t> bytes(noise.begin(), noise.end());
  EXPECT_TRUE(SameOrSaturatedWhereWrapped(DecodeOurs(bytes), DecodeSpandsp(bytes, G726_PACKING_RIGHT)));
}

}  // namespace

}  // namespace orvanto::codec
