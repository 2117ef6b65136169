/*
 * Checks BitWriter's bit-level output: Exp-Golomb codes, the widest unsigned code, RBSP trailing
 * bits, and AppendNalUnit's start code with emulation-prevention bytes. BitString turns the
 * written bytes into a string of '0' and '1', most significant bit first, so expectations can be
 * written as bit patterns.
 */
#include "sample/BitWriter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orvanto::sample {

namespace {

std::string BitString(const sample::BitWriter& writer) {
  std::string bits;
  for (uint8_t byte : writer.Bytes()) {
    for (int i = 7; i >= 0; --i) bits += ((byte >> i) & 1) ? '1' : '0';
  }
  return bits;
}

TEST(BitWriterTest, ExpGolombCodes) {
  struct Case {
    bool isSigned;
    int32_t value;
    const char* bits;
  };
  const Case cases[] = {
      {false, 0, "1"},       {false, 1, "010"},     {false, 5, "00110"},   {false, 25, "000011010"},
      {false, 30, "000011111"}, {true, 0, "1"},     {true, 1, "010"},      {true, -1, "011"},
      {true, 2, "00100"},
  };
  for (const Case& c : cases) {
    sample::BitWriter writer;
    // Signed values are mapped before coding: +1 becomes code 1 ("010"), -1 becomes code 2
    // ("011"), +2 becomes code 3 ("00100").
    c.isSigned ? writer.PutSe(c.value) : writer.PutUe(uint32_t(c.value));
    const std::string expected = c.bits;
    writer.AlignWithZeros();
    EXPECT_EQ(BitString(writer).substr(0, expected.size()), expected) << c.value;
    // Alignment may add only zeros, so no '1' may follow the expected prefix.
    EXPECT_EQ(BitString(writer).find('1', expected.size()), std::string::npos) << c.value;
  }
}

TEST(BitWriterTest, LargestUeFitsIn65Bits) {
  sample::BitWriter writer;
  writer.PutUe(0xFFFFFFFFu);  // 32 zeros, then the 33-bit codeword 1 followed by 32 zeros
  writer.PutBits(7, 0x7F);
  const std::string bits = BitString(writer);
  // The 65-bit code plus 7 one bits makes 72 bits, exactly nine bytes with no padding.
  ASSERT_EQ(bits.size(), 72u);
  EXPECT_EQ(bits.substr(0, 33), std::string(32, '0') + "1");
  EXPECT_EQ(bits.substr(33, 32), std::string(32, '0'));
  EXPECT_EQ(bits.substr(65), "1111111");
}

TEST(BitWriterTest, TrailingBitsFillTheByte) {
  sample::BitWriter writer;
  writer.PutBits(3, 0b101);
  writer.PutTrailingBits();
  EXPECT_EQ(writer.Bytes(), std::vector<uint8_t>{0b10110000});
  writer.PutTrailingBits();  // aligned: a whole byte 0x80
  EXPECT_EQ(writer.Bytes(), (std::vector<uint8_t>{0b10110000, 0x80}));
}

TEST(BitWriterTest, EmulationPreventionBreaksEveryStartCodePrefix) {
  struct Case {
    std::vector<uint8_t> rbsp;
    std::vector<uint8_t> payload;
  };
  // A 03 byte is expected after each pair of zero bytes that is followed by a byte from 0 to 3, so
  // 00 00 00 becomes 00 00 03 00; 00 00 04 and 00 00 80 are left unchanged.
  const Case cases[] = {
      {{0, 0, 0, 0x80}, {0, 0, 3, 0, 0x80}},
      {{0, 0, 1}, {0, 0, 3, 1}},
      {{0, 0, 2, 0, 0, 3}, {0, 0, 3, 2, 0, 0, 3, 3}},
      {{0, 0, 4, 0, 0x80}, {0, 0, 4, 0, 0x80}},
      {{0, 0, 0, 0, 0, 0x80}, {0, 0, 3, 0, 0, 3, 0, 0x80}},
      {{1, 0, 0, 0x80}, {1, 0, 0, 0x80}},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> out;
    sample::AppendNalUnit(out, 0x65, c.rbsp);
    // Output starts with a four-byte start code and the header byte unchanged.
    std::vector<uint8_t> expected = {0, 0, 0, 1, 0x65};
    expected.insert(expected.end(), c.payload.begin(), c.payload.end());
    EXPECT_EQ(out, expected);
  }
}

}  // namespace

}  // namespace orvanto::sample
