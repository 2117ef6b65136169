#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sources/BackupFileSource.h"
#include "support/GopFixture.h"

namespace orvanto::sources {

namespace {

// `seconds` GOPs per channel, one a second from `start`, `frames` frames 1000/frames ms apart.
std::vector<fixture::Gop> Recording(int channels, int32_t start, int seconds, int frames) {
  std::vector<fixture::Gop> gops;
  for (int s = 0; s < seconds; ++s) {
    for (int ch = 0; ch < channels; ++ch) {
      gops.push_back(fixture::MakeGop(static_cast<uint8_t>(ch), start + s, frames, 1000 / frames));
    }
  }
  return gops;
}

struct CountingSink final : GopSink {
  int AddGop(std::span<const uint8_t>, GopImageKind, const GopOrigin&) override {
    ++count;
    return 0;
  }
  int count = 0;
};

ReadRequest Request(bool backward, int speedLevel, int layoutSize, int32_t second = 0) {
  return {foundation::DateTime(second, 0), backward,
          backward ? PlayState::kPlayingBackward : PlayState::kPlayingForward, speedLevel, layoutSize};
}

// In a 2 x 2 grid at speed level 2 one Read queues 2^2 x 2 = 8 GOPs; at level 0, 2.
TEST(BackupFileSourceTest, OneReadQueuesAtMostSpeedFactorTimesLayoutSize) {
  fixture::TempDir dir;
  const std::string path = dir.File("many.backupdb");
  fixture::WriteBackupFile(path, Recording(4, 1000, 10, 2), 4, 0xF);
  BackupFileSource source(path);
  OpenFailure failure;
  ASSERT_TRUE(source.Open(failure));
  CountingSink sink;
  EXPECT_EQ(source.Read(Request(false, 0, 2), sink), ReadResult::kRead);
  EXPECT_EQ(sink.count, 2);
  EXPECT_EQ(source.Read(Request(false, 2, 2), sink), ReadResult::kRead);
  EXPECT_EQ(sink.count, 10);
}

// Once the last GOP header has been read forward (the first backward), Read has nothing left and queues
// nothing, without calling it a failure, until a seek moves the cursor.
TEST(BackupFileSourceTest, ReadAtEitherEndOfTheListQueuesNothingMore) {
  fixture::TempDir dir;
  const std::string path = dir.File("ends.backupdb");
  fixture::WriteBackupFile(path, Recording(1, 1000, 3, 5), 4, 0x1);
  BackupFileSource source(path);
  OpenFailure failure;
  ASSERT_TRUE(source.Open(failure));
  CountingSink sink;
  EXPECT_EQ(source.Read(Request(false, 0, 2), sink), ReadResult::kRead);
  EXPECT_EQ(source.Read(Request(false, 0, 2), sink), ReadResult::kRead);
  EXPECT_EQ(sink.count, 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(source.Read(Request(false, 0, 2), sink), ReadResult::kNothingLeft);
    EXPECT_EQ(sink.count, 3);
  }
  ASSERT_TRUE(source.Locate(foundation::DateTime(1002, 0), true).found);
  EXPECT_EQ(source.Read(Request(true, 0, 2, 1002), sink), ReadResult::kRead);  // GOPs 2 and 1
  EXPECT_EQ(sink.count, 5);
  EXPECT_EQ(source.Read(Request(true, 0, 2, 1002), sink), ReadResult::kRead);  // GOP 0
  EXPECT_EQ(sink.count, 6);
  EXPECT_EQ(source.Read(Request(true, 0, 2, 1002), sink), ReadResult::kNothingLeft);
  EXPECT_EQ(sink.count, 6);
  EXPECT_FALSE(source.EndOfData());
}

}  // namespace

}  // namespace orvanto::sources
