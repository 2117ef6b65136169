// The disk dialog's state without its widgets: its channel count, and that browsing a month and
// a day reads what the month and day queries read, nothing more.

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>

#include "support/DiskImages.h"
#include "foundation/Diagnostics.h"
#include "recdb/DBReader.h"
#include "playback/DiskBrowser.h"
#include "sources/DiskSource.h"

namespace orvanto::playback {

namespace {

// The dialog counts a disk's channels as the disk source does, for either database version: a disk whose
// channels 4..7 or 8..14 record has 8 or 16 rows, not the 4 or 8 a rule on bits 7 and 15 alone gave.
TEST(DiskBrowserTest, ChannelCountIsTheDiskSourcesOnGeneratedDisks) {
  test::ScopedTimeZone zone("UTC0");
  test::TempDir dir;
  foundation::diag::Capture quiet;
  const struct {
    int version;
    int recorded;  // channels 0 .. recorded - 1
    int channels;
  } cases[] = {{3, 2, 4}, {4, 4, 4}, {4, 6, 8}, {3, 8, 8}, {4, 9, 16}, {3, 15, 16}, {4, 15, 16}, {4, 16, 16}};
  for (const auto& c : cases) {
    const std::string name = "v" + std::to_string(c.version) + "-" + std::to_string(c.recorded);
    sample::SampleOptions options = test::TwoChannels();
    options.channels = c.recorded;
    options.seconds = 4;
    sample::DiskImageOptions disk;
    disk.version = c.version;
    disk.groups = 2;
    const std::string image = test::WriteImage(dir.File(name + ".img"), disk, options);
    const recdb::DriveTable table({image}, dir.File("no-block-devices"));
    DiskBrowser browser(table, {dir.File("none.csv"), dir.File("none")});
    ASSERT_EQ(browser.Scan().size(), 1u) << name;
    std::string message;
    ASSERT_EQ(browser.Select(1, message), DiskBrowser::Selection::kLoaded) << name << ": " << message;
    EXPECT_EQ(browser.Disk().channelCount, c.channels) << name;
    EXPECT_EQ(browser.Choice().channelCount, c.channels) << name;

    sources::DiskSource source(image, 0, 0, 4);  // no preset: what the disk alone says
    sources::OpenFailure failure;
    ASSERT_TRUE(source.Open(failure)) << name << ": " << failure.detail;
    EXPECT_EQ(source.ChannelCount(), browser.Disk().channelCount) << name;
  }
}

// Bytes this process has asked the kernel to read so far.
uint64_t BytesRead() {
  std::ifstream io("/proc/self/io");
  std::string name;
  uint64_t value = 0;
  while (io >> name >> value) {
    if (name == "rchar:") return value;
  }
  return 0;
}

TEST(DiskBrowserTest, MonthAndDayReadNoMoreThanTheQueries) {
  if (BytesRead() == 0) GTEST_SKIP() << "no /proc/self/io";
  test::ScopedTimeZone zone("UTC0");
  test::TempDir dir;
  foundation::diag::Capture quiet;
  sample::DiskImageOptions disk;
  disk.groups = 6;
  disk.days = 2;
  disk.sparse = true;
  const std::string image = test::WriteImage(dir.File("disk.img"), disk);
  const TimeZoneFiles zones{dir.File("none.csv"), dir.File("none")};

  const recdb::DriveTable table({image}, dir.File("no-block-devices"));
  DiskBrowser browser(table, zones);
  ASSERT_EQ(browser.Scan().size(), 1u);
  std::string message;
  ASSERT_EQ(browser.Select(1, message), DiskBrowser::Selection::kLoaded) << message;
  uint64_t start = BytesRead();
  ASSERT_TRUE(browser.QueryMonth(2025, 6, message));
  const uint64_t dialogMonth = BytesRead() - start;
  start = BytesRead();
  ASSERT_TRUE(browser.QueryDay(2025, 6, 2, message));
  const uint64_t dialogDay = BytesRead() - start;

  recdb::v4::DB db(zones.tzCsv, zones.zoneFile);
  ASSERT_EQ(db.initialize(0, {recdb::v4::DBDisk(image)}), 0);
  recdb::DBMonth month;
  start = BytesRead();
  ASSERT_EQ(recdb::v4::DBReader(db).month(2025, 6, month), 0);
  const uint64_t queryMonth = BytesRead() - start;
  auto day = std::make_unique<recdb::DBDay>();
  start = BytesRead();
  ASSERT_EQ(recdb::v4::DBReader(db).day(2025, 6, 2, month.cell(2), *day, false), 0);
  const uint64_t queryDay = BytesRead() - start;

  EXPECT_GT(queryMonth, 0u);
  EXPECT_GT(queryDay, 0u);
  EXPECT_LE(dialogMonth, queryMonth);
  EXPECT_LE(dialogDay, queryDay);
  EXPECT_TRUE(browser.Month().cell(2).hasData);
}

TEST(DiskBrowserTest, ItemsOutsideTheListSelectNothing) {
  test::TempDir dir;
  const recdb::DriveTable table({}, dir.File("no-block-devices"));
  DiskBrowser browser(table);
  std::string message;
  EXPECT_EQ(browser.Select(3, message), DiskBrowser::Selection::kNone);
  EXPECT_EQ(browser.Select(-1, message), DiskBrowser::Selection::kNone);
  EXPECT_EQ(browser.Choice().path, "");
}

// The block of a minute: channel 0's, else the chosen row's, else the first channel's that has it.
TEST(DiskBrowserTest, BlockAtMinutePrefersChannelZeroThenTheRowChosen) {
  recdb::DBDay day;
  const auto record = [&](int channel, int minute, int32_t blkNo) {
    recdb::DBDayCell& cell = day.cell(channel, 10, minute);
    cell.hasData = 1;
    cell.blkGrpNo = 2;
    cell.blkNo = blkNo;
  };
  record(0, 0, 1);
  record(1, 0, 2);
  record(1, 1, 3);
  record(2, 1, 4);
  record(3, 2, 5);
  const struct {
    int hour, minute, channel;
    std::optional<int32_t> blkNo;
  } cases[] = {
      {10, 0, 1, 1},             // channel 0 has it, whichever row
      {10, 1, 2, 4},             // the row chosen
      {10, 1, 0, 3},             // channel 0's empty row: the first channel that has it
      {10, 2, 1, 5},             // the only channel that has it
      {10, 3, 1, std::nullopt},  // nothing recorded
      {24, 0, 0, std::nullopt},  // outside the day
      {10, 60, 0, std::nullopt},
      {-1, 0, 0, std::nullopt},
  };
  for (const auto& c : cases) {
    const std::optional<BlockPlace> block = BlockAtMinute(day, 4, c.hour, c.minute, c.channel);
    ASSERT_EQ(block.has_value(), c.blkNo.has_value()) << c.hour << ":" << c.minute;
    if (block) {
      EXPECT_EQ(block->blkGrpNo, 2);
      EXPECT_EQ(block->blkNo, *c.blkNo) << c.hour << ":" << c.minute;
    }
  }
  EXPECT_FALSE(BlockAtMinute(day, 3, 10, 2, 0));  // channel 3 lies past a 3-channel count
}

}  // namespace

}  // namespace orvanto::playback
