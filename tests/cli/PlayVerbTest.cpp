// orvanto-cli play on damaged backup files: a file cut off plays every frame it holds and ends stopped
// with a message record; a damaged header is refused with what is wrong.

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "backup/BackupFile.h"
#include "stream/GopLayout.h"
#include "support/CliRun.h"
#include "support/GopFixture.h"

namespace orvanto::cli {

namespace {

// 2 channels, 10 seconds, one GOP of 5 frames (64 payload bytes each) per channel and second.
std::string WriteRecording(const test::TempDir& dir, const std::string& name) {
  std::vector<fixture::Gop> gops;
  for (int s = 0; s < 10; ++s) {
    for (uint8_t ch = 0; ch < 2; ++ch) gops.push_back(fixture::MakeGop(ch, 1000 + s, 5, 200));
  }
  const std::string path = dir.File(name);
  fixture::WriteBackupFile(path, gops, 4, 0x3);
  return path;
}

uint32_t GopOffset(const std::string& path, size_t index) {
  backup::BackupFile file;
  std::vector<stream::v4::DBGopHdr> headers;
  file.open(path);
  file.gopHdrList(headers);
  return headers.at(index).offset;
}

TEST(PlayVerbTest, AFileCutOffPlaysEveryFrameItHoldsAndEndsStoppedWithAMessage) {
  test::TempDir dir;
  const std::string path = WriteRecording(dir, "cut.backupdb");
  // GOP 15 of 20 keeps three whole frames and a part of the fourth.
  std::filesystem::resize_file(path, GopOffset(path, 14) + stream::gop_layout::kV4PayloadStart + 3 * 64 + 20);
  const test::CliResult run = test::RunCli("play " + path, dir.Path());
  EXPECT_EQ(run.exitCode, 3) << run.err;
  int frames = 0;
  std::vector<std::string> tail;
  std::istringstream lines(run.out);
  for (std::string line; std::getline(lines, line);) {
    if (line.find("\"ch\":") != std::string::npos) ++frames;
    tail.push_back(line);
  }
  EXPECT_EQ(frames, 14 * 5 + 3);
  ASSERT_GE(tail.size(), 3u);
  const std::string& message = tail[tail.size() - 3];
  EXPECT_NE(message.find("\"message\":\"Failed to read\""), std::string::npos) << message;
  EXPECT_NE(message.find("\"detail\":\"The recording ends early at GOP 15 of 20: the rest of the file cannot be "
                         "read.\\n" + path + "\""),
            std::string::npos)
      << message;
  EXPECT_NE(tail[tail.size() - 2].find("\"msg\":\"0x4C8\""), std::string::npos) << tail[tail.size() - 2];
  EXPECT_NE(tail.back().find("\"final\":true"), std::string::npos);
  EXPECT_NE(tail.back().find("\"state\":0"), std::string::npos) << tail.back();
}

TEST(PlayVerbTest, ADamagedHeaderIsRefusedWithWhatIsWrong) {
  test::TempDir dir;
  const std::string path = WriteRecording(dir, "damaged.backupdb");
  {
    std::FILE* f = std::fopen(path.c_str(), "r+b");
    const uint32_t inTheList = 600;  // GOP 1's offset inside the list of GOPs
    std::fseek(f, 512 + offsetof(stream::GopHeaderLayout, offset), SEEK_SET);
    std::fwrite(&inTheList, 4, 1, f);
    std::fclose(f);
  }
  const test::CliResult run = test::RunCli("play " + path, dir.Path());
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_TRUE(run.out.empty()) << run.out;
  EXPECT_NE(run.err.find("Failed.\nThe header of this file is damaged: GOP 1 of 20 lies inside the list of GOPs.\n" +
                         path + "\n"),
            std::string::npos)
      << run.err;
}

}  // namespace

}  // namespace orvanto::cli
