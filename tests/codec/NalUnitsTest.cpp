// NAL units of Annex-B streams: both start code lengths, zero bytes between units, and the parameter
// sets an access unit carries.

#include <gtest/gtest.h>

#include <vector>

#include "codec/NalUnits.h"

namespace orvanto::codec {
namespace {

using Bytes = std::vector<uint8_t>;

TEST(NalUnitsTest, UnitsLieBetweenStartCodesWithoutTheZerosBeforeTheNext) {
  // junk, 4-byte code, SPS, 3-byte code, PPS with two trailing zeros, 4-byte code, IDR slice.
  const Bytes stream{0xAA, 0, 0, 0, 1, 0x67, 1, 2, 0, 0, 1, 0x68, 3, 0, 0, 0, 0, 1, 0x65, 4, 5};
  const std::vector<NalUnit> units = FindNalUnits(stream);
  ASSERT_EQ(units.size(), 3u);
  const struct {
    size_t start, header, end;
    int type;
  } expected[] = {{1, 5, 8, 7}, {8, 11, 13, 8}, {14, 18, 21, 5}};
  for (size_t i = 0; i < units.size(); ++i) {
    EXPECT_EQ(units[i].start, expected[i].start) << i;
    EXPECT_EQ(units[i].header, expected[i].header) << i;
    EXPECT_EQ(units[i].end, expected[i].end) << i;
    EXPECT_EQ(units[i].Type(stream), expected[i].type) << i;
  }
  EXPECT_TRUE(FindNalUnits(Bytes{1, 2, 3}).empty());
  // A start code at the very end has no header byte.
  const Bytes cut{0, 0, 1};
  ASSERT_EQ(FindNalUnits(cut).size(), 1u);
  EXPECT_EQ(FindNalUnits(cut)[0].Type(cut), -1);
}

TEST(NalUnitsTest, ParameterSetsNeedBothAndComeWithFourByteCodes) {
  const Bytes both{0, 0, 1, 0x68, 9, 0, 0, 1, 0x67, 7, 7, 0, 0, 1, 0x67, 8, 0, 0, 1, 0x65, 1};
  EXPECT_EQ(ParameterSetsOf(both), (Bytes{0, 0, 0, 1, 0x67, 7, 7, 0, 0, 0, 1, 0x68, 9}));
  EXPECT_TRUE(ParameterSetsOf(Bytes{0, 0, 1, 0x67, 7, 0, 0, 1, 0x65, 1}).empty());
  EXPECT_TRUE(ParameterSetsOf(Bytes{0, 0, 1, 0x41, 7}).empty());
}

}  // namespace
}  // namespace orvanto::codec
