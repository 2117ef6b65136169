/*
 * Checks the H.264 parameter-set writer and its bit stream. MakeHeaders fills a caller's buffer of
 * H264BitStream::kBufferBytes with start-code-prefixed parameter sets for a picture size, or
 * refuses and leaves the buffer untouched. Lower-level tests drive the stream, through
 * ParameterSets::BitStream or directly, to check Exp-Golomb codes, word-boundary splits and the
 * buffer limit.
 */
#include "codec/ParameterSets.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace orvanto::codec {

namespace {

// Uses a fresh manager for each call; a refused size sets length to 0, so the slice is then empty
// while EXPECT_TRUE records the failure.
std::vector<uint8_t> Headers(int width, int height) {
  ParameterSets manager;
  std::array<uint8_t, H264BitStream::kBufferBytes> out{};
  int length = -1;
  EXPECT_TRUE(manager.MakeHeaders(width, height, out.data(), length));
  return {out.begin(), out.begin() + length};
}

struct HeaderCase {
  int width;
  int height;
  std::vector<uint8_t> bytes;
};

// All four cases end in the same picture parameter set, and only the bytes after the common prefix
// change with size; the two 240-line cases come out one byte shorter.
TEST(ParameterSets, WritesTheParameterSetsOfEachPictureSize) {
  const std::vector<HeaderCase> cases = {
      {704, 480, {0x00, 0x00, 0x00, 0x01, 0x67, 0x42, 0x00, 0x1E, 0x9A, 0x74, 0x05, 0x81, 0xEC, 0x80, 0x00, 0x00,
                  0x00, 0x01, 0x68, 0xCE, 0x32, 0x28}},
      {352, 240, {0x00, 0x00, 0x00, 0x01, 0x67, 0x42, 0x00, 0x1E, 0x9A, 0x74, 0x0B, 0x0F, 0xC8, 0x00, 0x00, 0x00,
                  0x01, 0x68, 0xCE, 0x32, 0x28}},
      {704, 576, {0x00, 0x00, 0x00, 0x01, 0x67, 0x42, 0x00, 0x1E, 0x9A, 0x74, 0x05, 0x80, 0x93, 0x20, 0x00, 0x00,
                  0x00, 0x01, 0x68, 0xCE, 0x32, 0x28}},
      {704, 240, {0x00, 0x00, 0x00, 0x01, 0x67, 0x42, 0x00, 0x1E, 0x9A, 0x74, 0x05, 0x83, 0xF2, 0x00, 0x00, 0x00,
                  0x01, 0x68, 0xCE, 0x32, 0x28}},
  };
  for (const HeaderCase& c : cases) {
    EXPECT_EQ(Headers(c.width, c.height), c.bytes) << c.width << "x" << c.height;
  }
}

// A second call on the same manager writes the same 22 bytes rather than appending to the first,
// so MakeHeaders starts its stream afresh each time.
TEST(ParameterSets, RepeatedCallsGiveIdenticalBytes) {
  ParameterSets manager;
  std::array<uint8_t, H264BitStream::kBufferBytes> first{};
  std::array<uint8_t, H264BitStream::kBufferBytes> second{};
  int firstLength = 0;
  int secondLength = 0;
  ASSERT_TRUE(manager.MakeHeaders(704, 480, first.data(), firstLength));
  ASSERT_TRUE(manager.MakeHeaders(704, 480, second.data(), secondLength));
  EXPECT_EQ(firstLength, 22);
  EXPECT_EQ(firstLength, secondLength);
  EXPECT_EQ(first, second);
}

TEST(ParameterSets, RefusesSizesThatAreNotPositiveMultiplesOf16) {
  // 700 and 481 are not multiples of 16, and kMaxDimension + 16 is a multiple above the limit;
  // INT32_MIN is also a multiple of 16, so only a sign check can refuse it.
  const std::vector<std::pair<int, int>> sizes = {
      {0, 0}, {704, 0}, {0, 480}, {-16, 480}, {704, -32}, {700, 480}, {704, 481},
      {ParameterSets::kMaxDimension + 16, 480}, {INT32_MIN, INT32_MIN}};
  ParameterSets manager;
  for (auto [width, height] : sizes) {
    std::array<uint8_t, H264BitStream::kBufferBytes> out{};
    int length = -1;
    EXPECT_FALSE(manager.MakeHeaders(width, height, out.data(), length)) << width << "x" << height;
    // A refusal must still set length to 0 and leave the buffer all zeros.
    EXPECT_EQ(length, 0);
    EXPECT_EQ(out, (std::array<uint8_t, H264BitStream::kBufferBytes>{}));
  }
}

TEST(ParameterSets, LargestSizeFitsTheBuffer) {
  const int max = ParameterSets::kMaxDimension;
  // The largest size needs longer codes than the 22-byte headers hold, but must still fit the
  // buffer.
  const std::vector<uint8_t> bytes = Headers(max, max);
  ASSERT_GT(bytes.size(), 22u);
  EXPECT_LE(bytes.size(), static_cast<size_t>(H264BitStream::kBufferBytes));
  // pic_width_in_mbs_minus1 = 65534 is the 31-bit code 15 zeros, then 65535 in 16 bits.
  const std::vector<uint8_t> prefix = {0x00, 0x00, 0x00, 0x01, 0x67, 0x42, 0x00, 0x1E, 0x9A, 0x74};
  EXPECT_TRUE(std::equal(prefix.begin(), prefix.end(), bytes.begin()));
}

// The bits written so far, as a string of '0' and '1'.
std::string Bits(ParameterSets& manager) {
  // Pads to a byte boundary so CopyOut includes the last partial byte, then reads back only the
  // count bits actually written, most significant bit first. With 5 bits written, (8 - 5) % 8 = 3
  // padding bits are added; with 8 bits, none.
  H264BitStream& stream = manager.BitStream();
  const int count = stream.BitCount();
  stream.Advance((8 - count % 8) % 8);
  std::array<uint8_t, H264BitStream::kBufferBytes> out{};
  int length = 0;
  stream.CopyOut(out.data(), length);
  std::string bits;
  for (int i = 0; i < count; ++i) bits += (out[i / 8] >> (7 - i % 8)) & 1 ? '1' : '0';
  return bits;
}

TEST(ParameterSets, WritesExpGolombCodes) {
  struct Case {
    bool isSigned;
    int value;
    const char* bits;
  };
  // Unsigned v is v + 1 in binary, led by as many zeros as that number has bits minus one (5: 110
  // -> 00110). Signed k maps to 2k - 1 when positive and -2k otherwise, then takes the same code
  // (-2: 4 -> 00101).
  const Case cases[] = {
      {false, 0, "1"},      {false, 1, "010"},  {false, 5, "00110"}, {false, 6, "00111"},
      {false, 7, "0001000"}, {true, 0, "1"},     {true, 1, "010"},    {true, -1, "011"},
      {true, 2, "00100"},   {true, -2, "00101"},
  };
  for (const Case& c : cases) {
    ParameterSets manager;
    // Reset first so Bits sees only this one code.
    manager.BitStream().Reset();
    if (c.isSigned)
      manager.WriteSe(c.value);
    else
      manager.WriteUe(static_cast<uint32_t>(c.value));
    EXPECT_EQ(Bits(manager), c.bits) << (c.isSigned ? "se " : "ue ") << c.value;
  }
}

TEST(H264BitStream, ValueSpanningTwoWordsIsSplitAtTheWordBoundary) {
  H264BitStream stream;
  stream.PutBits(20, 0xABCDE);
  stream.PutBits(24, 0x123456);  // 12 bits finish the first word, 12 start the second
  std::array<uint8_t, H264BitStream::kBufferBytes> out{};
  int length = 0;
  stream.CopyOut(out.data(), length);
  ASSERT_EQ(length, 5);  // 44 bits: five whole bytes
  // The last 4 bits (the final 6 of 0x123456) make no whole byte, so CopyOut leaves them out and
  // out[5] stays zero.
  EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + 6),
            (std::vector<uint8_t>{0xAB, 0xCD, 0xE1, 0x23, 0x45, 0x00}));
}

TEST(H264BitStream, NeverWritesPastItsBuffer) {
  H264BitStream stream;
  // Forty 32-bit words of ones are more than the buffer holds, so the writes beyond it must be
  // dropped.
  for (int i = 0; i < 40; ++i) stream.PutBits(32, 0xFFFFFFFFu);
  stream.PutTrailingBits();
  // Eight spare bytes would catch any copy past kBufferBytes.
  std::array<uint8_t, H264BitStream::kBufferBytes + 8> out{};
  int length = 0;
  stream.CopyOut(out.data(), length);
  EXPECT_EQ(length, H264BitStream::kBufferBytes);
  EXPECT_EQ(out[H264BitStream::kBufferBytes - 1], 0xFF);
  EXPECT_EQ(out[H264BitStream::kBufferBytes], 0x00);
}

}  // namespace

}  // namespace orvanto::codec
