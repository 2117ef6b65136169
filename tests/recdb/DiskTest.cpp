/*
 * Tests for the recording-database disk layer: positioned reads and writes for both on-disk
 * versions against a patterned image, the partition base offset taken from a boot sector,
 * per-group data and index files, and DBDisk opening, group header tables, GOP lists and index
 * blocks with rebuild and optional write-back repair. Most tests build an image through the test
 * support, open it with the class under test, and check both the return code and the diagnostic
 * text caught by a Capture while the calls ran. Failures are reported as -1, with -2 kept for a
 * disk of the other version.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "foundation/Diagnostics.h"
#include "recdb/DBDisk.h"
#include "recdb/DBFile.h"
#include "recdb/DiskIO.h"
#include "recdb/DriveTable.h"
#include "support/RecdbTestSupport.h"

namespace orvanto::recdb {

namespace {

class DiskIOTest : public ::testing::Test {
 protected:
  // Every byte holds its position modulo 251, so any read can be checked from its offset alone;
  // byte 1024, for example, holds 1024 % 251 = 20.
  void SetUp() override {
    std::string bytes(4096, '\0');
    for (size_t i = 0; i < bytes.size(); ++i) {
      bytes[i] = char(i % 251);
    }
    path_ = dir_.Write("disk.img", bytes);
    // Opened read-write because the write tests go through this same descriptor.
    fd_ = ::open(path_.c_str(), O_RDWR);
  }
  void TearDown() override { ::close(fd_); }

  test::TempDir dir_;
  std::string path_;
  int fd_ = -1;
};

TEST_F(DiskIOTest, Version4RefusesMisalignedPositions) {
  uint8_t buf[512];
  foundation::diag::Capture capture;
  // 1025 is not a multiple of 512, so version 4 refuses it and logs why; 1024 is accepted and
  // returns the full 512 bytes.
  EXPECT_EQ(recdb::v4::Disk_Read(fd_, 1024 + 1, buf, 512, 0), -1);
  EXPECT_EQ(capture.Text(), "Disk_Read pos is not aligned 512\n");
  EXPECT_EQ(recdb::v4::Disk_Read(fd_, 1024, buf, 512, 0), 512);
  EXPECT_EQ(buf[0], 1024 % 251);
}

TEST_F(DiskIOTest, Version3ReadsAnySpanThroughSectors) {
  uint8_t buf[28];
  // Bytes 540 to 567 lie inside the second 512-byte sector and start off a sector boundary, a span
  // that version 4 would refuse.
  EXPECT_EQ(recdb::v3::Disk_Read(fd_, 540, buf, 28, 0), 28);
  for (int i = 0; i < 28; ++i) {
    EXPECT_EQ(buf[i], (540 + i) % 251);
  }
}

// Version 3 writes any span, the rest of its sectors kept; nothing past the disk's end.
TEST_F(DiskIOTest, Version3WritesAnySpanThroughSectors) {
  const uint8_t zeros[28] = {};
  EXPECT_EQ(recdb::v3::Disk_Write(fd_, 540, zeros, 28, 0), 28);
  const std::string bytes = test::ReadAll(path_);
  ASSERT_EQ(bytes.size(), 4096u);
  // The check covers 500 to 599 so that the untouched bytes on both sides of the written span, in
  // the same sector, are proven unchanged.
  for (size_t i = 500; i < 600; ++i) {
    EXPECT_EQ(bytes[i], i >= 540 && i < 568 ? char(0) : char(i % 251)) << i;
  }
  foundation::diag::Capture capture;
  // 4090 + 28 = 4118 passes 4096, so the write is refused and the size check shows that nothing
  // was appended.
  EXPECT_EQ(recdb::v3::Disk_Write(fd_, 4090, zeros, 28, 0), -1);
  EXPECT_EQ(test::ReadAll(path_).size(), 4096u);
}

// Each call ends past the 4096-byte image: 4096 + 512, 4000 + 100 = 4100, and 1 << 40, which the
// message prints as 1099511627776.
TEST_F(DiskIOTest, PositionsPastTheEndAreRefused) {
  uint8_t buf[512] = {};
  foundation::diag::Capture capture;
  EXPECT_EQ(recdb::v4::Disk_Read(fd_, 4096, buf, 512, 0), -1);
  EXPECT_EQ(recdb::v3::Disk_Read(fd_, 4000, buf, 100, 0), -1);
  EXPECT_EQ(recdb::v4::Disk_Write(fd_, int64_t(1) << 40, buf, 512, 0), -1);
  EXPECT_EQ(capture.Text(),
            "Disk_Read pos:4096 size:512 passes the end of the disk (4096 bytes)\n"
            "Disk_Read pos:4000 size:100 passes the end of the disk (4096 bytes)\n"
            "Disk_Write pos:1099511627776 size:512 passes the end of the disk (4096 bytes)\n");
  // fstat on the descriptor confirms that the refused write at 1 << 40 did not extend the file.
  struct stat st {};
  ::fstat(fd_, &st);
  EXPECT_EQ(st.st_size, 4096);  // the image did not grow
}

// The partition table starts at 0x1BE with 16-byte entries and a little-endian starting sector at
// offset 8; entry one's bytes 0x00, 0x08 give sector 2048, so the base is 2048 * 512 = 1048576. A
// missing file or one too short for a boot sector yields 0.
TEST_F(DiskIOTest, BaseOffsetComesFromPartitionEntryOne) {
  std::string mbr(512, '\0');
  mbr[0x1BE + 16 + 8] = 0x00;
  mbr[0x1BE + 16 + 9] = 0x08;  // sector 2048
  const std::string image = dir_.Write("mbr.img", mbr);
  EXPECT_EQ(recdb::BaseOffset(image), 2048 * 512);
  EXPECT_EQ(recdb::BaseOffset(dir_.File("missing")), 0);
  EXPECT_EQ(recdb::BaseOffset(dir_.Write("short.img", "x")), 0);
}

class DBFileTest : public ::testing::Test {
 protected:
  test::TempDir dir_;
};

TEST_F(DBFileTest, ReadsWholeBlocksOfTheGroup) {
  const std::string dat = dir_.File("g.dat"), idx = dir_.Write("g.idx", "");
  // A sparse 128 MiB data file holds 32 blocks of 4194304 bytes, numbered 0 to 31, so block 31 is
  // the last that reads and 32 fails.
  ASSERT_EQ(::truncate(dir_.Write("g.dat", "").c_str(), 128LL << 20), 0);
  recdb::v4::DBBlkHdr h;
  h.count = 7;
  test::WriteAt(dat, 31LL * 4194304, &h, sizeof h);

  recdb::v4::DBFile file;
  foundation::diag::Capture capture;
  ASSERT_EQ(file.open(dat, idx, true), 0);
  EXPECT_EQ(capture.Text(), "DBFile::DBFile open '" + dat + "'\nDBFile::DBFile open '" + idx + "'\n");
  recdb::v4::DBDataBlk block;
  EXPECT_EQ(file.readDataBlk(31, block), 0);
  EXPECT_EQ(block.hdr().count, 7u);
  capture.Clear();
  EXPECT_EQ(file.readDataBlk(32, block), -1);
  EXPECT_EQ(capture.Text(), "DBFile::readDataBlk failed to read blkNo:32\n");
  recdb::v4::DBBlkHdr read;
  EXPECT_EQ(file.readDataBlkHdr(31, read), 0);
  EXPECT_EQ(read.count, 7u);
  EXPECT_EQ(file.readDataBlkHdr(5000, read), -1);  // far past the file, no wrap onto a block
}

// The data file exists but the index file does not, so opening fails on the index; the second open
// fails earlier, on the data file, with a differently worded message.
TEST_F(DBFileTest, AMissingIndexFileFailsTheOpening) {
  const std::string dat = dir_.Write("g.dat", "x"), idx = dir_.File("g.idx");
  recdb::v3::DBFile file;
  foundation::diag::Capture capture;
  EXPECT_EQ(file.open(dat, idx, true), -1);
  EXPECT_TRUE(capture.Contains("DBFile::DBFile failed to open '" + idx + "'\n"));
  EXPECT_EQ(file.open(dir_.File("none.dat"), idx, true), -1);
  EXPECT_TRUE(capture.Contains("DBFile::DBFile failed to open '" + dir_.File("none.dat") + "' file\n"));
}

class DBDiskTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fixed UTC zone keeps anything DBDisk converts from time stamps independent of the host's
    // zone.
    setenv("TZ", "UTC0", 1);
    tzset();
  }
  test::TempDir dir_;
};

// A version 4 image opened by the version 3 class returns -2, not -1, and the master index it read
// still reports version 4, while the disk stays closed.
TEST_F(DBDiskTest, AVersion4DiskGivenToTheVersion3ClassIsTheOtherVersion) {
  test::Image<recdb::V4> image(dir_.File("v4.img"), 4);
  recdb::v3::DBDisk disk(image.path(), 0);
  foundation::diag::Capture capture;
  EXPECT_EQ(disk.open(), -2);
  EXPECT_TRUE(capture.Contains("DBDisk::readMasterIdx old database '" + image.path() + "' version:0x04\n"));
  EXPECT_TRUE(capture.Contains("DBDisk::open failed to readMasterIdx n:-2\n"));
  EXPECT_EQ(disk.masterIdx().version, 4);
  EXPECT_FALSE(disk.isOpen());
}

TEST_F(DBDiskTest, ABadSignatureFails) {
  test::Image<recdb::V4> image(dir_.File("v4.img"), 4);
  recdb::MasterIdxRecord mi = image.mi();
  // Only the signature is changed, so -1 here is a failure apart from the version mismatch above.
  mi.signature = 0x4321;
  image.masterIdx(mi);
  recdb::v4::DBDisk disk(image.path(), 0);
  foundation::diag::Capture capture;
  EXPECT_EQ(disk.open(), -1);
  EXPECT_TRUE(capture.Contains("DBDisk::readMasterIdx invalid signature '" + image.path() + "'\n"));
}

// Headers sit at groups 0, 1024 and 1499 of 1500 with ends 50, 10, 30 out of order; the list comes
// back sorted by end and stamped with the disk number 3 given to the constructor.
TEST_F(DBDiskTest, GroupHeaderTableIsReadInRunsAndSortedByEnd) {
  test::Image<recdb::V4> image(dir_.File("v4.img"), 1500);
  const uint32_t ends[] = {50, 10, 30};
  const uint32_t groups[] = {0, 1024, 1499};
  for (int i = 0; i < 3; ++i) {
    recdb::v4::DBBlkGrpHdr h;
    h.used = 1;
    h.blkGrpNo = groups[i];
    h.start = ends[i] - 5;
    h.end = ends[i];
    image.group(groups[i], h);
  }
  // What follows the table in the second run is not a group header.
  const uint8_t used = 1;
  // A used flag just past the end of the 1500-entry table must be ignored, so a list of exactly 3
  // proves the read stops at totalBlkGrpCount.
  image.put(image.mi().blkGrpHdrPos(1500) + 24, &used, 1);
  recdb::v4::DBDisk disk(image.path(), 3);
  ASSERT_EQ(disk.open(), 0);
  std::vector<recdb::v4::DBBlkGrpHdr> list;
  foundation::diag::Capture capture;
  ASSERT_EQ(disk.readBlkGrpHdrList(list), 0);
  EXPECT_EQ(capture.Text(), "DBDisk::readBlkGrpHdrList totalBlkGrpCount:1500\n");
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0].end, 10u);
  EXPECT_EQ(list[1].end, 30u);
  EXPECT_EQ(list[2].end, 50u);
  EXPECT_EQ(list[0].diskNo, 3u);
  uint32_t start = 0, end = 0;
  // readStartEnd answers the smallest start, 10 - 5 = 5, and the largest end, 50.
  EXPECT_EQ(disk.readStartEnd(start, end), 0);
  EXPECT_EQ(start, 5u);
  EXPECT_EQ(end, 50u);
}

TEST_F(DBDiskTest, Version3GroupHeadersAreReadOneByOne) {
  test::Image<recdb::V3> image(dir_.File("v3.img"), 10);
  recdb::v3::DBBlkGrpHdr h;
  h.used = 1;
  h.blkGrpNo = 9;
  h.end = 99;
  image.group(9, h);
  recdb::v3::DBDisk disk(image.path(), 1);
  ASSERT_EQ(disk.open(), 0);
  std::vector<recdb::v3::DBBlkGrpHdr> list;
  ASSERT_EQ(disk.readBlkGrpHdrList(list), 0);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].blkGrpNo, 9u);
  EXPECT_EQ(list[0].diskNo, 1u);
}

TEST_F(DBDiskTest, IndexCountsAtAndPastTheLimit) {
  test::Image<recdb::V4> image(dir_.File("v4.img"), 2);
  recdb::v4::DBDataIdxBlkHdr h;
  h.used = 1;
  // 22912 entries are accepted; 22913 gives the logged size 458260, which is 22913 * 20, and the
  // read fails after the logged rebuild attempt.
  h.count = 22912;
  image.index(0, h);
  h.count = 22913;
  image.index(1, h);
  recdb::v4::DBDisk disk(image.path(), 0);
  ASSERT_EQ(disk.open(), 0);
  auto idx = std::make_unique<recdb::v4::DBDataIdxBlk>();
  EXPECT_EQ(disk.readDataIdxBlk(0, *idx), 0);
  EXPECT_EQ(idx->count(), 22912u);
  foundation::diag::Capture capture;
  EXPECT_EQ(disk.readDataIdxBlk(1, *idx), -1);
  EXPECT_TRUE(capture.Contains("DBDisk::readDataIdxBlk invalid hdr size:458260\n"));
  EXPECT_TRUE(capture.Contains("DBDisk::readDataIdxBlk retryCount:0\n"));
}

TEST_F(DBDiskTest, AnEmptyIndexIsAnsweredAfterOneRebuildAttempt) {
  test::Image<recdb::V4> image(dir_.File("v4.img"), 2);
  // The first MiB is compared afterwards to show that, without repairs switched on, the rebuild
  // attempt wrote nothing.
  const std::string before = test::Head(image.path(), 1 << 20);
  recdb::v4::DBDisk disk(image.path(), 0);
  ASSERT_EQ(disk.open(), 0);
  auto idx = std::make_unique<recdb::v4::DBDataIdxBlk>();
  foundation::diag::Capture capture;
  EXPECT_EQ(disk.readDataIdxBlk(1, *idx), 0);
  EXPECT_EQ(capture.Text(),
            "DBDisk::readDataIdxBlk blkGrpNo:1 empty data\n"
            "DBDisk::readDataIdxBlk retryCount:0\n"
            "DBDisk::rebuildIdxImpl blkGrpNo:1\n"
            "DBDisk::readDataIdxBlk blkGrpNo:1 empty data\n");
  EXPECT_EQ(test::Head(image.path(), 1 << 20), before);
}

TEST_F(DBDiskTest, GopListOfABlockAndOfAGroup) {
  test::Image<recdb::V4> image(dir_.File("v4.img"), 3);
  recdb::v4::DBBlkGrpHdr g;
  g.used = 1;
  g.count = 2;
  image.group(2, g);
  recdb::v4::DBBlkHdr h;
  h.count = 2;
  // Group 2 has two blocks holding 2 and 1 GOPs; the group list joins them, and the third entry
  // carries block 1, group 2 and disk 4.
  image.block(2, 0, h, {test::Gop<stream::v4::DBGopHdr>(1, 60, 70), test::Gop<stream::v4::DBGopHdr>(2, 60, 70)});
  h.count = 1;
  image.block(2, 1, h, {test::Gop<stream::v4::DBGopHdr>(1, 120, 130)});
  recdb::v4::DBDisk disk(image.path(), 4);
  ASSERT_EQ(disk.open(), 0);
  std::vector<stream::v4::DBGopHdr> gops;
  ASSERT_EQ(disk.readBlkGrpGopHdrList(2, gops), 0);
  ASSERT_EQ(gops.size(), 3u);
  EXPECT_EQ(gops[2].blkNo, 1u);
  EXPECT_EQ(gops[2].blkGrpNo, 2u);
  EXPECT_EQ(gops[2].diskNo, 4u);

  // A count of 9000 makes the list run past its block, so the read fails; group 3 is absent from a
  // 3-group image, and block 32 is past a group's 32 blocks.
  h.count = 9000;  // a list longer than its block
  image.block(2, 1, h);
  foundation::diag::Capture capture;
  EXPECT_EQ(disk.readGopHdrList(2, 1, gops), -1);
  EXPECT_TRUE(capture.Contains("DBDisk::readGopHdrList failed to read GopHdrList\n"));
  EXPECT_EQ(disk.readGopHdrList(3, 0, gops), -1);  // no group 3
  recdb::v4::DBDataBlk block;
  EXPECT_EQ(disk.readDataBlk(2, 32, block), -1);
}

// Group 1 holds two GOPs of channels 1 and 2; its stored index is empty.
test::Image<recdb::V4> ImageWithUnindexedGroup(const std::string& path) {
  // One used block holds both GOPs, but no index block is written for the group, so any read of
  // its index must rebuild it.
  test::Image<recdb::V4> image(path, 2);
  recdb::v4::DBBlkGrpHdr g;
  g.used = 1;
  g.count = 1;
  image.group(1, g);
  recdb::v4::DBBlkHdr h;
  h.count = 2;
  image.block(1, 0, h, {test::Gop<stream::v4::DBGopHdr>(1, 60, 70), test::Gop<stream::v4::DBGopHdr>(2, 60, 70)});
  return image;
}

TEST_F(DBDiskTest, ARebuiltIndexAnswersAndReachesTheDiskOnlyWithRepairsOn) {
  for (const bool repair : {false, true}) {
    const auto image = ImageWithUnindexedGroup(dir_.File("v4.img"));
    const std::string before = test::Head(image.path(), 1 << 20);
    recdb::v4::DBDisk disk(image.path(), 0);
    disk.setRepairIndexes(repair);
    ASSERT_EQ(disk.open(), 0);
    auto idx = std::make_unique<recdb::v4::DBDataIdxBlk>();
    foundation::diag::Capture capture;
    ASSERT_EQ(disk.readDataIdxBlk(1, *idx), 0);
    EXPECT_EQ(idx->count(), 2u) << repair;
    // Channels 1 and 2 combine into the channel mask 0x6, bits 1 and 2.
    EXPECT_EQ(idx->hdr().ch, 0x6) << repair;
    EXPECT_TRUE(disk.isOpen());
    EXPECT_EQ(capture.Contains("DBDisk::writeDataIdxBlk repaired blkGrpNo:1 on '" + image.path() + "'\n"), repair);
    // Only with repairs on does the first MiB change, and a second DBDisk then reads the stored
    // index without logging a rebuild.
    EXPECT_EQ(test::Head(image.path(), 1 << 20) == before, !repair);

    // What the disk holds now: the repaired index needs no rebuild; the untouched one is rebuilt again.
    recdb::v4::DBDisk again(image.path(), 0);
    ASSERT_EQ(again.open(), 0);
    capture.Clear();
    ASSERT_EQ(again.readDataIdxBlk(1, *idx), 0);
    EXPECT_EQ(idx->count(), 2u);
    EXPECT_EQ(capture.Contains("DBDisk::rebuildIdxImpl"), !repair);
  }
}

// The disk stays readable through its descriptor while its path no longer names a disk: the write-back
// cannot open it (a FIFO is refused before any open that could block).
TEST_F(DBDiskTest, ARepairThatCannotBeWrittenStillAnswersFromMemory) {
  const auto image = ImageWithUnindexedGroup(dir_.File("v4.img"));
  recdb::v4::DBDisk disk(image.path(), 0);
  disk.setRepairIndexes(true);
  ASSERT_EQ(disk.open(), 0);
  // Renaming keeps the open descriptor on the image while the path now names a FIFO, so the
  // write-back must reopen by path and is refused.
  ASSERT_EQ(::rename(image.path().c_str(), dir_.File("moved.img").c_str()), 0);
  ASSERT_EQ(::mkfifo(image.path().c_str(), 0644), 0);
  auto idx = std::make_unique<recdb::v4::DBDataIdxBlk>();
  foundation::diag::Capture capture;
  // The rebuild still returns 0 with both GOPs from memory even though every step of the
  // write-back failed.
  EXPECT_EQ(disk.rebuildIdx(1, *idx), 0);
  EXPECT_EQ(idx->count(), 2u);
  EXPECT_TRUE(capture.Contains("OpenDrive '" + image.path() + "' is a FIFO, not a disk image or block device\n"));
  EXPECT_TRUE(capture.Contains("DBDisk::rebuildIdx failed to open '" + image.path() + "'\n"));
  EXPECT_TRUE(capture.Contains("DBDisk::writeIdx failed to writeDataIdxBlk blkGrpNo:1\n"));
}

TEST_F(DBDiskTest, AGroupCountBeyondTheDiskIsRefusedBeforeAnyTableRead) {
  test::Image<recdb::V4> image(dir_.File("v4.img"), 2);
  recdb::MasterIdxRecord mi = image.mi();
  mi.totalBlkGrpCount = 0xFFFFFFFF;
  image.masterIdx(mi);
  recdb::v4::DBDisk disk(image.path(), 0);
  // open accepts 0xFFFFFFFF groups; only readBlkGrpHdrList checks the table size against the disk
  // and refuses before reading.
  ASSERT_EQ(disk.open(), 0);
  std::vector<recdb::v4::DBBlkGrpHdr> list;
  foundation::diag::Capture capture;
  EXPECT_EQ(disk.readBlkGrpHdrList(list), -1);
  EXPECT_TRUE(capture.Contains("DBDisk::readBlkGrpHdrList totalBlkGrpCount:4294967295 passes the end of the disk"));
}

TEST_F(DBDiskTest, ATruncatedImageFailsItsReads) {
  test::Image<recdb::V4> image(dir_.File("v4.img"), 100);
  // Keeping only 4096 bytes past the base leaves the 100-group header table running past the end,
  // so the table read fails.
  ASSERT_EQ(::truncate(image.path().c_str(), image.base() + 4096), 0);
  recdb::v4::DBDisk disk(image.path(), 0);
  ASSERT_EQ(disk.open(), 0);
  std::vector<recdb::v4::DBBlkGrpHdr> list;
  foundation::diag::Capture capture;
  EXPECT_EQ(disk.readBlkGrpHdrList(list), -1);
  EXPECT_TRUE(capture.Contains("passes the end of the disk"));
}

}  // namespace

}  // namespace orvanto::recdb
