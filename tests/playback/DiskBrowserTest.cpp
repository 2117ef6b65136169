// The disk dialog's state without its widgets: the channel-count rule, and that browsing a month and
// a day reads what the month and day queries read, nothing more.

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "support/DiskImages.h"
#include "foundation/Diagnostics.h"
#include "recdb/DBReader.h"
#include "playback/DiskBrowser.h"

namespace orvanto::playback {

namespace {

TEST(DiskBrowserTest, ChannelCountRule) {
  const struct {
    uint16_t ch;
    int channels;
  } cases[] = {{0x0000, 4}, {0x000F, 4}, {0x0040, 4}, {0x0080, 8}, {0x00FF, 8}, {0x7FFF, 8}, {0x8000, 16}, {0xFFFF, 16}};
  for (const auto& c : cases) {
    EXPECT_EQ(DiskBrowser::ChannelCountOf(c.ch), c.channels) << c.ch;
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
  EXPECT_FALSE(browser.ChooseMinute(0, 0, 0));
  EXPECT_EQ(browser.Choice().path, "");
}

}  // namespace

}  // namespace orvanto::playback
