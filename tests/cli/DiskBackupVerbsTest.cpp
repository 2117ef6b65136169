// orvanto-cli disk backup and disk copy: the dialog's search and copy without a window, their records,
// messages and exit codes, and a copied pair played back.

#include <sys/resource.h>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <tuple>

#include "recdb/BackupPair.h"
#include "recdb/DBDataBlk.h"
#include "stream/GopConversion.h"
#include "diskbackup/DiskBackupTestSupport.h"
#include "support/CliRun.h"

namespace orvanto::cli {

namespace {

using Json = nlohmann::ordered_json;

// Runs the orvanto-cli binary as a shell command for disk backup, disk copy and play, and checks
// the JSON lines it prints, its standard error, its exit status and the files it leaves behind.
// DiskBackupCliTest::Cli builds each command line with --json and time-zone files that do not
// exist, sends both outputs to files in the fixture's temporary folder, and parses standard output
// one JSON record per line into a CliRun. SetUp holds a ScopedTimeZone for UTC0 for the whole
// test, so the times written on the command line are read in UTC. The last test reads a group's
// frames straight from the image through recdb and compares them, as a multiset, with what play
// prints for the copied pair.
struct CliRun {
  int status = -1;
  std::vector<Json> records;
  std::string err;
};

class DiskBackupCliTest : public ::testing::Test {
 protected:
  // The zone object is kept in tz_ until the fixture is destroyed, so it covers every Cli call the
  // test makes.
  void SetUp() override { tz_ = std::make_unique<test::ScopedTimeZone>("UTC0"); }

  // orvanto-cli with the given arguments (records in JSON); no zone rules, so times are UTC.
  CliRun Cli(const std::string& args) {
    // Every call reuses the same two files, and ">" truncates them, so each run's output replaces
    // the one before.
    const std::string out = dir_.File("stdout"), err = dir_.File("stderr");
    // ORVANTO_CLI is a compile-time macro holding the binary's path. Arguments are pasted unquoted
    // into a shell line, so an argument with spaces must carry its own quotes, as the date
    // arguments in the tests do.
    const std::string command = std::string(ORVANTO_CLI) + " --json --tz-csv " + dir_.File("none.csv") +
                                " --zone-file " + dir_.File("none") + " " + args + " >" + out + " 2>" + err;
    CliRun run;
    const int status = std::system(command.c_str());
    // A run ended by a signal, such as the file-size limit's SIGXFSZ, reports -1 here rather than
    // an exit code.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::istringstream lines(test::ReadAll(out));
    for (std::string line; std::getline(lines, line);) {
      // Json::parse throws on a line that is not JSON, so any stray text on standard output fails
      // the test with an exception.
      run.records.push_back(Json::parse(line));
    }
    run.err = test::ReadAll(err);
    return run;
  }

  std::unique_ptr<test::ScopedTimeZone> tz_;
  test::TempDir dir_;
};

TEST_F(DiskBackupCliTest, BackupRecordsEachCopiedGroupAndEndsWithTheMessage) {
  // A version 4 image with three block groups, written by the support code into the fixture's
  // folder.
  const std::string image = test::MakeDiskImage(dir_, "disk.img", 4, 3);
  // A nested destination that does not exist yet, so the backup has to create both levels.
  const std::string out = dir_.File("new/folder");
  // Equal from and to times together with --all; the three group records checked below show that
  // all three groups are copied.
  const CliRun run = Cli("disk backup " + image + " \"2000-01-01 00:00:00\" \"2000-01-01 00:00:00\" " + out + " --all");
  EXPECT_EQ(run.status, 0) << run.err;
  // Three group records, one for each copied group, followed by the closing message.
  ASSERT_EQ(run.records.size(), 4u) << run.err;
  const std::string sums = test::ReadAll(out + "/SHA256SUMS");
  for (size_t i = 0; i < 3; ++i) {
    const Json& r = run.records[i];
    const uint32_t g = r["blkGrpNo"].get<uint32_t>();
    EXPECT_EQ(r["diskNo"], 0);
    EXPECT_EQ(r["dat"], recdb::BackupPairPath(out, 0, g, "dat"));
    EXPECT_EQ(r["idx"], recdb::BackupPairPath(out, 0, g, "idx"));
    // Each copied .dat is 134217728 bytes, which is 128 << 20, the same size the mkdemo test
    // expects of a .dat file.
    EXPECT_EQ(r["bytes"], 134217728);
    // A SHA256SUMS line is "<hex>  <name>" with two spaces. BackupPairPath with an empty folder
    // gives "/<name>", and substr(1) drops the slash to leave the bare name.
    EXPECT_NE(sums.find(r["sha256"].get<std::string>() + "  " + recdb::BackupPairPath("", 0, g, "dat").substr(1)),
              std::string::npos);
  }
  EXPECT_EQ(run.records[3], Json({{"message", "Backup done."}}));
  // Progress is written to standard error, so it never mixes with the JSON records on standard
  // output.
  EXPECT_NE(run.err.find("disk backup: copying 100%"), std::string::npos) << run.err;
  EXPECT_TRUE(test::SumsCheck(out));

  // A range without recordings: the search's message is the last record, and nothing is copied.
  const CliRun none = Cli("disk backup " + image + " \"2000-01-01 00:00:00\" \"2000-01-02 00:00:00\" " + dir_.File("none"));
  // A search that finds nothing ends with a non-zero status.
  EXPECT_NE(none.status, 0);
  ASSERT_FALSE(none.records.empty());
  EXPECT_EQ(none.records.back()["message"], "No Data!");
  // The destination folder is not even created when there is nothing to copy.
  EXPECT_FALSE(std::filesystem::exists(dir_.File("none")));
}

TEST_F(DiskBackupCliTest, CopyIsTheSameVerifiedCopyAndSaysWhyItFailed) {
  // A version 4 image with two groups; group 1 is the one copied.
  const std::string image = test::MakeDiskImage(dir_, "disk.img", 4, 2);
  const std::string out = dir_.File("copy");
  const CliRun run = Cli("disk copy " + image + " 1 " + out);
  EXPECT_EQ(run.status, 0) << run.err;
  ASSERT_EQ(run.records.size(), 2u);
  EXPECT_EQ(run.records[0]["blkGrpNo"], 1);
  EXPECT_EQ(run.records[1]["message"], "Backup done.");
  // Only the pair and its sums are left in the folder, with no temporary .part file.
  EXPECT_EQ(test::Names(out), (std::vector<std::string>{"0000-00000001.dat", "0000-00000001.idx", "SHA256SUMS"}));

  // A folder in which the data file cannot be created (a folder stands where its .part would).
  const std::string blocked = dir_.File("blocked");
  // A directory sitting at the temporary .part name makes creating the data file fail.
  std::filesystem::create_directories(blocked + "/0000-00000001.dat.part");
  const CliRun failed = Cli("disk copy " + image + " 1 " + blocked);
  EXPECT_NE(failed.status, 0);
  ASSERT_FALSE(failed.records.empty());
  // The message names the final .dat path, not the .part path the copy tried to create.
  EXPECT_EQ(failed.records.back()["message"], "[" + blocked + "/0000-00000001.dat] Can not create the backup data file.");
  EXPECT_NE(failed.records.back()["reason"].get<std::string>().find("something other than a file is in its place"),
            std::string::npos);
  // Only the blocking directory remains; the failed copy wrote nothing else.
  EXPECT_EQ(test::Names(blocked), std::vector<std::string>{"0000-00000001.dat.part"});

  // Another copy (here: another process) holding the folder.
  const std::string busy = dir_.File("busy");
  std::filesystem::create_directories(busy);
  // flock holds a lock on the folder while the command runs, so the CLI finds the folder held.
  // This run has no --json, so the refusal arrives as plain text on standard error.
  const test::CliResult held = test::RunCommand("flock " + busy + " " + std::string(ORVANTO_CLI) + " --tz-csv " +
                                                    dir_.File("none.csv") + " disk copy " + image + " 1 " + busy,
                                                dir_.Path());
  EXPECT_EQ(held.exitCode, 1);
  EXPECT_NE(held.err.find("is in use by another export or copy"), std::string::npos) << held.err;
  EXPECT_TRUE(std::filesystem::is_empty(busy));

  // WriteFile returns the path of the file it wrote, so that ordinary file is given as the
  // destination folder.
  const CliRun notAFolder = Cli("disk copy " + image + " 1 " + test::WriteFile(dir_.File("file"), "x"));
  EXPECT_NE(notAFolder.status, 0);
  EXPECT_NE(notAFolder.err.find("cannot create the folder"), std::string::npos) << notAFolder.err;
  // Group 99 does not exist in a two-group image.
  EXPECT_NE(Cli("disk copy " + image + " 99 " + out).status, 0);
}

// Under a file-size limit the CLI reports the failed write (it does not die of the limit's signal).
TEST_F(DiskBackupCliTest, AFailedWriteEndsTheBackupWithItsMessage) {
  const std::string image = test::MakeDiskImage(dir_, "disk.img", 4, 2);
  const std::string out = dir_.File("out");
  // The limit is set inside the lambda given to InChild, and the shell and CLI started by
  // std::system inherit it. The lambda returns its findings as text so the assertions run
  // afterwards.
  const std::string report = test::InChild([&] {
    // 64 << 20 is 67108864 bytes, half of one 134217728-byte .dat, so the first data file goes
    // past the limit partway through.
    const rlimit limit{64 << 20, 64 << 20};
    setrlimit(RLIMIT_FSIZE, &limit);
    const CliRun run = Cli("disk backup " + image + " \"2000-01-01 00:00:00\" \"2000-01-01 00:00:00\" " + out + " --all");
    std::string text = "status=" + std::to_string(run.status) + "\n";
    for (const Json& r : run.records) {
      text += r.dump() + "\n";
    }
    return text;
  });
  EXPECT_NE(report.find("status=1\n"), std::string::npos) << report;
  EXPECT_NE(report.find("\"message\":\"Data backup failed!\""), std::string::npos) << report;
  // "File too large" is the system's text for EFBIG, carried in the failure record.
  EXPECT_NE(report.find("File too large"), std::string::npos) << report;
  EXPECT_EQ(report.find("Backup done."), std::string::npos) << report;
  // The first group never finished, so no group record was printed before the failure.
  EXPECT_EQ(report.find("\"blkGrpNo\""), std::string::npos) << report;  // no group record
}

using Frame = std::tuple<int, long, long, int>;  // channel, second, microsecond, type

// Every frame of group g as its blocks on the disk hold them.
template <class Tr>
std::multiset<Frame> FramesOnDisk(const std::string& image, uint32_t g) {
  // Disk 0 of the image, opened and read directly through recdb rather than through the CLI.
  recdb::BasicDisk<Tr> disk(image, 0);
  EXPECT_EQ(disk.open(), 0);
  typename Tr::BlkGrpHdr hdr;
  // The header's count is the number of data blocks the group uses, and the loop below reads each
  // of them.
  EXPECT_EQ(disk.readBlkGrpHdr(g, hdr), 0);
  std::multiset<Frame> frames;
  // One block buffer is reused for every block of the group.
  auto block = std::make_unique<recdb::BasicDataBlk<Tr>>();
  for (uint32_t b = 0; b < hdr.count; ++b) {
    EXPECT_EQ(disk.readDataBlk(g, b, *block), 0);
    for (const auto& h : block->gopHdrList()) {
      // The GOP image is converted with the function that matches the layout's version, so version
      // 3 and version 4 disks give the same frame headers.
      const auto gop = Tr::kVersion == 4 ? stream::fromVersion4Image(block->gopImage(h)) : stream::fromVersion3Image(block->gopImage(h));
      for (int i = 0; i < int(gop->hdr().frameCount()); ++i) {
        const stream::FrameHeader f = gop->frameHdr(i);
        // A multiset keeps frames that have identical channel, time and type, so a dropped or
        // duplicated frame changes the comparison.
        frames.insert({f.ch, long(f.timeSec), long(f.timeUsec), f.type});
      }
    }
  }
  return frames;
}

TEST_F(DiskBackupCliTest, ACopiedPairPlaysTheFramesTheGroupHolds) {
  // Each version gets its own image and output folder, so the two rounds do not interfere.
  for (const int version : {4, 3}) {
    const std::string image = test::MakeDiskImage(dir_, "disk-v" + std::to_string(version) + ".img", version, 2);
    const std::string out = dir_.File("v" + std::to_string(version));
    ASSERT_EQ(Cli("disk copy " + image + " 1 " + out).status, 0);
    // Plays the .dat of the copied pair, which the copy named by BackupPairPath.
    const CliRun played = Cli("play " + recdb::BackupPairPath(out, 0, 1, "dat"));
    ASSERT_EQ(played.status, 0) << played.err;
    std::multiset<Frame> frames;
    for (const Json& r : played.records) {
      // Only frame records carry both ch and sec; other records, such as the final one, are
      // skipped.
      if (r.contains("ch") && r.contains("sec")) {
        frames.insert({r["ch"].get<int>(), r["sec"].get<long>(), r["usec"].get<long>(), r["type"].get<int>()});
      }
    }
    const auto onDisk = version == 4 ? FramesOnDisk<recdb::V4>(image, 1) : FramesOnDisk<recdb::V3>(image, 1);
    // Guards against an empty disk read, which would make the equality below pass trivially.
    EXPECT_FALSE(onDisk.empty());
    EXPECT_EQ(frames, onDisk) << version;
  }
}

}  // namespace

}  // namespace orvanto::cli
