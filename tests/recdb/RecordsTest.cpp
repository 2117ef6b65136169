/*
 * Checks the on-disk record structures without a database: the byte positions that DBMasterIdx
 * derives from the group count, the nibbles of a block header, the days a group header covers, and
 * how data index blocks are built from GOP headers. The index tests show that one entry is kept
 * per channel and minute, how end entries differ between versions, how the header sums up its
 * GOPs, and where the fixed-size index buffer refuses more entries. Data block tests check how GOP
 * header lists stop on a bad header or at the block end, and the summary tests check that month
 * and day cells start empty. Tests that depend on calendar minutes set the zone to UTC first with
 * ScopedTimeZone.
 */
#include <gtest/gtest.h>

#include "foundation/Diagnostics.h"
#include "recdb/DBDataIdxBlk.h"
#include "recdb/Summaries.h"
#include "support/RecdbTestSupport.h"

namespace orvanto::recdb {

namespace {

using recdb::V3;
using recdb::V4;

// With 10 groups the layout is a 512-byte master index, one 512-byte header per group, one
// 458752-byte index block per group, then 128 MiB groups of 4 MiB blocks.
TEST(Positions, Version4WithTenGroups) {
  recdb::v4::DBMasterIdx mi;
  mi.totalBlkGrpCount = 10;
  // 512 + 3 × 512 = 2048.
  EXPECT_EQ(mi.blkGrpHdrPos(3), 2048);
  // 512 + 10 × 512 = 5632, just past the last group header.
  EXPECT_EQ(mi.dataIdxBlkPos(0), 5632);
  // 5632 + 2 × 458752 = 923136.
  EXPECT_EQ(mi.dataIdxBlkPos(2), 923136);
  // 5632 + 10 × 458752 = 4593152.
  EXPECT_EQ(mi.dataAreaPos(), 4593152);
  // 134217728 for group 1 plus 5 × 4194304 for block 5 gives 155189248.
  EXPECT_EQ(mi.dataBlkPos(1, 5), 4593152 + 155189248);
}

// Version 3 headers are 28 bytes from offset 512: 512 + 3 × 28 = 596 and 512 + 10 × 28 = 792.
TEST(Positions, Version3WithTenGroups) {
  recdb::v3::DBMasterIdx mi;
  mi.totalBlkGrpCount = 10;
  EXPECT_EQ(mi.blkGrpHdrPos(3), 596);
  EXPECT_EQ(mi.dataIdxBlkPos(0), 792);
  // Version 3 data blocks are 2 MiB: 63 × 2097152 = 132120576.
  EXPECT_EQ(mi.dataBlkPos(0, 63), mi.dataAreaPos() + 132120576);
}

TEST(Positions, LargeDisksDoNotWrap) {
  recdb::v4::DBMasterIdx mi;
  // 9363 × 458752 = 4295294976, just over UINT32_MAX, so the sum must be done in 64 bits.
  mi.totalBlkGrpCount = 9363;  // T x 458,752 passes 32 bits here
  EXPECT_EQ(mi.dataAreaPos(), 512 + 9363LL * 512 + 9363LL * 458752);
  EXPECT_GT(mi.dataAreaPos(), int64_t(UINT32_MAX));
  EXPECT_EQ(mi.dataBlkPos(9362, 31), mi.dataAreaPos() + 9362LL * 134217728 + 31LL * 4194304);
}

// The high nibble of versionUsed is the version and the low nibble is the used flag; 0x41 gives
// version 4 and used 1.
TEST(BlkHdr, VersionAndUsedNibbles) {
  struct Case {
    uint8_t byte;
    int version, used;
  } cases[] = {{0x41, 4, 1}, {0x40, 4, 0}, {0x00, 0, 0}};
  for (const Case& c : cases) {
    recdb::v4::DBBlkHdr h;
    h.versionUsed = c.byte;
    EXPECT_EQ(h.version(), c.version) << int(c.byte);
    EXPECT_EQ(h.used(), c.used) << int(c.byte);
  }
  // A default-constructed header already reports version 4.
  EXPECT_EQ(recdb::v4::DBBlkHdr{}.version(), 4);
}

// A group from 22:00 on 30 April to 03:00 on 2 May covers three calendar days.
TEST(BlkGrpHdr, CoverageAcrossAMonthEnd) {
  test::ScopedTimeZone zone("UTC0");
  recdb::v4::DBBlkGrpHdr g;
  g.start = test::Local(2025, 4, 30, 22);
  g.end = test::Local(2025, 5, 2, 3);
  EXPECT_TRUE(g.covers(2025, 4, 30));
  EXPECT_TRUE(g.covers(2025, 5, 1));
  EXPECT_TRUE(g.covers(2025, 5, 2));
  EXPECT_FALSE(g.covers(2025, 5, 3));
  EXPECT_FALSE(g.covers(2025, 4, 29));
  // Day -1 asks about the whole month, so both April and May match, and June does not.
  EXPECT_TRUE(g.covers(2025, 5, -1));
  EXPECT_TRUE(g.covers(2025, 4, -1));
  EXPECT_FALSE(g.covers(2025, 6, -1));
  EXPECT_FALSE(g.covers(2024, 5, 1));
}

// Builds a version 4 index from GOPs and returns the entry times.
template <class Tr>
std::vector<uint32_t> IndexTimes(const std::vector<typename Tr::GopHdr>& gops) {
  // The index block holds a 458752-byte buffer, as the refresh test below shows.
  auto idx = std::make_unique<recdb::BasicDataIdxBlk<Tr>>();
  if constexpr (Tr::kVersion == 4) {
    // The first argument becomes the header's blkGrpNo, checked below.
    EXPECT_EQ(idx->update(7, gops), 0);
  } else {
    // Version 3 builds its index from a whole data block, so the GOP headers are packed behind a
    // block header whose count says how many follow.
    recdb::v3::DBDataBlk block;
    recdb::v3::DBBlkHdr h;
    h.count = uint32_t(gops.size());
    h.blkNo = 2;
    std::memcpy(block.data(), &h, sizeof h);
    std::memcpy(block.data() + sizeof h, gops.data(), gops.size() * sizeof gops[0]);
    EXPECT_EQ(idx->update(-1, 7, block), 0);
  }
  std::vector<uint32_t> times;
  for (uint32_t i = 0; i < idx->count(); ++i) {
    times.push_back(idx->entry(i).time);
  }
  EXPECT_EQ(idx->hdr().blkGrpNo, 7u);
  EXPECT_EQ(idx->hdr().used, 1);
  return times;
}

// t1 and t2 fall in the same minute of channel 2, so only t1 is kept; t3 starts the next minute.
TEST(DataIdxBlk, OneEntryPerChannelMinute) {
  test::ScopedTimeZone zone("UTC0");
  const uint32_t t1 = test::Local(2025, 3, 5, 10, 0, 5), t2 = test::Local(2025, 3, 5, 10, 0, 40),
                 t3 = test::Local(2025, 3, 5, 10, 1, 10);
  const std::vector<stream::v4::DBGopHdr> gops = {test::Gop<stream::v4::DBGopHdr>(2, t1, t1 + 10),
                                                 test::Gop<stream::v4::DBGopHdr>(2, t2, t2 + 10),
                                                 test::Gop<stream::v4::DBGopHdr>(2, t3, t3 + 10)};
  EXPECT_EQ(IndexTimes<V4>(gops), (std::vector<uint32_t>{t1, t3}));
}

// Both GOPs run 10 seconds and end in the next minute; hourEdge's end also falls in the next hour.
TEST(DataIdxBlk, EndEntriesDifferBetweenVersions) {
  test::ScopedTimeZone zone("UTC0");
  const uint32_t hourEdge = test::Local(2025, 3, 5, 10, 59, 55), minuteEdge = test::Local(2025, 3, 5, 10, 30, 55);
  // For the GOP crossing into the next hour, version 4 keeps only its start, while version 3 also
  // adds an entry at its end.
  EXPECT_EQ(IndexTimes<V4>({test::Gop<stream::v4::DBGopHdr>(1, hourEdge, hourEdge + 10)}),
            (std::vector<uint32_t>{hourEdge}));
  EXPECT_EQ(IndexTimes<V3>({test::Gop<stream::v3::DBGopHdr>(1, hourEdge, hourEdge + 10)}),
            (std::vector<uint32_t>{hourEdge, hourEdge + 10}));
  EXPECT_EQ(IndexTimes<V4>({test::Gop<stream::v4::DBGopHdr>(1, minuteEdge, minuteEdge + 10)}),
            (std::vector<uint32_t>{minuteEdge, minuteEdge + 10}));
  EXPECT_EQ(IndexTimes<V3>({test::Gop<stream::v3::DBGopHdr>(1, minuteEdge, minuteEdge + 10)}),
            (std::vector<uint32_t>{minuteEdge, minuteEdge + 10}));
}

// h.ch is a channel bit mask: GOPs of channels 3 and 0 give 0x9, which here only happens to equal
// the group number 9.
TEST(DataIdxBlk, HeaderAndEntriesCarryTheGops) {
  test::ScopedTimeZone zone("UTC0");
  const uint32_t t = test::Local(2025, 3, 5, 10);
  auto a = test::Gop<stream::v4::DBGopHdr>(3, t, t + 5, 4096, 100);
  a.event = 0x4;
  a.blkNo = 6;
  auto b = test::Gop<stream::v4::DBGopHdr>(0, t - 30, t - 25);
  const std::vector<stream::v4::DBGopHdr> gops{a, b};
  auto idx = std::make_unique<recdb::v4::DBDataIdxBlk>();
  ASSERT_EQ(idx->update(9, gops), 0);
  const auto h = idx->hdr();
  EXPECT_EQ(h.ch, 0x9);
  EXPECT_EQ(h.event, 0x4);
  // start and end are the earliest start and the latest end over both GOPs, taken from b and a.
  EXPECT_EQ(h.start, t - 30);
  EXPECT_EQ(h.end, t + 5);
  // oldTime holds a time for each channel, here channel 3's only GOP start.
  EXPECT_EQ(h.oldTime[3], t);
  EXPECT_TRUE(h.isValid());
  const auto e = idx->entry(0);
  // Entries follow GOP order, not time order: a comes first although b starts earlier.
  EXPECT_EQ(e.ch, 3);
  EXPECT_EQ(e.blkNo, 6u);
  EXPECT_EQ(e.offset, 4096u);
  // A 512-byte header plus two 20-byte entries, one per GOP, since each GOP stays within a single
  // minute.
  EXPECT_EQ(idx->bytes().size(), 512u + 2 * 20);
}

TEST(DataIdxBlk, TheLastEntryThatWouldFillTheBufferIsRefused) {
  test::ScopedTimeZone zone("UTC0");
  std::vector<stream::v4::DBGopHdr> gops;
  // Every GOP lies in its own minute, so each adds exactly one 20-byte entry.
  for (uint32_t i = 0; i < 22912; ++i) {
    gops.push_back(test::Gop<stream::v4::DBGopHdr>(0, 60 * (i + 1), 60 * (i + 1)));
  }
  auto idx = std::make_unique<recdb::v4::DBDataIdxBlk>();
  foundation::diag::Capture capture;
  // 512 + 22911 × 20 = 458732, which still fits.
  EXPECT_EQ(idx->update(0, std::span(gops).first(22911)), 0);
  EXPECT_EQ(idx->count(), 22911u);
  idx->reset();
  // Entry 22912 would bring the size to exactly 458752, and the write refuses it, so the whole
  // update fails with -1 and logs a critical line.
  EXPECT_EQ(idx->update(0, gops), -1);
  EXPECT_TRUE(capture.Contains("DBBlk::write buffer full 458732 of 458752  dataSize:20\n"));
  EXPECT_TRUE(capture.Contains("[CRITICAL]DBDataIdxBlk::update failed to update\n"));
}

TEST(DataIdxBlk, ChannelsBeyondSixteenAreNotIndexed) {
  // Channel 200 gives no entry, yet the update still returns 0.
  std::vector<stream::v4::DBGopHdr> gops{test::Gop<stream::v4::DBGopHdr>(200, 1000, 1010)};
  auto idx = std::make_unique<recdb::v4::DBDataIdxBlk>();
  EXPECT_EQ(idx->update(0, gops), 0);
  EXPECT_EQ(idx->count(), 0u);
}

TEST(DataIdxBlkHdr, Validity) {
  recdb::v4::DBDataIdxBlkHdr h;
  // A default header is valid, and so is used 2; used 3 is not.
  EXPECT_TRUE(h.isValid());
  h.used = 2;
  EXPECT_TRUE(h.isValid());
  h.used = 3;
  EXPECT_FALSE(h.isValid());
  h.used = 1;
  // Setting a channel bit with a zero oldTime for that channel is invalid; a nonzero oldTime makes
  // it valid again.
  h.ch = 1 << 5;
  EXPECT_FALSE(h.isValid());
  h.oldTime[5] = 100;
  EXPECT_TRUE(h.isValid());
}

TEST(DataIdxBlk, RefreshRefusesCountsThatDoNotFit) {
  auto idx = std::make_unique<recdb::v4::DBDataIdxBlk>();
  recdb::v4::DBDataIdxBlkHdr h;
  // 512 + 22912 × 20 = 458752, filling the buffer exactly, which refresh accepts; one more entry
  // no longer fits.
  h.count = 22912;
  idx->setHdr(h);
  EXPECT_TRUE(idx->refresh());
  EXPECT_EQ(idx->bytes().size(), 458752u);
  h.count = 22913;
  idx->setHdr(h);
  EXPECT_FALSE(idx->refresh());
}

TEST(DataBlk, GopListStopsAtTheFirstHeaderThatDoesNotFit) {
  struct Case {
    uint32_t offset, size;
  } cases[] = {{1 << 20, 3000000}, {4194304 - 10, 11}, {UINT32_MAX, 2}};
  for (const Case& c : cases) {
    recdb::v4::DBDataBlk block;
    recdb::v4::DBBlkHdr h;
    h.count = 4;
    std::memcpy(block.data(), &h, sizeof h);
    std::vector<stream::v4::DBGopHdr> gops(4, test::Gop<stream::v4::DBGopHdr>(0, 1, 2, 2048, 100));
    gops[2].offset = c.offset;
    gops[2].size = c.size;
    // Four 512-byte GOP headers start at byte 1024, the first one after the block header.
    std::memcpy(block.data() + 1024, gops.data(), 4 * 512);
    foundation::diag::Capture capture;
    // The first two good headers are kept, and nothing from the bad third one onward.
    EXPECT_EQ(block.gopHdrList().size(), 2u) << c.size;
    EXPECT_TRUE(capture.Contains("DBGopHdr:gopHdrList invalid gopHdr\n"));
  }
}

// The count claims far more GOP headers than a 2 MiB version 3 block can hold.
TEST(DataBlk, AHugeCountStopsAtTheBlockEnd) {
  recdb::v3::DBDataBlk block;
  recdb::v3::DBBlkHdr h;
  h.count = UINT32_MAX;
  std::memcpy(block.data(), &h, sizeof h);
  foundation::diag::Capture capture;
  // A 56-byte block header leaves room for (2097152 − 56) / 52 = 40328 GOP headers of 52 bytes, so
  // the list stops at the block end.
  EXPECT_EQ(block.gopHdrList().size(), (2097152u - 56) / 52);
}

// Empty cells are marked by day and hour -1, and reset clears any data set since.
TEST(Summaries, CellsStartEmpty) {
  recdb::DBMonth month;
  EXPECT_EQ(month.cell(31).day, -1);
  recdb::DBDay day;
  EXPECT_EQ(day.cell(15, 23, 59).hour, -1);
  day.cell(15, 23, 59).hasData = 1;
  day.reset();
  EXPECT_EQ(day.cell(15, 23, 59).hasData, 0);
}

}  // namespace

}  // namespace orvanto::recdb
