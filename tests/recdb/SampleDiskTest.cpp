// Generated disk images and .dat pairs, read back through the database classes and the CLI.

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
#include "RecdbTestSupport.h"

namespace {

struct CountingControl final : orvanto::diskbackup::CopyControl {
  bool StopRequested() const override { return false; }
  void Written(uint64_t bytes) override { written += bytes; }
  uint64_t written = 0;
};

class SampleDiskTest : public ::testing::Test {
 protected:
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
    size_t gops = 0;
    auto block = std::make_unique<recdb::BasicDataBlk<Tr>>();
    for (uint32_t b = 0; b < g.count; ++b) {
      EXPECT_EQ(disk.readDataBlk(g.blkGrpNo, b, *block), 0);
      for (const auto& h : block->gopHdrList()) {
        const auto gop = Tr::kVersion == 4 ? fromVersion4Image(block->gopImage(h)) : fromVersion3Image(block->gopImage(h));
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
    disk.wrap = true;
    sample::SampleSummary summary;
    std::string error;
    const std::string path = dir_.File("disk.img");
    ASSERT_TRUE(sample::WriteDiskImage(path, disk, options_, summary, error)) << error;
    recdb::BasicDB<Tr> db(dir_.File("none.csv"), dir_.File("none"));
    diag::Capture capture;
    ASSERT_EQ(db.initialize(0, {recdb::BasicDisk<Tr>(path)}), 0);
    const auto groups = db.blkGrpHdrList();
    ASSERT_EQ(groups.size(), 3u);
    EXPECT_GT(groups.front().blkGrpNo, groups.back().blkGrpNo);  // wrapped numbering
    size_t gops = 0;
    for (const auto& g : groups) {
      gops += CheckGroup(db.disk(0), g);
    }
    EXPECT_EQ(gops, summary.gops);

    recdb::BasicReader<Tr> reader(db);
    recdb::DBMonth month;
    ASSERT_EQ(reader.month(2025, 6, month), 0);
    EXPECT_EQ(month.cell(1).hasData, 1);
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
    const orvanto::diskbackup::Row row{0, groups[1].blkGrpNo, groups[1].start, groups[1].end};
    orvanto::diskbackup::CopiedGroup copied;
    orvanto::diskbackup::Outcome failure;
    ASSERT_TRUE(orvanto::diskbackup::CopyGroup(db.disk(0), row, out, control, copied, failure)) << failure.reason;
    EXPECT_EQ(control.written, 128u << 20);
    recdb::BasicDBFile<Tr> file;
    const std::string dat = recdb::BackupPairPath(out, 0, groups[1].blkGrpNo, "dat");
    ASSERT_EQ(file.open(dat, recdb::BackupPairPath(out, 0, groups[1].blkGrpNo, "idx"), true), 0);
    typename Tr::BlkHdr h;
    ASSERT_EQ(file.readDataBlkHdr(0, h), 0);
    EXPECT_EQ(h.grp.start, groups[1].start);
    EXPECT_EQ(h.grp.blkGrpNo, groups[1].blkGrpNo);
    EXPECT_EQ(std::filesystem::file_size(dat), 128u << 20);
    // A second copy moves the first pair aside; SHA256SUMS lists all four.
    ASSERT_TRUE(orvanto::diskbackup::CopyGroup(db.disk(0), row, out, control, copied, failure)) << failure.reason;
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
  disk.sparse = true;
  sample::SampleSummary summary;
  std::string error;
  const std::string path = dir_.File("sparse.img");
  ASSERT_TRUE(sample::WriteDiskImage(path, disk, options_, summary, error)) << error;
  recdb::v4::DB db(dir_.File("none.csv"), dir_.File("none"));
  diag::Capture capture;
  ASSERT_EQ(db.initialize(0, {recdb::v4::DBDisk(path)}), 0);
  EXPECT_EQ(db.blkGrpHdrList().size(), 50u);
  recdb::v4::DBReader reader(db);
  recdb::DBMonth month;
  ASSERT_EQ(reader.month(2025, 6, month), 0);
  for (int d = 1; d <= 11; ++d) {  // from noon of the 1st to noon of the 11th
    EXPECT_EQ(month.cell(d).hasData, 1) << d;
  }
  EXPECT_EQ(month.cell(12).hasData, 0);
}

// orvanto-cli disk verbs over a generated image.
std::string RunCli(const std::string& args, int& status) {
  const std::string out = std::filesystem::temp_directory_path() / ("recdb-cli-" + std::to_string(::getpid()));
  status = std::system((std::string(ORVANTO_CLI) + " " + args + " >" + out + " 2>/dev/null").c_str());
  std::string text = test::ReadAll(out);
  std::filesystem::remove(out);
  return text;
}

TEST_F(SampleDiskTest, CliVerbsAnswerWithTheRecords) {
  sample::DiskImageOptions disk;
  disk.groups = 2;
  sample::SampleSummary summary;
  std::string error;
  const std::string path = dir_.File("disk.img");
  ASSERT_TRUE(sample::WriteDiskImage(path, disk, options_, summary, error)) << error;
  const std::string tz = "--tz-csv " + dir_.File("none.csv") + " --zone-file " + dir_.File("none") + " ";
  int status = 0;
  EXPECT_EQ(RunCli(tz + "--json disk month " + path + " 2025 6", status),
            "{\"day\":1,\"dst\":0,\"ch\":3,\"event\":0,\"diskNo\":0,\"blkGrpNo\":0,\"blkNo\":0}\n"
            "{\"day\":2,\"dst\":0,\"ch\":3,\"event\":0,\"diskNo\":0,\"blkGrpNo\":1,\"blkNo\":0}\n");
  EXPECT_EQ(status, 0);
  const std::string groups = RunCli(tz + "disk groups " + path, status);
  EXPECT_NE(groups.find("blkGrpNo=1 count=2 start=2025-06-02 00:00:00"), std::string::npos) << groups;
  const std::string day = RunCli(tz + "disk day " + path + " 2025 6 1", status);
  EXPECT_EQ(day.substr(0, day.find('\n')), "ch=0 hour=12 minute=0 event=0 diskNo=0 blkGrpNo=0 blkNo=0");
  const std::string list = RunCli(tz + "disk backup-list " + path + " \"2025-06-01 12:00:00\" \"2025-06-01 13:00:00\"", status);
  EXPECT_NE(list.find("blkGrpNo=0"), std::string::npos) << list;
  EXPECT_EQ(list.find("blkGrpNo=1"), std::string::npos) << list;
  const std::string info = RunCli(tz + "--json disk info " + path, status);
  EXPECT_NE(info.find("\"base\":1048576"), std::string::npos) << info;
  EXPECT_NE(info.find("\"totalBlkGrpCount\":4"), std::string::npos) << info;
  RunCli(tz + "disk blocks " + path + " 99", status);
  EXPECT_NE(status, 0);
  RunCli(tz + "disk month " + dir_.File("missing.img") + " 2025 6", status);
  EXPECT_NE(status, 0);
}

TEST_F(SampleDiskTest, MkdemoWritesPairsAndImages) {
  const std::string tz = "--tz-csv " + dir_.File("none.csv") + " --zone-file " + dir_.File("none") + " ";
  const std::string out = dir_.File("demo");
  int status = 0;
  RunCli("mkdemo " + out + " --dat v3 --seconds 3 --channels 1", status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(std::filesystem::file_size(out + "/0000-00000000.dat"), 128u << 20);
  EXPECT_TRUE(std::filesystem::exists(out + "/0000-00000000.idx"));
  RunCli("mkdemo " + out + " --disk v4 --groups 3 --wrap --seconds 3 --channels 1", status);
  EXPECT_EQ(status, 0);
  const std::string groups = RunCli(tz + "disk groups " + out + "/disk-v4.img", status);
  EXPECT_NE(groups.find("blkGrpNo=4 count=1"), std::string::npos) << groups;  // the oldest, wrapped
  RunCli("mkdemo " + out + " --dat v4 --disk v4", status);
  EXPECT_NE(status, 0);
}

}  // namespace
