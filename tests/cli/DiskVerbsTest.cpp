// The disk verbs and mkdemo's disk forms over generated images.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <vector>

#include "recdb/Version.h"
#include "sample/RecorderDisk.h"
#include "support/CliRun.h"
#include "support/DiskImages.h"
#include "support/RecdbTestSupport.h"

namespace orvanto::cli {

namespace {

// Runs orvanto-cli's disk verbs (month, groups, day, backup-list, info, blocks, copy, play
// --block) and mkdemo on disk images generated in a temporary folder, and compares the printed
// records with the layout the generator wrote. SetUp sets TZ to UTC0 for this process, and the
// child processes it starts inherit that; Tz() names time-zone files that do not exist, so the
// verbs keep to that zone. RunCli returns standard output only and passes the exit code back
// through its reference argument; tests that need standard error call test::RunCli directly. The
// version 3 test damages one index block in copies of an intact image and checks that queries,
// copies and --repair-index still give the intact answers.
class DiskVerbs : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("TZ", "UTC0", 1);
    // tzset makes this process's own time functions see the new TZ as well.
    tzset();
  }

  // Time-zone files that do not exist: the verbs then keep to the local zone (TZ).
  std::string Tz() const { return "--tz-csv " + dir_.File("none.csv") + " --zone-file " + dir_.File("none") + " "; }

  // The records printed on standard output; status gets the exit code.
  std::string RunCli(const std::string& args, int& status) {
    // The CLI runs in the fixture's folder.
    const test::CliResult result = test::RunCli(args, dir_.Path());
    status = result.exitCode;
    // Standard error is dropped here; the tests that check it call test::RunCli themselves.
    return result.out;
  }

  test::TempDir dir_;
};

TEST_F(DiskVerbs, CliVerbsAnswerWithTheRecords) {
  sample::DiskImageOptions disk;
  // Two groups; the month record below shows group 0 recording on June 1 and group 1 on June 2.
  disk.groups = 2;
  const std::string path = test::WriteImage(dir_.File("disk.img"), disk);
  const std::string tz = Tz();
  int status = 0;
  // One record for each day that has recordings, pointing at the first block holding that day.
  EXPECT_EQ(RunCli(tz + "--json disk month " + path + " 2025 6", status),
            "{\"day\":1,\"dst\":0,\"ch\":3,\"event\":0,\"diskNo\":0,\"blkGrpNo\":0,\"blkNo\":0}\n"
            "{\"day\":2,\"dst\":0,\"ch\":3,\"event\":0,\"diskNo\":0,\"blkGrpNo\":1,\"blkNo\":0}\n");
  EXPECT_EQ(status, 0);
  const std::string groups = RunCli(tz + "disk groups " + path, status);
  // Group 1 uses two blocks and starts at midnight on June 2.
  EXPECT_NE(groups.find("blkGrpNo=1 count=2 start=2025-06-02 00:00:00"), std::string::npos) << groups;
  const std::string day = RunCli(tz + "disk day " + path + " 2025 6 1", status);
  // Only the first line, the day's earliest entry, is compared.
  EXPECT_EQ(day.substr(0, day.find('\n')), "ch=0 hour=12 minute=0 event=0 diskNo=0 blkGrpNo=0 blkNo=0");
  // A range inside June 1 selects group 0 and leaves out group 1, which starts the next day.
  const std::string list = RunCli(tz + "disk backup-list " + path + " \"2025-06-01 12:00:00\" \"2025-06-01 13:00:00\"", status);
  EXPECT_NE(list.find("blkGrpNo=0"), std::string::npos) << list;
  EXPECT_EQ(list.find("blkGrpNo=1"), std::string::npos) << list;
  const std::string info = RunCli(tz + "--json disk info " + path, status);
  // 1048576 is 2048 * 512, the same base the version 3 test adds to index positions.
  EXPECT_NE(info.find("\"base\":1048576"), std::string::npos) << info;
  // Four groups in total for an image written with two, matching the groups + 2 the version 3 test
  // gives its master index.
  EXPECT_NE(info.find("\"totalBlkGrpCount\":4"), std::string::npos) << info;
  // Group 99 lies past the image's four groups, so the verb fails.
  RunCli(tz + "disk blocks " + path + " 99", status);
  EXPECT_NE(status, 0);
  RunCli(tz + "disk month " + dir_.File("missing.img") + " 2025 6", status);
  EXPECT_NE(status, 0);
}

TEST_F(DiskVerbs, MkdemoWritesPairsAndImages) {
  const std::string tz = Tz();
  const std::string out = dir_.File("demo");
  int status = 0;
  // --dat v3 writes one pair, named 0000-00000000.
  RunCli("mkdemo " + out + " --dat v3 --seconds 3 --channels 1", status);
  EXPECT_EQ(status, 0);
  // 128u << 20 is 134217728 bytes, the size of a .dat.
  EXPECT_EQ(std::filesystem::file_size(out + "/0000-00000000.dat"), 128u << 20);
  EXPECT_TRUE(std::filesystem::exists(out + "/0000-00000000.idx"));
  // Three groups with --wrap, so recording has gone round the disk.
  RunCli("mkdemo " + out + " --disk v4 --groups 3 --wrap --seconds 3 --channels 1", status);
  EXPECT_EQ(status, 0);
  const std::string groups = RunCli(tz + "disk groups " + out + "/disk-v4.img", status);
  EXPECT_NE(groups.find("blkGrpNo=4 count=1"), std::string::npos) << groups;  // the oldest, wrapped
  // Asking for both a .dat and a disk in one run is refused.
  RunCli("mkdemo " + out + " --dat v4 --disk v4", status);
  EXPECT_NE(status, 0);
}

// A version 3 index that is empty or damaged is rebuilt from its group's blocks as a version 4 index is:
// the queries answer as from the intact disk and say so; --repair-index writes the rebuilt index back;
// a copy of the group holds the rebuilt .idx and keeps the disk's own bytes beside it.
TEST_F(DiskVerbs, Version3IndexesAreRebuiltAsVersion4Ones) {
  sample::DiskImageOptions disk;
  // Version 3, so the index layout is the v3 one used below.
  disk.version = 3;
  disk.groups = 2;
  sample::SampleOptions options = test::TwoChannels();
  options.start = int32_t(test::Local(2025, 6, 1));
  options.seconds = 150;  // three minutes at 00:00 and three at 12:00
  const std::string intact = test::WriteImage(dir_.File("intact.img"), disk, options);
  recdb::v3::DBMasterIdx mi;
  // The master index places index blocks by the total group count, so it gets the image's groups +
  // 2, which is 4 here, as disk info reports for a two-group image.
  mi.totalBlkGrpCount = disk.groups + 2;
  // The image's base, 2048 * 512 = 1048576, plus group 1's index position gives the absolute
  // offset of that index block in the file.
  const int64_t index1 = 2048 * 512 + mi.dataIdxBlkPos(1);
  const std::string tz = Tz();
  int status = 0;
  const std::string day = RunCli(tz + "disk day " + intact + " 2025 6 1", status);
  ASSERT_EQ(status, 0);
  // Twelve records from the intact image; each damaged copy must reproduce them exactly.
  ASSERT_EQ(std::count(day.begin(), day.end(), '\n'), 12);

  const std::string zeroed = dir_.File("zeroed.img");
  std::filesystem::copy_file(intact, zeroed);
  // Zeros the size of an index block header, which is the "empty" case.
  const std::vector<uint8_t> zeros(sizeof(recdb::v3::DBDataIdxBlkHdr));
  test::WriteAt(zeroed, index1, zeros.data(), zeros.size());
  const std::string damaged = dir_.File("damaged.img");
  std::filesystem::copy_file(intact, damaged);
  const uint32_t huge = 0x00FFFFFF;  // more entries than an index block holds
  test::WriteAt(damaged, index1 + 16, &huge, sizeof huge);
  for (const std::string& image : {zeroed, damaged}) {
    SCOPED_TRACE(image);
    // Called directly because the rebuild notice on standard error is checked.
    const test::CliResult rebuilt = test::RunCli(tz + "disk day " + image + " 2025 6 1", dir_.Path());
    EXPECT_EQ(rebuilt.exitCode, 0) << rebuilt.err;
    // Standard output is identical to the intact image's, so the rebuilt index gives the same
    // answers.
    EXPECT_EQ(rebuilt.out, day);
    EXPECT_NE(rebuilt.err.find("the index of block group 1 is damaged; it was rebuilt from the group's blocks in memory"),
              std::string::npos) << rebuilt.err;
    // The range covers group 1's noon recordings, which are found through the rebuilt index.
    EXPECT_NE(RunCli(tz + "disk backup-list " + image + " \"2025-06-01 11:00:00\" \"2025-06-01 13:00:00\"", status)
                  .find("blkGrpNo=1"), std::string::npos);
  }

  // The damaged block's stored bytes, read before the copy, so the .idx.original it writes can be
  // compared with them.
  const std::string storedIndex = [&] {
    std::ifstream in(damaged, std::ios::binary);
    in.seekg(index1);
    std::string bytes(recdb::kDataIdxBlkSize, '\0');
    in.read(bytes.data(), std::streamsize(bytes.size()));
    return bytes;
  }();
  const std::string out = dir_.File("copy");
  // Copies group 1 of the damaged image, whose index has to be rebuilt for the copy.
  const test::CliResult copied = test::RunCli(tz + "--json disk copy " + damaged + " 1 " + out, dir_.Path());
  ASSERT_EQ(copied.exitCode, 0) << copied.err;
  // The group record names the file that keeps the disk's own index bytes.
  EXPECT_NE(copied.out.find("\"idxOriginal\":\"" + out + "/0000-00000001.idx.original\""), std::string::npos) << copied.out;
  // The copy still ends with "Backup done.", and the reason beside it says the disk's index was
  // damaged.
  EXPECT_NE(copied.out.find("{\"message\":\"Backup done.\",\"reason\":\"the index block of block group 1 on the disk is "
                            "damaged"), std::string::npos) << copied.out;
  EXPECT_EQ(test::ReadAll(out + "/0000-00000001.idx.original"), storedIndex);
  // sha256sum -c checks every listed file, the .idx.original included.
  EXPECT_EQ(test::RunCommand("cd " + out + " && sha256sum -c SHA256SUMS", dir_.Path()).exitCode, 0);
  EXPECT_NE(test::ReadAll(out + "/SHA256SUMS").find("  0000-00000001.idx.original\n"), std::string::npos);

  // --repair-index on the zeroed copy writes the rebuilt index back into the image.
  const test::CliResult repaired = test::RunCli(tz + "--repair-index disk day " + zeroed + " 2025 6 1", dir_.Path());
  EXPECT_EQ(repaired.exitCode, 0) << repaired.err;
  EXPECT_NE(repaired.err.find("rebuilt from the group's blocks and written back to the disk"), std::string::npos)
      << repaired.err;
  const test::CliResult after = test::RunCli(tz + "disk day " + zeroed + " 2025 6 1", dir_.Path());
  EXPECT_EQ(after.out, day);
  // A run without the flag now prints nothing on standard error, so the written-back index is read
  // as valid.
  EXPECT_EQ(after.err, "");  // the index on the disk holds again
}

// play --block: the disk as "&Disk" opens it at that block, headless, with the play output's conventions.
TEST_F(DiskVerbs, PlayABlockOfADisk) {
  sample::DiskImageOptions disk;
  disk.groups = 3;
  // A wrapped disk, so the oldest group is not group 0.
  disk.wrap = true;
  sample::SampleSummary summary;
  std::string error;
  const std::string path = dir_.File("disk.img");
  // Written directly, rather than through test::WriteImage, so summary.frames gives the total
  // frame count.
  ASSERT_TRUE(sample::WriteDiskImage(path, disk, test::TwoChannels(), summary, error)) << error;
  const std::string tz = Tz();
  int status = 0;
  const std::string groups = RunCli(tz + "--json disk groups " + path, status);
  // The test takes the first blkGrpNo in the JSON groups output as the oldest group.
  const size_t at = groups.find("\"blkGrpNo\":");
  ASSERT_NE(at, std::string::npos) << groups;
  // 11 is the length of "\"blkGrpNo\":", so stoi reads the number that follows it.
  const int oldest = std::stoi(groups.substr(at + 11));
  // --block G,B opens the oldest group at block 0.
  const std::string played = RunCli("play " + path + " --block " + std::to_string(oldest) + ",0", status);
  EXPECT_EQ(status, 0);
  size_t frames = 0;
  // Each frame record carries one "ch" key, so counting those keys counts the frames played.
  for (size_t p = played.find("\"ch\":"); p != std::string::npos; p = played.find("\"ch\":", p + 1)) ++frames;
  // Playing from the oldest block must give every frame the generator wrote.
  EXPECT_EQ(frames, summary.frames);
  // The final record reports state 0.
  EXPECT_NE(played.find("{\"final\":true,\"state\":0"), std::string::npos) << played.substr(played.size() - 200);

  RunCli("play " + path + " --block 1", status);
  EXPECT_EQ(status, 2);  // G,B wanted
  RunCli("play " + dir_.File("missing.img") + " --block 0,0", status);
  EXPECT_NE(status, 0);
}

}  // namespace

}  // namespace orvanto::cli
