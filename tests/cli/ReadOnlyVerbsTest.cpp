// Disks are evidence: every disk verb leaves an image byte for byte as it was, damaged indexes
// included, and answers as it would with repairs on (--repair-index), which alone writes the rebuilt
// indexes back. Disks without recordings, and paths that are no disk, are refused in words.

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>

#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "recdb/DBDisk.h"
#include "sample/RecorderDisk.h"
#include "support/RecdbTestSupport.h"
#include "support/WriteWatch.h"

namespace orvanto::cli {

namespace {

using Json = nlohmann::ordered_json;

struct CliRun {
  int status = -1;
  std::string out, err;
};

// True when the two files hold the same bytes (read in pieces: images are large and sparse).
bool SameFiles(const std::string& a, const std::string& b) {
  std::ifstream fa(a, std::ios::binary), fb(b, std::ios::binary);
  std::vector<char> ba(1 << 22), bb(1 << 22);
  for (;;) {
    fa.read(ba.data(), std::streamsize(ba.size()));
    fb.read(bb.data(), std::streamsize(bb.size()));
    if (fa.gcount() != fb.gcount() || !std::equal(ba.begin(), ba.begin() + fa.gcount(), bb.begin())) {
      return false;
    }
    if (fa.gcount() == 0) {
      return true;
    }
  }
}

class ReadOnlyVerbsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("TZ", "UTC0", 1);
    tzset();
  }

  CliRun Cli(const std::string& args) {
    const std::string out = dir_.File("stdout"), err = dir_.File("stderr");
    const std::string command = "timeout 300 " + std::string(ORVANTO_CLI) + " --json --verbose --tz-csv " + dir_.File("none.csv") +
                                " --zone-file " + dir_.File("none") + " " + args + " >" + out + " 2>" + err;
    const int status = std::system(command.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, test::ReadAll(out), test::ReadAll(err)};
  }

  // Two groups: group 0 runs over midnight into 2 June (its index is read by the month query) with a
  // channel 17 in its first index entry; group 1's index header is invalid (used 3).
  std::string DamagedImage(const std::string& name) {
    sample::SampleOptions options;
    options.channels = 2;
    options.seconds = 6;
    options.start = int32_t(test::Local(2025, 6, 1, 23, 59, 57));
    sample::DiskImageOptions disk;
    disk.groups = 2;
    sample::SampleSummary summary;
    std::string error;
    const std::string path = dir_.File(name);
    EXPECT_TRUE(sample::WriteDiskImage(path, disk, options, summary, error)) << error;
    recdb::v4::DBDisk d(path, 0);
    EXPECT_EQ(d.open(), 0);
    const uint8_t ch17 = 17, used3 = 3;
    test::WriteAt(path, d.base() + d.masterIdx().dataIdxBlkPos(0) + 512, &ch17, 1);
    test::WriteAt(path, d.base() + d.masterIdx().dataIdxBlkPos(1) + 84, &used3, 1);
    return path;
  }

  // Every disk verb on the image; their records, with the image's and the folders' names and the
  // timings taken out, so that runs on two images compare.
  std::string EveryVerb(const std::string& image, const std::string& options, std::string* diagnostics = nullptr) {
    const std::string out = image + ".out";
    const std::string verbs[] = {
        "--disk " + image + " disk scan",
        "disk info " + image,
        "disk groups " + image,
        "disk blocks " + image + " 0",
        "disk month " + image + " 2025 6",
        "disk day " + image + " 2025 6 1",
        "disk day " + image + " 2025 6 2",
        "disk backup-list " + image + " \"2025-06-01 00:00:00\" \"2025-06-03 00:00:00\"",
        "disk copy " + image + " 1 " + out + "/copy",
        "disk backup " + image + " \"2025-06-01 00:00:00\" \"2025-06-03 00:00:00\" " + out + "/backup",
    };
    std::string records;
    for (const std::string& verb : verbs) {
      const CliRun run = Cli(options + verb);
      EXPECT_EQ(run.status, 0) << verb << "\n" << run.err;
      if (diagnostics) {
        *diagnostics += run.err;
      }
      std::istringstream lines(run.out);
      for (std::string line; std::getline(lines, line);) {
        Json r = Json::parse(line);
        for (const char* varying : {"path", "dat", "idx", "seconds", "verifySeconds", "hashSeconds", "MiBps"}) {
          r.erase(varying);
        }
        // Copies of a damaged index keep the disk's own beside the rebuilt one, and say so (checked below).
        r.erase("idxOriginal");
        if (r.contains("message") && r["message"] == "Backup done.") {
          r.erase("reason");
        }
        if (r.contains("scanned") && !r["opened"].is_null() && r["drive"] != 0) {
          continue;  // the machine's own drives
        }
        records += r.dump() + "\n";
      }
    }
    return records;
  }

  test::TempDir dir_;
};

TEST_F(ReadOnlyVerbsTest, EveryDiskVerbLeavesADamagedImageAsItWasAndAnswersAsWithRepairs) {
  const std::string pristine = DamagedImage("pristine.img");
  const std::string readOnly = DamagedImage("read-only.img");
  const std::string repaired = DamagedImage("repaired.img");
  std::string diagnostics;
  std::string answers;
  {
    const test::WriteWatch watch(readOnly);
    answers = EveryVerb(readOnly, "", &diagnostics);
    EXPECT_FALSE(watch.Written()) << "the image was opened for writing";
  }
  EXPECT_TRUE(SameFiles(readOnly, pristine));
  EXPECT_NE(diagnostics.find("DBDisk::readDataIdxBlk invalid data blkGrpNo:0"), std::string::npos);
  EXPECT_NE(diagnostics.find("DBDisk::rebuildIdxImpl blkGrpNo:1"), std::string::npos);
  EXPECT_EQ(diagnostics.find("repaired"), std::string::npos);
  EXPECT_NE(answers.find("\"day\":2"), std::string::npos) << answers;
  EXPECT_NE(answers.find("\"message\":\"Backup done.\""), std::string::npos) << answers;
  EXPECT_TRUE(std::filesystem::exists(readOnly + ".out/copy/0000-00000001.idx.original"));

  std::string repairs;
  EXPECT_EQ(EveryVerb(repaired, "--repair-index ", &repairs), answers);
  EXPECT_NE(repairs.find("DBDisk::writeDataIdxBlk repaired blkGrpNo:0"), std::string::npos) << repairs;
  EXPECT_NE(repairs.find("DBDisk::writeDataIdxBlk repaired blkGrpNo:1"), std::string::npos) << repairs;
  EXPECT_FALSE(SameFiles(repaired, pristine));
  EXPECT_FALSE(std::filesystem::exists(repaired + ".out/copy/0000-00000001.idx.original"));  // repaired by then

  // Once repaired, the disk answers the same without rebuilding anything.
  std::string after;
  EXPECT_EQ(EveryVerb(repaired, "", &after), answers);
  EXPECT_EQ(after.find("rebuildIdx"), std::string::npos);
}

TEST_F(ReadOnlyVerbsTest, ADiskWithoutRecordingsSaysSoAndIsNotWritten) {
  test::Image<recdb::V4> image(dir_.File("empty.img"), 4, 2048);
  const std::string before = test::Head(image.path(), 8 << 20);
  const test::WriteWatch watch(image.path());
  for (const std::string verb : {"groups", "month", "blocks"}) {
    const std::string args = verb == "month" ? " 2025 6" : verb == "blocks" ? " 0" : "";
    const CliRun run = Cli("disk " + verb + " " + image.path() + args);
    EXPECT_EQ(run.status, 1) << verb;
    EXPECT_EQ(run.out, "") << verb;
    EXPECT_NE(run.err.find("holds no recordings"), std::string::npos) << run.err;
  }
  const CliRun info = Cli("disk info " + image.path());
  EXPECT_EQ(info.status, 0);
  EXPECT_NE(info.out.find("\"groups\":0"), std::string::npos) << info.out;
  EXPECT_NE(info.err.find("holds no recordings"), std::string::npos) << info.err;
  EXPECT_EQ(test::Head(image.path(), 8 << 20), before);
  EXPECT_FALSE(watch.Written());
}

// A FIFO would block an open for reading until a writer came; it is refused before any open.
TEST_F(ReadOnlyVerbsTest, AFifoIsRefusedInsteadOfHanging) {
  const std::string fifo = dir_.File("image.fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  const CliRun info = Cli("disk info " + fifo);
  EXPECT_EQ(info.status, 1);
  EXPECT_NE(info.err.find("'" + fifo + "' is a FIFO"), std::string::npos) << info.err;
  const CliRun scan = Cli("--disk " + fifo + " disk scan");
  EXPECT_EQ(scan.status, 0);
  EXPECT_NE(scan.out.find("\"path\":\"" + fifo + "\",\"scanned\":true,\"opened\":false"), std::string::npos) << scan.out;
  EXPECT_NE(scan.err.find("OpenDrive '" + fifo + "' is a FIFO"), std::string::npos) << scan.err;
}

}  // namespace

}  // namespace orvanto::cli
