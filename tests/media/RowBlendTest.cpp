#include "media/RowBlend.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace orvanto::media {
namespace {

// Lengths below, at and past the vector width, with tails of every size, and the extremes of a byte
// where a wider sum would overflow.
TEST(RowBlendTest, BothRowsHoldTheRoundedAverageOfEveryByte) {
  std::mt19937 random(7);
  for (const size_t bytes : {size_t{0}, size_t{1}, size_t{15}, size_t{16}, size_t{17}, size_t{31}, size_t{33},
                             size_t{2112}}) {
    SCOPED_TRACE(bytes);
    std::vector<uint8_t> upper(bytes), lower(bytes);
    for (size_t i = 0; i < bytes; ++i) {
      upper[i] = i % 5 == 0 ? 255 : static_cast<uint8_t>(random());
      lower[i] = i % 5 == 0 ? 254 : static_cast<uint8_t>(random());
    }
    std::vector<uint8_t> expected(bytes);
    for (size_t i = 0; i < bytes; ++i) expected[i] = static_cast<uint8_t>((upper[i] + lower[i] + 1) / 2);
    BlendRowPair(upper.data(), lower.data(), bytes);
    EXPECT_EQ(upper, expected);
    EXPECT_EQ(lower, expected);
  }
}

}  // namespace
}  // namespace orvanto::media
