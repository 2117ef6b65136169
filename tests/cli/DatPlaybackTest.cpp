// .dat pairs played headless through orvanto-cli play: every frame exactly once, ending stopped.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <tuple>

#include "support/CliRun.h"
#include "support/GopFixture.h"
#include "recdb/BackupPair.h"
#include "sample/BlockGroupWriter.h"
#include "sample/RecorderDisk.h"
#include "support/RecdbTestSupport.h"

namespace orvanto::cli {

namespace {

struct Played {
  std::map<int, int> framesPerChannel;
  std::map<std::pair<int, long>, int> framesPerSecond;  // (channel, second)
  int duplicates = 0;
  std::string final;
};

// Parses the frame lines ("ch", "sec", "usec", "type") and the final line of a play run.
Played Play(const std::string& dat, const std::string& options = "") {
  const test::CliResult run = test::RunCli("play " + options + dat, std::filesystem::path(dat).parent_path());
  EXPECT_EQ(run.exitCode, 0) << run.err;
  Played played;
  std::set<std::tuple<long, long, long, long>> seen;
  std::istringstream lines(run.out);
  for (std::string line; std::getline(lines, line);) {
    if (line.find("\"final\"") != std::string::npos) {
      played.final = line;
      continue;
    }
    long ch = -1, sec = 0, usec = 0, type = 0;
    if (std::sscanf(line.c_str(), "{\"tick\":%*d,\"ch\":%ld,\"sec\":%ld,\"usec\":%ld,\"type\":%ld", &ch, &sec, &usec,
                    &type) == 4) {
      ++played.framesPerChannel[int(ch)];
      ++played.framesPerSecond[{int(ch), sec}];
      played.duplicates += seen.insert({ch, sec, usec, type}).second ? 0 : 1;
    }
  }
  return played;
}

class DatPlaybackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("TZ", "UTC0", 1);
    tzset();
  }
  test::TempDir dir_;
};

TEST_F(DatPlaybackTest, BothVersionsPresentEveryFrameOnceAndStop) {
  for (int version : {3, 4}) {
    const std::string folder = dir_.File("v" + std::to_string(version));
    std::filesystem::create_directories(folder);
    sample::SampleOptions options;
    options.channels = 2;
    options.seconds = 8;
    sample::SampleSummary summary;
    std::string error;
    ASSERT_TRUE(sample::WriteDatPair(folder, version, options, summary, error)) << error;
    Played played = Play(recdb::BackupPairPath(folder, 0, 0, "dat"));
    EXPECT_EQ(played.framesPerChannel[0] + played.framesPerChannel[1], int(summary.frames)) << version;
    EXPECT_EQ(played.duplicates, 0) << version;
    EXPECT_NE(played.final.find("\"state\":0"), std::string::npos) << played.final;
  }
}

constexpr int32_t kT0 = 1748779200;

// Block 0 holds channels 0 to 3 only (seconds 0 to 15); channel 5 records in block 1 (16 to 21).
std::string WriteLateChannelPair(const test::TempDir& dir) {
  const std::string dat = dir.File("late.dat");
  const int fd = ::open(dat.c_str(), O_CREAT | O_TRUNC | O_RDWR, 0644);
  EXPECT_EQ(::ftruncate(fd, 128LL << 20), 0);
  sample::BlockGroupWriter<recdb::V4> writer(fd, 0, 0);
  auto add = [&writer](const fixture::Gop& gop) {
    sample::GopImage image;
    image.bytes = fixture::V4Image(gop);
    std::memcpy(&image.hdr, image.bytes.data(), sizeof image.hdr);
    EXPECT_TRUE(writer.Add(image));
  };
  for (int i = 0; i < 64; ++i) {  // fills block 0's list
    add(fixture::MakeGop(uint8_t(i % 4), kT0 + i / 4, 10));
  }
  for (int i = 0; i < 6; ++i) {
    add(fixture::MakeGop(5, kT0 + 16 + i, 10));
  }
  EXPECT_TRUE(writer.Finish());
  EXPECT_EQ(writer.GroupHeader().count, 2u);
  ::close(fd);
  std::ofstream(dir.File("late.idx")).put('\0');
  return dat;
}

// The channel mask must come from the group header copy too, or channel 5 is never shown.
TEST_F(DatPlaybackTest, AChannelThatStartsAfterBlockZeroIsPlayed) {
  Played played = Play(WriteLateChannelPair(dir_));
  EXPECT_EQ(played.framesPerChannel[5], 60);
  EXPECT_EQ(played.framesPerChannel[0], 160);
  EXPECT_EQ(played.duplicates, 0);
  EXPECT_NE(played.final.find("\"state\":0"), std::string::npos) << played.final;
}

// A data file cut off after its first block: the whole first block plays, then playback ends stopped
// with "Failed to read" and where the file ends; the exit code says so.
TEST_F(DatPlaybackTest, ADataFileThatEndsEarlyPlaysItsWholeBlocksAndSaysWhere) {
  const std::string dat = WriteLateChannelPair(dir_);
  std::filesystem::resize_file(dat, recdb::V4::kBlkSize + 4096);
  const test::CliResult run = test::RunCli("play " + dat, dir_.Path());
  EXPECT_EQ(run.exitCode, 3) << run.err;
  int frames = 0;
  std::string message, final;
  std::istringstream lines(run.out);
  for (std::string line; std::getline(lines, line);) {
    if (line.find("\"ch\":") != std::string::npos) ++frames;
    if (line.find("\"message\"") != std::string::npos) message = line;
    if (line.find("\"final\"") != std::string::npos) final = line;
  }
  EXPECT_EQ(frames, 4 * 160);  // channels 0 to 3 of block 0; channel 5 was in block 2
  EXPECT_NE(message.find("\"message\":\"Failed to read\""), std::string::npos) << message;
  EXPECT_NE(message.find("The recording ends early at block 2 of 2: the rest of the file cannot be read.\\n" + dat),
            std::string::npos)
      << message;
  EXPECT_NE(final.find("\"state\":0"), std::string::npos) << final;
}

// A seek lands in the first block whose end second is at or after the time.
TEST_F(DatPlaybackTest, SeekFindsTheBlockByItsEndSecond) {
  const std::string dat = WriteLateChannelPair(dir_);
  Played inFirst = Play(dat, "--commands SEEK=" + std::to_string(kT0 + 15) + "@1 ");
  EXPECT_EQ((inFirst.framesPerSecond[{0, kT0 + 15}]), 10);
  EXPECT_EQ(inFirst.framesPerChannel[5], 60);
  Played inSecond = Play(dat, "--commands SEEK=" + std::to_string(kT0 + 16) + "@1 ");
  EXPECT_EQ((inSecond.framesPerSecond[{0, kT0 + 15}]), 0);
  EXPECT_EQ(inSecond.framesPerChannel[5], 60);
}

}  // namespace

}  // namespace orvanto::cli
