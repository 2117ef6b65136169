/*
 * Checks three FrameHeader rules. Resolution codes map to fixed sizes and unknown codes give 0 by
 * 0, comparisons look only at whole milliseconds of the time, and copies keep every field while
 * zeroing the reserved bytes.
 */
#include <gtest/gtest.h>

#include "stream/FrameHeader.h"

namespace orvanto::stream {

namespace {

TEST(FrameHeader, ResolutionCodes) {
  struct Case {
    uint8_t res;
    int width, height;
  };
  for (const Case& c : {Case{0, 704, 480}, Case{1, 704, 240}, Case{2, 352, 240}, Case{10, 704, 576},
                        Case{11, 704, 288}, Case{12, 352, 288}, Case{3, 0, 0}, Case{255, 0, 0}}) {
    FrameHeader hdr;
    hdr.res = c.res;
    // Starting from -1 shows that resolution writes both values even for an unknown code.
    int width = -1, height = -1;
    hdr.resolution(width, height);
    EXPECT_EQ(width, c.width) << int{c.res};
    EXPECT_EQ(height, c.height) << int{c.res};
  }
}

TEST(FrameHeader, OrderingHasMillisecondResolution) {
  const auto at = [](int32_t seconds, int32_t microseconds) {
    FrameHeader hdr;
    hdr.timeSec = seconds;
    hdr.timeUsec = microseconds;
    return hdr;
  };
  // 100 µs and 500 µs both fall in millisecond 0 of second 50, so neither is less. 900 µs and 1300
  // µs fall in milliseconds 0 and 1, so that pair is ordered.
  EXPECT_FALSE(at(50, 100) < at(50, 500));
  EXPECT_FALSE(at(50, 500) < at(50, 100));
  EXPECT_TRUE(at(50, 900) < at(50, 1300));
  EXPECT_FALSE(at(50, 1300) < at(50, 900));
  // Seconds times 1000 would overflow 32 bits here.
  EXPECT_TRUE(at(2'000'000'000, 0) < at(2'000'000'001, 0));
  EXPECT_TRUE(at(-1, 0) < at(0, 0));
}

TEST(FrameHeader, CopiesCarryTheFieldsButNotTheReservedBytes) {
  FrameHeader hdr;
  hdr.ch = 7;
  hdr.type = kFrameP;
  hdr.size = 1234;
  hdr.timeSec = 99;
  hdr.ts = -5;
  hdr.codec = 5;
  hdr.reserved[0] = 0xAA;
  hdr.reserved[1] = 0xBB;

  const FrameHeader copy(hdr);
  FrameHeader assigned;
  // The target starts with a non-zero reserved byte, so the test shows that assignment clears it
  // rather than keeping it.
  assigned.reserved[0] = 0xCC;
  assigned = hdr;
  const FrameHeader fromStored(hdr.toStored());
  for (const FrameHeader* c : std::initializer_list<const FrameHeader*>{&copy, &assigned, &fromStored}) {
    EXPECT_EQ(c->ch, 7);
    EXPECT_EQ(c->type, kFrameP);
    EXPECT_EQ(c->size, 1234u);
    EXPECT_EQ(c->timeSec, 99);
    EXPECT_EQ(c->ts, -5);
    EXPECT_EQ(c->codec, 5);
    EXPECT_EQ(c->reserved[0], 0);
    EXPECT_EQ(c->reserved[1], 0);
  }
}

}  // namespace

}  // namespace orvanto::stream
