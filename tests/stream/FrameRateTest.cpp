/*
 * Checks FramesPerSecond for each listed rate code. The unlisted codes tried here, 6, 19, 26 and
 * 255, all give 30.
 */
#include "stream/FrameRate.h"

#include <gtest/gtest.h>

#include <utility>

namespace orvanto::stream {

namespace {

TEST(FrameRateTest, FramesPerSecondOfEveryRateCode) {
  const std::pair<uint8_t, double> table[] = {{0, 30},     {1, 15},      {2, 7.5},   {3, 4.23},  {4, 2},
                                              {5, 1.03},   {20, 25},     {21, 12.5}, {22, 6.25}, {23, 3.125},
                                              {24, 2.083}, {25, 1},      {6, 30},    {19, 30},   {26, 30},
                                              {255, 30}};
  for (const auto& [code, fps] : table) {
    // EXPECT_DOUBLE_EQ allows only a few units of rounding, so values like 4.23 and 2.083 must be
    // returned exactly as written.
    EXPECT_DOUBLE_EQ(FramesPerSecond(code), fps) << int(code);
  }
}

}  // namespace

}  // namespace orvanto::stream
