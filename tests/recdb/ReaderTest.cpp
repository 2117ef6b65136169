/*
 * Exercises the record database readers against small disk images that test::Image writes into a
 * temporary directory. Each test records block groups and index entries, loads the image through a
 * DB, then asks a reader for a month summary, a day summary or a backup list and checks the cells
 * or groups it returns. A diagnostics Capture collects the lines the code logs, so tests also
 * assert which paths ran, such as an index rebuild, or which never ran. Several tests compare the
 * first 4 MiB of the image before and after, to prove that reading leaves the disk unchanged.
 * DBTest reuses the same fixture to check disk loading and usage on their own.
 */
#include <gtest/gtest.h>

#include "foundation/Diagnostics.h"
#include "recdb/DB.h"
#include "recdb/DBReader.h"
#include "support/RecdbTestSupport.h"

namespace orvanto::recdb {

namespace {

using test::Entry;
using test::Local;

class ReaderTest : public ::testing::Test {
 protected:
  // Pins the process zone to UTC before each test, so the C library's local-time conversions, and
  // with them every day and minute cell, come out the same on any host.
  void SetUp() override {
    setenv("TZ", "UTC0", 1);
    tzset();
  }
  // A database of one version 4 image, loaded.
  std::unique_ptr<recdb::v4::DB> Load(const test::Image<recdb::V4>& image) {
    // Neither zone file is ever written in this fixture; only the daylight-saving test creates
    // real ones.
    auto db = std::make_unique<recdb::v4::DB>(dir_.File("no-zones.csv"), dir_.File("no-zone"));
    // EXPECT rather than ASSERT, so a failed load is reported while the caller still gets the db
    // to query.
    EXPECT_EQ(db->initialize(0, {recdb::v4::DBDisk(image.path())}), 0);
    return db;
  }

  test::TempDir dir_;
};

TEST_F(ReaderTest, AOneDayGroupMarksItsDayFromTheHeaderAlone) {
  // The last argument is the number of block groups on the image, as the usage test below
  // confirms.
  test::Image<recdb::V4> image(dir_.File("v4.img"), 4);
  // Group 2 lies within 5 March and has no index entries; its channel mask 0x3 and event 0x10 can
  // reach the month cell only through the group header.
  image.recordedGroup(2, Local(2025, 3, 5, 8), Local(2025, 3, 5, 9), {}, 0x3, 0x10);
  // A used value of 3 fails DBDataIdxBlkHdr::isValid, so reading this index would be logged as bad
  // data.
  recdb::v4::DBDataIdxBlkHdr broken;
  broken.used = 3;
  image.index(2, broken);  // would fail the query if it were read
  auto db = Load(image);
  recdb::v4::DBReader reader(*db);
  recdb::DBMonth month;
  // Nothing naming readDataIdxBlk may be logged, which shows the day was filled from the header
  // and the index was never read.
  foundation::diag::Capture capture;
  ASSERT_EQ(reader.month(2025, 3, month), 0);
  EXPECT_FALSE(capture.Contains("readDataIdxBlk"));
  const recdb::DBMonthCell& cell = month.cell(5);
  EXPECT_EQ(cell.hasData, 1);
  EXPECT_EQ(cell.day, 5);
  EXPECT_EQ(cell.ch, 0x3);
  EXPECT_EQ(cell.event, 0x10);
  EXPECT_EQ(cell.blkGrpNo, 2);
  EXPECT_EQ(cell.diskNo, 0);
  EXPECT_EQ(cell.blkNo, 0);
  EXPECT_EQ(month.cell(4).hasData, 0);
}

// The group runs from 23:00 on 30 April to 01:00:10 on 2 May, so it covers three days in two
// months and a header alone cannot say which days of each month it marks.
TEST_F(ReaderTest, AGroupAcrossAMonthEndMarksDaysFromItsIndex) {
  test::Image<recdb::V4> image(dir_.File("v4.img"), 4);
  image.recordedGroup(1, Local(2025, 4, 30, 23), Local(2025, 5, 2, 1, 0, 10),
                      {Entry(0, Local(2025, 4, 30, 23)), Entry(2, Local(2025, 5, 1, 10)), Entry(0, Local(2025, 5, 2, 1))},
                      0x5, 0x2);
  auto db = Load(image);
  recdb::v4::DBReader reader(*db);
  recdb::DBMonth may;
  ASSERT_EQ(reader.month(2025, 5, may), 0);
  for (int d = 1; d <= 31; ++d) {
    // Only 1 and 2 May are marked; the 3rd to the 31st stay empty even though the group header
    // says nothing day by day.
    EXPECT_EQ(may.cell(d).hasData, d <= 2 ? 1 : 0) << d;
  }
  EXPECT_EQ(may.cell(1).ch, 0x5);
  EXPECT_EQ(may.cell(2).event, 0x2);
  recdb::DBMonth april;
  ASSERT_EQ(reader.month(2025, 4, april), 0);
  EXPECT_EQ(april.cell(30).hasData, 1);
}

// Both groups hold channel 3 at 10:15, from blocks 4 and 9; group 3 comes first in the list and
// wins the cell even though group 0 has the lower number.
TEST_F(ReaderTest, TheFirstGroupInListOrderKeepsAMinute) {
  test::Image<recdb::V4> image(dir_.File("v4.img"), 4);
  image.recordedGroup(3, Local(2025, 3, 5, 10), Local(2025, 3, 5, 10, 20), {Entry(3, Local(2025, 3, 5, 10, 15, 1), 4)});
  image.recordedGroup(0, Local(2025, 3, 5, 10, 15), Local(2025, 3, 5, 10, 30), {Entry(3, Local(2025, 3, 5, 10, 15, 30), 9)});
  auto db = Load(image);
  recdb::v4::DBReader reader(*db);
  recdb::DBDay day;
  // The trailing false asks for the ordinary view, not the second pass of a repeated hour.
  ASSERT_EQ(reader.day(2025, 3, 5, {}, day, false), 0);
  const recdb::DBDayCell& cell = day.cell(3, 10, 15);
  EXPECT_EQ(cell.hasData, 1);
  EXPECT_EQ(cell.blkGrpNo, 3);
  EXPECT_EQ(cell.blkNo, 4);
  EXPECT_EQ(cell.hour, 10);
  EXPECT_EQ(cell.minute, 15);
}

// Asking for the repeated-hour view on a day with no clock change still returns 0, but logs that
// there is no data and leaves every cell empty.
TEST_F(ReaderTest, TheRepeatedHourViewOnAnOrdinaryDayHasNoData) {
  test::Image<recdb::V4> image(dir_.File("v4.img"), 4);
  image.recordedGroup(1, Local(2025, 3, 5, 10), Local(2025, 3, 5, 11), {Entry(0, Local(2025, 3, 5, 10))});
  auto db = Load(image);
  recdb::v4::DBReader reader(*db);
  recdb::DBDay day;
  foundation::diag::Capture capture;
  ASSERT_EQ(reader.day(2025, 3, 5, {}, day, true), 0);
  EXPECT_TRUE(capture.Contains("DBReader::day no data\n"));
  EXPECT_EQ(day.cell(0, 10, 0).hasData, 0);
  std::vector<recdb::v4::DBBlkGrpHdr> groups;
  // The backup list for the whole day in the repeated-hour view is empty too, even though group 1
  // lies inside that range.
  ASSERT_EQ(reader.backupList(foundation::DateTime(int32_t(Local(2025, 3, 5)), 0), foundation::DateTime(int32_t(Local(2025, 3, 6)), 0), groups, true), 0);
  EXPECT_TRUE(groups.empty());
}

// Channel 16 is accepted; 17 is bad data: the month is answered from an index rebuilt from the
// group's GOP headers (a GOP of channel 4 on the 5th and one on the 6th), and the disk is left as it
// was. Both versions find the bad entry as they read the index.
template <class Tr>
void ChannelSeventeenIsAnsweredFromARebuiltIndex(const test::TempDir& dir, const std::string& badDataLine) {
  // Channel 16 is the highest one accepted; 17 turns the index entry into bad data.
  struct Case {
    uint8_t ch;
    bool rebuilt;
  } cases[] = {{16, false}, {17, true}};
  for (const Case& c : cases) {
    test::Image<Tr> image(dir.File("disk.img"), 4);
    // The index places channel c.ch on the 7th, outside the group's 5th-to-6th span, so whether
    // the 7th or the 5th and 6th are marked shows which source answered.
    image.recordedGroup(1, Local(2025, 3, 5, 10), Local(2025, 3, 6, 10), {Entry(c.ch, Local(2025, 3, 7, 10))});
    // Block 0 of group 1 holds two GOPs of channel 4, one on each of the 5th and 6th; this is all
    // a rebuild has to work from.
    typename Tr::BlkHdr block;
    block.setUsed(1);
    block.count = 2;
    block.start = Local(2025, 3, 5, 10);
    block.end = Local(2025, 3, 6, 10, 0, 1);
    using GopHdr = typename Tr::GopHdr;
    image.block(1, 0, block,
                {test::Gop<GopHdr>(4, Local(2025, 3, 5, 10), Local(2025, 3, 5, 10, 0, 1)),
                 test::Gop<GopHdr>(4, Local(2025, 3, 6, 10), Local(2025, 3, 6, 10, 0, 1))});
    // Snapshot of the first 4 MiB of the image, compared again after the query to show the rebuild
    // stays in memory.
    const std::string before = test::Head(image.path(), 4 << 20);
    recdb::BasicDB<Tr> db(dir.File("no-zones.csv"), dir.File("no-zone"));
    ASSERT_EQ(db.initialize(0, {recdb::BasicDisk<Tr>(image.path())}), 0);
    recdb::BasicReader<Tr> reader(db);
    recdb::DBMonth month;
    foundation::diag::Capture capture;
    EXPECT_EQ(reader.month(2025, 3, month), 0) << int(c.ch);
    EXPECT_EQ(capture.Contains(badDataLine), c.rebuilt) << capture.Text();
    EXPECT_EQ(capture.Contains("DBDisk::rebuildIdxImpl blkGrpNo:1\n"), c.rebuilt);
    EXPECT_EQ(month.cell(5).hasData, c.rebuilt ? 1 : 0) << int(c.ch);
    EXPECT_EQ(month.cell(6).hasData, c.rebuilt ? 1 : 0) << int(c.ch);
    EXPECT_EQ(month.cell(7).hasData, c.rebuilt ? 0 : 1) << int(c.ch);
    if (c.rebuilt) {
      // 0x10 is bit 4, the channel of the two GOPs, so the rebuilt index took its channel mask
      // from the GOP headers.
      EXPECT_EQ(month.cell(5).ch, 0x10);
    }
    EXPECT_EQ(test::Head(image.path(), 4 << 20), before);
  }
}

TEST_F(ReaderTest, ChannelSeventeenIsAnsweredFromARebuiltIndex) {
  // Both versions log the same line for the bad entry at dataNo 0 of group 1.
  ChannelSeventeenIsAnsweredFromARebuiltIndex<recdb::V4>(dir_, "DBDisk::readDataIdxBlk invalid data blkGrpNo:1 dataNo:0\n");
  ChannelSeventeenIsAnsweredFromARebuiltIndex<recdb::V3>(dir_, "DBDisk::readDataIdxBlk invalid data blkGrpNo:1 dataNo:0\n");
}

// Group 1 has entries at 23:59:59 on the 5th and at midnight starting the 6th; group 2 starts
// earlier on the 5th and ends later.
TEST_F(ReaderTest, TheDayEndsAtItsLastSecondAndStopsTheWalk) {
  test::Image<recdb::V4> image(dir_.File("v4.img"), 4);
  image.recordedGroup(1, Local(2025, 3, 5, 23), Local(2025, 3, 6, 1),
                      {Entry(1, Local(2025, 3, 5, 23, 59, 59)), Entry(1, Local(2025, 3, 6, 0, 0, 0))});
  image.recordedGroup(2, Local(2025, 3, 5, 12), Local(2025, 3, 6, 2), {Entry(2, Local(2025, 3, 5, 12))});
  auto db = Load(image);
  recdb::v4::DBReader reader(*db);
  recdb::DBDay day;
  ASSERT_EQ(reader.day(2025, 3, 5, {}, day, false), 0);
  // 23:59:59 still belongs to the 5th, so the day includes its last second.
  EXPECT_EQ(day.cell(1, 23, 59).hasData, 1);
  EXPECT_EQ(day.cell(2, 12, 0).hasData, 0);  // the walk stopped in the group before
}

// Group 0 ends at 09:00, before the range starting 09:30; groups 1 and 2 overlap 09:30 to 10:30,
// and the list holds them in that order.
TEST_F(ReaderTest, BackupListTakesTheGroupsOfTheRange) {
  test::Image<recdb::V4> image(dir_.File("v4.img"), 4);
  image.recordedGroup(0, Local(2025, 3, 5, 8), Local(2025, 3, 5, 9), {Entry(0, Local(2025, 3, 5, 8))});
  image.recordedGroup(1, Local(2025, 3, 5, 9), Local(2025, 3, 5, 10), {Entry(0, Local(2025, 3, 5, 9))});
  image.recordedGroup(2, Local(2025, 3, 5, 10), Local(2025, 3, 5, 11), {Entry(0, Local(2025, 3, 5, 10))});
  auto db = Load(image);
  recdb::v4::DBReader reader(*db);
  std::vector<recdb::v4::DBBlkGrpHdr> groups;
  ASSERT_EQ(reader.backupList(foundation::DateTime(int32_t(Local(2025, 3, 5, 9, 30)), 0),
                              foundation::DateTime(int32_t(Local(2025, 3, 5, 10, 30)), 0), groups, false),
            0);
  ASSERT_EQ(groups.size(), 2u);
  EXPECT_EQ(groups[0].blkGrpNo, 1u);
  EXPECT_EQ(groups[1].blkGrpNo, 2u);
}

TEST_F(ReaderTest, QueriesNeverWriteToTheDisk) {
  test::Image<recdb::V4> image(dir_.File("v4.img"), 4);
  image.recordedGroup(1, Local(2025, 3, 5, 10), Local(2025, 3, 6, 10), {Entry(0, Local(2025, 3, 5, 10))});
  recdb::v4::DBDataIdxBlkHdr empty;
  image.index(1, empty);  // an empty index: rebuilt in memory (from no GOPs), never written back
  // Snapshot taken before loading, so loading and both queries are all covered by the comparison
  // below.
  const std::string before = test::Head(image.path(), 4 << 20);
  auto db = Load(image);
  recdb::v4::DBReader reader(*db);
  recdb::DBMonth month;
  recdb::DBDay day;
  foundation::diag::Capture capture;
  EXPECT_EQ(reader.month(2025, 3, month), 0);
  EXPECT_EQ(reader.day(2025, 3, 5, {}, day, false), 0);
  EXPECT_EQ(test::Head(image.path(), 4 << 20), before);
  // An index without entries marks no day (its zero times are 1 January 1970).
  for (int d = 1; d <= 31; ++d) {
    EXPECT_EQ(month.cell(d).hasData, 0) << d;
  }
}

// Moscow 2010: daylight-saving time ended at 03:00 local on 31 October, so 02:00 to 03:00 ran twice.
TEST_F(ReaderTest, TheRepeatedHourIsShownInOneViewOrTheOther) {
  // POSIX rule for the process zone: MSK is UTC+3 and MSD is UTC+4, switching on the last Sunday
  // of March at 02:00 and of October at 03:00.
  setenv("TZ", "MSK-3MSD,M3.5.0/2,M10.5.0/3", 1);
  tzset();
  // A one-row zone table for Europe/Moscow, plus a timezone file naming it, so the DB can learn
  // the same rules as the process.
  dir_.Write("zones.csv",
             "\"ID\",\"STD ABBR\",\"STD NAME\",\"DST ABBR\",\"DST NAME\",\"GMT offset\",\"DST adjustment\","
             "\"DST Start Date rule\",\"Start time\",\"DST End date rule\",\"End time\"\n"
             "\"Europe/Moscow\",\"MSK\",\"Moscow\",\"MSD\",\"Moscow Summer\",\"+03:00:00\",\"+01:00:00\","
             "\"-1;0;3\",\"+02:00:00\",\"-1;0;10\",\"+03:00:00\"\n");
  dir_.Write("timezone", "Europe/Moscow\n");
  const uint32_t firstPass = uint32_t(foundation::DateTime(2010, 10, 30, 22, 30, 0, 0, true).Seconds());   // 02:30 summer time
  const uint32_t secondPass = uint32_t(foundation::DateTime(2010, 10, 30, 23, 30, 0, 0, true).Seconds());  // 02:30 again
  test::Image<recdb::V4> image(dir_.File("v4.img"), 4);
  // The group spans two hours either side of both passes; channel 4 has entries in both passes, in
  // blocks 1 and 2, and channel 5 only in the second, in block 3.
  image.recordedGroup(1, firstPass - 7200, secondPass + 7200, {Entry(4, firstPass, 1), Entry(4, secondPass, 2), Entry(5, secondPass, 3)});
  recdb::v4::DB db(dir_.File("zones.csv"), dir_.File("timezone"));
  ASSERT_EQ(db.initialize(0, {recdb::v4::DBDisk(image.path())}), 0);
  recdb::v4::DBReader reader(db);
  recdb::DBMonth month;
  ASSERT_EQ(reader.month(2010, 10, month), 0);
  // The 31st carries the clock change and is flagged dst; the 30th is not.
  EXPECT_EQ(month.cell(31).dst, 1);
  EXPECT_EQ(month.cell(30).dst, 0);
  // false selects the first pass through 02:00 to 03:00, true the second.
  for (const bool view : {false, true}) {
    auto day = std::make_unique<recdb::DBDay>();
    foundation::diag::Capture capture;
    ASSERT_EQ(reader.day(2010, 10, 31, month.cell(31), *day, view), 0);
    EXPECT_TRUE(capture.Contains("DBReader::day 2010-10-31 DST\n"));
    const recdb::DBDayCell& cell = day->cell(4, 2, 30);
    EXPECT_EQ(cell.hasData, 1) << view;
    // The same channel-minute cell resolves to block 1 or block 2 depending on the pass chosen.
    EXPECT_EQ(cell.blkNo, view ? 2 : 1);
    EXPECT_EQ(day->cell(5, 2, 30).hasData, view ? 1 : 0);
    std::vector<recdb::v4::DBBlkGrpHdr> groups;
    const foundation::DateTime from(int32_t(view ? secondPass : firstPass), 0);
    // The list starts at the chosen pass's 02:30 and ends a minute after the second pass; either
    // way it returns the single group.
    ASSERT_EQ(reader.backupList(from, foundation::DateTime(int32_t(secondPass + 60), 0), groups, view), 0);
    EXPECT_EQ(groups.size(), 1u) << view;
  }
}

// Same fixture, so DB loading tests also run in UTC and get a fresh temporary directory.
class DBTest : public ReaderTest {};

TEST_F(DBTest, ADiskThatFailsToOpenIsSkipped) {
  test::Image<recdb::V4> image(dir_.File("v4.img"), 4);
  // Times here are raw seconds, not calendar values.
  image.recordedGroup(1, 100, 200, {});
  recdb::v4::DB db(dir_.File("no-zones.csv"), dir_.File("no-zone"));
  foundation::diag::Capture capture;
  // The missing image is skipped, loadDiskList still returns 0, and the failed path is logged.
  ASSERT_EQ(db.loadDiskList({recdb::v4::DBDisk(image.path()), recdb::v4::DBDisk(dir_.File("missing.img"))}), 0);
  ASSERT_EQ(db.diskCount(), 1u);
  // The disk that did open is numbered 0.
  EXPECT_EQ(db.disk(0).no, 0);
  EXPECT_TRUE(db.disk(0).isOpen());
  EXPECT_TRUE(capture.Contains("DB::loadDiskList failed to open '" + dir_.File("missing.img") + "'\n"));
}

TEST_F(DBTest, AVersion3DiskGivenToTheVersion4ClassLoadsNothing) {
  test::Image<recdb::V3> image(dir_.File("v3.img"), 4);
  recdb::v4::DB db(dir_.File("no-zones.csv"), dir_.File("no-zone"));
  foundation::diag::Capture capture;
  // The version 4 class rejects a version 3 image with -4 and keeps no disk and no group; an empty
  // disk list is rejected with -3.
  EXPECT_EQ(db.loadDiskList({recdb::v4::DBDisk(image.path())}), -4);
  EXPECT_EQ(db.diskCount(), 0u);
  EXPECT_TRUE(db.blkGrpHdrList().empty());
  EXPECT_EQ(db.loadDiskList({}), -3);
}

TEST_F(DBTest, UsageOverAllDisks) {
  test::Image<recdb::V4> a(dir_.File("a.img"), 800), b(dir_.File("b.img"), 1200);
  // Groups 0 to 399 go to disk a and 400 to 499 to disk b as its groups 0 to 99, each with end set
  // to g; that makes 500 used of 800 + 1200 = 2000, which is 25 percent.
  for (uint32_t g = 0; g < 500; ++g) {
    recdb::v4::DBBlkGrpHdr h;
    h.used = 1;
    h.blkGrpNo = g % 400;
    h.end = g;
    (g < 400 ? a : b).group(g % 400, h);
  }
  recdb::v4::DB db(dir_.File("no-zones.csv"), dir_.File("no-zone"));
  foundation::diag::Capture capture;
  ASSERT_EQ(db.loadDiskList({recdb::v4::DBDisk(a.path()), recdb::v4::DBDisk(b.path())}), 0);
  EXPECT_EQ(db.usage(true), 25);
  EXPECT_TRUE(capture.Contains("DB::loadDiskList usage:25%\n"));
  // The group with the greatest end time, 499, is on disk 1 and is listed last.
  EXPECT_EQ(db.blkGrpHdrList().back().diskNo, 1u);
}

// A freshly made image with no used group loads with an empty list, creates no group, reports 0
// percent usage and is left byte for byte as it was.
TEST_F(DBTest, ADiskWithoutRecordingsLoadsEmptyAndUntouched) {
  test::Image<recdb::V4> image(dir_.File("v4.img"), 4);
  const std::string before = test::Head(image.path(), 4 << 20);
  recdb::v4::DB db(dir_.File("no-zones.csv"), dir_.File("no-zone"));
  foundation::diag::Capture capture;
  ASSERT_EQ(db.loadDiskList({recdb::v4::DBDisk(image.path())}), 0);
  EXPECT_TRUE(db.blkGrpHdrList().empty());
  EXPECT_TRUE(capture.Contains("DB::loadDiskList no recordings\n"));
  EXPECT_FALSE(capture.Contains("createBlkGrp"));
  EXPECT_EQ(db.usage(true), 0);
  EXPECT_EQ(test::Head(image.path(), 4 << 20), before);
}

}  // namespace

}  // namespace orvanto::recdb
