/*
 * Runs the CLI's info, gops and frames verbs against small backup files built in a temporary
 * folder, and checks their text and JSON output and their failures. gtest builds a fresh fixture
 * for each test. Its TwoGops writes a two-GOP file, Run starts the CLI with the fixture's folder
 * as working directory, and Lines turns standard output into one JSON record per line. The failure
 * cases hand-build short or cut files and check for exit code 1 and the wording on standard error.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "support/BackupFiles.h"
#include "support/TestSupport.h"
#include "support/CliRun.h"
#include "support/GopImages.h"

namespace orvanto::cli {

namespace {

using test_gop::MakeFrame;

class BackupVerbs : public ::testing::Test {
 protected:
  test::CliResult Run(const std::string& args) { return test::RunCli(args, dir_.Path()); }

  std::string TwoGops() {
    backup::BackupFileHeader hdr;
    hdr.m_maxChannel = 8;
    hdr.m_type = 7;
    const auto first = test_gop::Version4Image({MakeFrame(0, stream::kFrameI, 32, 1, 1000, 70000),
                                                MakeFrame(0, stream::kFrameP, 8, 2, 1000, 70001)});
    const auto second = test_gop::Version4Image({MakeFrame(5, stream::kFrameI, 16, 3, 1001, 9),
                                                 MakeFrame(5, stream::kFrameAudio, 48, 4, 1001, 10),
                                                 MakeFrame(5, stream::kFrameP, 4, 5, 1002, 11)});
    // BackupBytes gives m_gopCount as 2 and sets one m_channel bit per GOP's channel: bits 0 and
    // 5, so 1 + 32 = 33, as Info expects.
    return dir_.Write("two.backupdb", test_backup::BackupBytes(hdr, {first, second}));
  }

  test::TempDir dir_;
};

std::vector<nlohmann::ordered_json> Lines(const std::string& text) {
  std::vector<nlohmann::ordered_json> records;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    // ordered_json keeps keys in printed order, which the key-order check in GopsAsJson needs. A
    // line that is not JSON throws and fails the test.
    records.push_back(nlohmann::ordered_json::parse(line));
  }
  return records;
}

TEST_F(BackupVerbs, Info) {
  const test::CliResult r = Run("info " + TwoGops());
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out,
            "m_signature=4660 m_version=4 m_type=7 m_codec=0 m_maxChannel=8 m_gopCount=2 m_channel=33\n");
}

TEST_F(BackupVerbs, GopsAsJson) {
  const test::CliResult r = Run("--json gops " + TwoGops());
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const auto records = Lines(r.out);
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[1]["ch"], 5);
  // start and end come from the GOP's first and last frames, whose seconds are 1001 and 1002.
  EXPECT_EQ(records[1]["start"], 1001);
  EXPECT_EQ(records[1]["end"], 1002);
  EXPECT_EQ(records[1]["A"], 1);
  EXPECT_EQ(records[0]["startTs"], 70000);  // the stored value, unmasked
  std::vector<std::string> keys;
  for (const auto& [key, value] : records[0].items()) {
    keys.push_back(key);
  }
  EXPECT_EQ(keys, (std::vector<std::string>{"ch", "event", "framerate", "start", "end", "startTs", "endTs", "I", "P",
                                            "B", "A", "size", "diskNo", "blkGrpNo", "blkNo", "offset", "interval",
                                            "completed", "hasAudio", "res"}));
}

TEST_F(BackupVerbs, Frames) {
  const std::string path = TwoGops();
  const test::CliResult all = Run("--json frames " + path);
  ASSERT_EQ(all.exitCode, 0) << all.err;
  // Two frames of GOP 0 plus three of GOP 1.
  EXPECT_EQ(Lines(all.out).size(), 5u);

  // GOPs are numbered from 0, so this selects the channel 5 GOP, and each record names its GOP.
  const test::CliResult one = Run("--json frames " + path + " --gop 1");
  ASSERT_EQ(one.exitCode, 0) << one.err;
  const auto records = Lines(one.out);
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[1]["gop"], 1);
  EXPECT_EQ(records[1]["type"], stream::kFrameAudio);
  EXPECT_EQ(records[1]["size"], 48);
  EXPECT_EQ(records[2]["sec"], 1002);
  EXPECT_EQ(records[2]["ts"], 11);
}

TEST_F(BackupVerbs, FailuresExitWithOne) {
  // 100 bytes is shorter than the 512-byte header, so the file is refused before anything is
  // listed. --verbose adds the engine's own line to the verb's message.
  const std::string shortFile = dir_.Write("short.backupdb", std::vector<uint8_t>(100));
  const test::CliResult info = Run("--verbose info " + shortFile);
  EXPECT_EQ(info.exitCode, 1);
  EXPECT_EQ(info.out, "");
  EXPECT_NE(info.err.find("BackupFile::open read failed\n"), std::string::npos);
  EXPECT_NE(info.err.find("orvanto-cli: info: cannot read '" + shortFile + "': it is shorter than"), std::string::npos);

  // Only GOPs 0 and 1 exist.
  const test::CliResult noGop = Run("frames " + TwoGops() + " --gop 2");
  EXPECT_EQ(noGop.exitCode, 1);
  EXPECT_NE(noGop.err.find("no GOP 2"), std::string::npos);

  // A GOP whose image lies past the end of the file.
  auto bytes = test_backup::BackupBytes(backup::BackupFileHeader(), {test_gop::Version4Image({MakeFrame(0, stream::kFrameI, 8, 1)})});
  // The header and list stay whole, but the only image now ends one byte past the end of the file.
  bytes.resize(bytes.size() - 1);
  const test::CliResult cut = Run("--verbose frames " + dir_.Write("cut.backupdb", bytes));
  EXPECT_EQ(cut.exitCode, 1);
  EXPECT_NE(cut.err.find("BackupFile::readGop read failed\n"), std::string::npos);
  EXPECT_NE(cut.err.find("frames: GOP 0 ("), std::string::npos) << cut.err;
  EXPECT_NE(cut.err.find("cannot be read: it passes the end of the file"), std::string::npos) << cut.err;
}

}  // namespace

}  // namespace orvanto::cli
