// Generated disk images and .dat pairs, read back through the database classes.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "diskbackup/GroupCopy.h"
#include "foundation/Diagnostics.h"
#include "recdb/BackupPair.h"
#include "recdb/DB.h"
#include "recdb/DBFile.h"
#include "recdb/DBReader.h"
#include "sample/RecorderDisk.h"
#include "stream/GopConversion.h"
#include "support/RecdbTestSupport.h"

namespace orvanto::recdb {

namespace {

// Never asks the copy to stop and adds up the bytes reported written, so a test can check how much
// one group copy wrote.
struct CountingControl final : orvanto::diskbackup::CopyControl {
  bool StopRequested() const override { return false; }
  void Written(uint64_t bytes) override { written += bytes; }
  uint64_t written = 0;
};

class SampleDiskTest : public ::testing::Test {
 protected:
  // Samples carry two channels of 20 seconds each, starting at noon on 1 June UTC.
  void SetUp() override {
    setenv("TZ", "UTC0", 1);
    tzset();
    options_.channels = 2;
    options_.seconds = 20;
    options_.start = int32_t(test::Local(2025, 6, 1, 12));
  }

  // Every GOP of every used block of group g decodes to as many frames as its header says.
  template <class Tr>
  size_t CheckGroup(recdb::BasicDisk<Tr>& disk, const typename Tr::BlkGrpHdr& g) {
    // The block object is reused for every block of the group.
    size_t gops = 0;
    auto block = std::make_unique<recdb::BasicDataBlk<Tr>>();
    for (uint32_t b = 0; b < g.count; ++b) {
      EXPECT_EQ(disk.readDataBlk(g.blkGrpNo, b, *block), 0);
      for (const auto& h : block->gopHdrList()) {
        // The GOP image is converted by the parser of the disk's version; each frame count must
        // match its header and be nonzero.
        const auto gop = Tr::kVersion == 4 ? stream::fromVersion4Image(block->gopImage(h)) : stream::fromVersion3Image(block->gopImage(h));
        EXPECT_EQ(gop->hdr().frameCount(), h.frameCount());
        EXPECT_GT(h.frameCount(), 0);
        ++gops;
      }
    }
    return gops;
  }

  template <class Tr>
  void ImageReadsBack(int version) {
    sample::DiskImageOptions disk;
    disk.version = version;
    disk.groups = 3;
    // wrap makes the sample numbering wrap, so the first group listed has a higher number than the
    // last.
    disk.wrap = true;
    sample::SampleSummary summary;
    std::string error;
    const std::string path = dir_.File("disk.img");
    ASSERT_TRUE(sample::WriteDiskImage(path, disk, options_, summary, error)) << error;
    recdb::BasicDB<Tr> db(dir_.File("none.csv"), dir_.File("none"));
    foundation::diag::Capture capture;
    ASSERT_EQ(db.initialize(0, {recdb::BasicDisk<Tr>(path)}), 0);
    const auto groups = db.blkGrpHdrList();
    ASSERT_EQ(groups.size(), 3u);
    EXPECT_GT(groups.front().blkGrpNo, groups.back().blkGrpNo);  // wrapped numbering
    size_t gops = 0;
    for (const auto& g : groups) {
      gops += CheckGroup(db.disk(0), g);
    }
    // The GOPs decoded over all three groups must match the number the sample writer reported.
    EXPECT_EQ(gops, summary.gops);

    recdb::BasicReader<Tr> reader(db);
    recdb::DBMonth month;
    ASSERT_EQ(reader.month(2025, 6, month), 0);
    EXPECT_EQ(month.cell(1).hasData, 1);
    // 0x3 means channels 0 and 1, the two sample channels, so channel 2 below has no data.
    EXPECT_EQ(month.cell(1).ch, 0x3);
    auto day = std::make_unique<recdb::DBDay>();
    ASSERT_EQ(reader.day(2025, 6, 1, month.cell(1), *day, false), 0);
    EXPECT_EQ(day->cell(1, 12, 0).hasData, 1);
    EXPECT_EQ(day->cell(1, 20, 0).hasData, 1);  // the second group, 8 hours on
    EXPECT_EQ(day->cell(2, 12, 0).hasData, 0);

    // The copy of a group reads back as a .dat pair of the same version.
    const std::string out = dir_.File("out");
    std::filesystem::create_directories(out);
    CountingControl control;
    // The row names disk 0 and the middle group with its own start and end.
    const orvanto::diskbackup::Row row{0, groups[1].blkGrpNo, groups[1].start, groups[1].end};
    orvanto::diskbackup::CopiedGroup copied;
    orvanto::diskbackup::Outcome failure;
    ASSERT_TRUE(orvanto::diskbackup::CopyGroup(db.disk(0), row, out, control, copied, failure)) << failure.reason;
    // A group copy writes 128 MiB for either version: 32 blocks of 4 MiB or 64 of 2 MiB.
    EXPECT_EQ(control.written, 128u << 20);
    recdb::BasicDBFile<Tr> file;
    const std::string dat = recdb::BackupPairPath(out, 0, groups[1].blkGrpNo, "dat");
    ASSERT_EQ(file.open(dat, recdb::BackupPairPath(out, 0, groups[1].blkGrpNo, "idx"), true), 0);
    typename Tr::BlkHdr h;
    // Block 0's header carries the group's start and number, so the copied file can be traced back
    // to its group.
    ASSERT_EQ(file.readDataBlkHdr(0, h), 0);
    EXPECT_EQ(h.grp.start, groups[1].start);
    EXPECT_EQ(h.grp.blkGrpNo, groups[1].blkGrpNo);
    EXPECT_EQ(std::filesystem::file_size(dat), 128u << 20);
    file.close();  // a pair open as a recording is never moved aside
    // A second copy moves the first pair aside; SHA256SUMS lists all four.
    ASSERT_TRUE(orvanto::diskbackup::CopyGroup(db.disk(0), row, out, control, copied, failure)) << failure.reason;
    // Two pairs of .dat and .idx files plus SHA256SUMS make the five entries.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(out), std::filesystem::directory_iterator()), 5);
  }

  test::TempDir dir_;
  sample::SampleOptions options_;
};

TEST_F(SampleDiskTest, Version4ImageReadsBack) { ImageReadsBack<recdb::V4>(4); }
TEST_F(SampleDiskTest, Version3ImageReadsBack) { ImageReadsBack<recdb::V3>(3); }

TEST_F(SampleDiskTest, DatPairsOfBothVersions) {
  for (int version : {3, 4}) {
    const std::string folder = dir_.File("v" + std::to_string(version));
    std::filesystem::create_directories(folder);
    sample::SampleSummary summary;
    std::string error;
    ASSERT_TRUE(sample::WriteDatPair(folder, version, options_, summary, error)) << error;
    // Disk 0 and group 0 name the single pair that WriteDatPair writes.
    const std::string dat = recdb::BackupPairPath(folder, 0, 0, "dat"), idx = recdb::BackupPairPath(folder, 0, 0, "idx");
    // Told apart as playback tells them: the version nibble of block 0's header.
    recdb::v4::DBFile v4;
    ASSERT_EQ(v4.open(dat, idx, true), 0);
    recdb::v4::DBBlkHdr h;
    ASSERT_EQ(v4.readDataBlkHdr(0, h), 0);
    EXPECT_EQ(h.version() != 0, version == 4);
    EXPECT_GT(summary.gops, 0u);
    EXPECT_GT(std::filesystem::file_size(idx), 0u);
  }
}

TEST_F(SampleDiskTest, SparseGroupsCarryHeadersAndIndexesOnly) {
  sample::DiskImageOptions disk;
  disk.groups = 50;
  disk.days = 10;
  // Sparse groups carry headers and indexes but no GOP data; 50 groups spread over 10 days.
  disk.sparse = true;
  sample::SampleSummary summary;
  std::string error;
  const std::string path = dir_.File("sparse.img");
  ASSERT_TRUE(sample::WriteDiskImage(path, disk, options_, summary, error)) << error;
  recdb::v4::DB db(dir_.File("none.csv"), dir_.File("none"));
  foundation::diag::Capture capture;
  ASSERT_EQ(db.initialize(0, {recdb::v4::DBDisk(path)}), 0);
  EXPECT_EQ(db.blkGrpHdrList().size(), 50u);
  recdb::v4::DBReader reader(db);
  recdb::DBMonth month;
  ASSERT_EQ(reader.month(2025, 6, month), 0);
  for (int d = 1; d <= 11; ++d) {  // from noon of the 1st to noon of the 11th
    EXPECT_EQ(month.cell(d).hasData, 1) << d;
  }
  // The 12th lies past the last group, ending at noon on the 11th, so it stays empty.
  EXPECT_EQ(month.cell(12).hasData, 0);
}

}  // namespace

}  // namespace orvanto::recdb
