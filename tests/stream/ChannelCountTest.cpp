// The one channel-count rule every source, the disk dialog and the exports share.

#include "stream/ChannelCount.h"

#include <gtest/gtest.h>

#include <vector>

namespace orvanto::stream {

namespace {

TEST(ChannelCountTest, MaskAndStatedCount) {
  const struct {
    uint16_t mask;
    int atLeast;
    int channels;
  } cases[] = {
      {0x0000, 0, 4},  {0x0001, 0, 4},   {0x000F, 0, 4},  {0x0010, 0, 8},   {0x0040, 0, 8},
      {0x0080, 0, 8},  {0x00FF, 0, 8},   {0x0100, 0, 16}, {0x7F00, 0, 16},  {0x7FFF, 0, 16},
      {0x8000, 0, 16}, {0xFFFF, 0, 16},  {0x0001, 4, 4},  {0x0001, 8, 8},   {0x0001, 16, 16},
      {0x0001, 5, 8},  {0x0001, 12, 16}, {0x0100, 8, 16}, {0x0010, 16, 16}, {0x0003, -1, 4},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ChannelCountOf(c.mask, c.atLeast), c.channels) << std::hex << c.mask << std::dec << " " << c.atLeast;
  }
}

TEST(ChannelCountTest, OnlyARecorderSizeIsAStatedCount) {
  for (int stated : {4, 8, 16}) EXPECT_EQ(StatedChannelCount(stated), stated);
  for (int other : {0, 1, 7, 9, 12, 15, 17, 32, 255}) EXPECT_FALSE(StatedChannelCount(other)) << other;
}

// A disk counts every used group: a channel that starts in a later group still counts.
TEST(ChannelCountTest, EveryGroupCounts) {
  struct Group {
    uint16_t ch;
  };
  EXPECT_EQ(ChannelCountOfGroups(std::vector<Group>{}), 4);
  EXPECT_EQ(ChannelCountOfGroups(std::vector<Group>{{0x000F}, {0x0010}}), 8);
  EXPECT_EQ(ChannelCountOfGroups(std::vector<Group>{{0x0001}, {0x4000}, {0x0003}}), 16);
  EXPECT_EQ(ChannelCountOfGroups(std::vector<Group>{{0x0001}}, 8), 8);
}

}  // namespace

}  // namespace orvanto::stream
