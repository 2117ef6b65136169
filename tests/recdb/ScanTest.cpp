#include <gtest/gtest.h>

#include "recdb/DB.h"
#include "recdb/DriveTable.h"
#include "support/RecdbTestSupport.h"

namespace orvanto::recdb {

namespace {

std::array<uint8_t, 512> Mbr(std::array<uint8_t, 4> types) {
  std::array<uint8_t, 512> mbr{};
  for (size_t i = 0; i < 4; ++i) {
    mbr[0x1BE + 16 * i + 4] = types[i];
  }
  return mbr;
}

TEST(ScanRule, PartitionTypesMakeARecorderDisk) {
  struct Case {
    std::array<uint8_t, 4> types;
    bool recorder;
  } cases[] = {
      {{12, 131, 0, 0}, true},    // one FAT32-LBA and one other
      {{131, 131, 0, 0}, true},   // two others, no FAT32
      {{12, 12, 0, 0}, false},    // two FAT32-LBA
      {{5, 12, 131, 0}, false},   // an extended partition first ends the walk
      {{12, 15, 131, 0}, false},  // and so does one later
      {{12, 7, 131, 0}, true},    // type 7 counts as neither
      {{12, 131, 0, 131}, true},  // nothing after an empty entry counts
      {{2, 10, 0, 0}, true},
      {{12, 14, 0, 0}, false},
      {{12, 131, 131, 0}, false},
      {{0, 0, 0, 0}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(recdb::ClassifyMbr(Mbr(c.types)).recorder, c.recorder)
        << int(c.types[0]) << ',' << int(c.types[1]) << ',' << int(c.types[2]) << ',' << int(c.types[3]);
  }
}

TEST(ScanRule, ImagesComeFirstAndTheScanStopsAtTheFirstGap) {
  test::TempDir dir;
  test::Image<recdb::V4> recorder(dir.File("recorder.img"), 2);
  test::Image<recdb::V4> fat(dir.File("fat.img"), 2, 64, {12, 12, 0, 0});
  // Block devices follow the images, sorted; one without media is left out.
  std::filesystem::create_directories(dir.File("sys/sdb"));
  std::filesystem::create_directories(dir.File("sys/loop0"));
  std::filesystem::create_directories(dir.File("sys/sda"));
  dir.Write("sys/sdb/size", "1000\n");
  dir.Write("sys/loop0/size", "0\n");
  dir.Write("sys/sda/size", "2000\n");
  const recdb::DriveTable table({fat.path(), recorder.path(), dir.File("gap.img"), recorder.path()}, dir.File("sys"));
  ASSERT_EQ(table.size(), 6u);
  EXPECT_EQ(table.path(4), "/dev/sda");
  EXPECT_EQ(table.path(5), "/dev/sdb");
  std::vector<recdb::v3::DBDisk> disks;
  std::string first;
  recdb::ScanDisks(table, disks, first);
  ASSERT_EQ(disks.size(), 1u);
  EXPECT_EQ(disks[0].path(), recorder.path());
  EXPECT_EQ(first, recorder.path());
  EXPECT_EQ(recdb::ScanDrives(table).size(), 3u);
}

}  // namespace

}  // namespace orvanto::recdb
