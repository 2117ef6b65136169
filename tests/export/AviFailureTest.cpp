// What the export does when it cannot go on: a disk that fills up, indexes that are full, files that
// cannot be created, and calls out of order.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/AviFiles.h"
#include "export/AviFile.h"
#include "foundation/Diagnostics.h"
#include "support/TestSupport.h"

namespace orvanto::exporting {

namespace {

using Result = AviFile::WriteResult;
namespace fs = std::filesystem;

const AudioFormat kIma = AudioFormatForStreamCode(2);

std::vector<uint8_t> Bytes(size_t size) { return std::vector<uint8_t>(size, 0x33); }

// Writes 12 frames of 100,000 bytes with sound; the bits of the result tell what happened.
enum Outcome { kAWriteFailed = 1, kCloseSucceeded = 2, kWrittenAfterFailure = 4, kDiagnosed = 8 };

int ExportTwelveFrames(const std::string& path) {
  foundation::diag::Capture diagnostics;
  AviFile file;
  if (!file.open(path, 0, 704, 480, 30, kIma)) {
    return 64;
  }
  int outcome = 0;
  for (int i = 0; i < 12; ++i) {
    const Result video = file.writeVideo(Bytes(100000), i % 6 == 0);
    const Result audio = file.writeAudio(Bytes(16));
    for (const Result r : {video, audio}) {
      outcome |= (outcome & kAWriteFailed) && r == Result::kWritten ? kWrittenAfterFailure : 0;
      outcome |= r == Result::kFailed ? kAWriteFailed : 0;
    }
  }
  outcome |= file.close() ? kCloseSucceeded : 0;
  outcome |= diagnostics.Contains("AviFile::close failed, the partial file is kept as " + path + ".part\n") ? kDiagnosed : 0;
  return outcome;
}

TEST(AviFailureTest, AFullDiskGivesFailureAndKeepsOnlyThePartFile) {
  test::TempDir dir;
  const std::string complete = dir.File("complete.avi");
  ASSERT_EQ(ExportTwelveFrames(complete), kCloseSucceeded);
  const auto fullSize = static_cast<rlim_t>(fs::file_size(complete));

  // The disk fills during the writes, and (tightest) when only the last byte no longer fits.
  for (const rlim_t limit : {rlim_t{300000}, fullSize - 1}) {
    SCOPED_TRACE(limit);
    const std::string path = dir.File("export-" + std::to_string(limit) + ".avi");
    const int outcome = test::RunWithFileSizeLimit(limit, [&] { return ExportTwelveFrames(path); });
    ASSERT_GE(outcome, 0);
    EXPECT_FALSE(outcome & kCloseSucceeded);
    EXPECT_FALSE(outcome & kWrittenAfterFailure) << "once a write failed, nothing passes for written";
    EXPECT_TRUE(outcome & kDiagnosed);
    EXPECT_FALSE(fs::exists(path));
    EXPECT_TRUE(fs::exists(path + ".part"));
  }
}

TEST(AviFailureTest, AWriteThatFailsIsReportedAtOnceWithItsDiagnostic) {
  test::TempDir dir;
  const std::string path = dir.File("export.avi");
  // Chunks larger than the write buffer go straight to the file, so the failure shows in the write.
  const int outcome = test::RunWithFileSizeLimit(2000000, [&] {
    foundation::diag::Capture diagnostics;
    AviFile file;
    if (!file.open(path, 0, 704, 480, 30, kIma)) return 1;
    if (file.writeVideo(Bytes(1500000), true) != Result::kWritten) return 2;
    if (file.writeVideo(Bytes(1500000), false) != Result::kFailed) return 3;
    if (file.writeAudio(Bytes(16)) != Result::kFailed) return 4;
    if (!diagnostics.Contains("AviFile::writeVideo AVIStreamWrite : Video 0\n")) return 5;
    if (!diagnostics.Contains("AVI writing error : Audio 0x0\n")) return 6;
    return file.close() ? 7 : 0;
  });
  EXPECT_EQ(outcome, 0);
  EXPECT_TRUE(fs::exists(path + ".part"));
  EXPECT_FALSE(fs::exists(path));
}

class AviFullIndexTest : public ::testing::Test {
 protected:
  std::vector<avitest::Chunk> Close(AviFile& file) {
    EXPECT_TRUE(file.close());
    return avitest::WalkChunks(path_);
  }
  test::TempDir dir_;
  std::string path_ = dir_.File("full.avi");
};

// With room for two standard indexes per stream, a key frame that arrives once the last one is begun
// is turned away, so that the next file starts with it and no picture of its GOP is lost.
TEST_F(AviFullIndexTest, AKeyFrameStartsTheNextFileWhenTheLastIndexIsBegun) {
  AviFile file({.superIndexEntries = 2});
  ASSERT_TRUE(file.open(path_, 0, 352, 240, 30, kIma));
  int written = 0;
  Result result = Result::kWritten;
  for (; written < 3 * 4028 && result == Result::kWritten; ++written) {
    result = file.writeVideo(Bytes(20), written % 30 == 0);
    if (result == Result::kWritten) {
      ASSERT_EQ(file.writeAudio(Bytes(16)), Result::kWritten);
    }
  }
  ASSERT_EQ(result, Result::kFull);
  const int refused = written - 1;
  EXPECT_EQ(refused % 30, 0) << "the refused frame is a key frame";
  EXPECT_GT(refused, 4028);
  EXPECT_LE(refused, 4028 + 30);
  const auto chunks = Close(file);
  EXPECT_EQ(avitest::Find(chunks, "00dc").size(), static_cast<size_t>(refused));
  EXPECT_EQ(avitest::Find(chunks, "ix00").size(), 2u);

  ASSERT_TRUE(file.open(dir_.File("next.avi"), 0, 352, 240, 30, kIma));
  EXPECT_EQ(file.writeVideo(Bytes(20), true), Result::kWritten);
}

// Without a key frame in time, the chunk that would need one more index than the super index holds is
// refused as full, and nothing is written past the index.
TEST_F(AviFullIndexTest, ChunksBeyondTheLastIndexAreRefusedAsFull) {
  AviFile file({.superIndexEntries = 1});
  ASSERT_TRUE(file.open(path_, 0, 352, 240, 30, kIma));
  foundation::diag::Capture diagnostics;
  for (int i = 0; i < 4028; ++i) {
    ASSERT_EQ(file.writeVideo(Bytes(20), i == 0), Result::kWritten) << i;
  }
  EXPECT_EQ(file.writeVideo(Bytes(20), false), Result::kFull);
  EXPECT_EQ(diagnostics.Text(), "AviFile::writeVideo index full\n");
  for (int i = 0; i < 4028; ++i) {
    ASSERT_EQ(file.writeAudio(Bytes(16)), Result::kWritten) << i;
  }
  EXPECT_EQ(file.writeAudio(Bytes(16)), Result::kFull);
  EXPECT_EQ(diagnostics.Text(), "AviFile::writeVideo index full\nAviFile::writeAudio index full\n");
  const auto chunks = Close(file);
  EXPECT_EQ(avitest::Find(chunks, "00dc").size(), 4028u);
  EXPECT_EQ(avitest::Find(chunks, "01wb").size(), 4028u);
  EXPECT_EQ(avitest::Find(chunks, "ix00").size(), 1u);
}

TEST(AviFileTest, WritesUnderThePartNameUntilCloseCompletesTheFile) {
  test::TempDir dir;
  const std::string path = dir.Write("export.avi", "an older export");
  AviFile file;
  EXPECT_FALSE(file.close()) << "nothing open";
  ASSERT_TRUE(file.open(path, 7, 352, 240, 30, kIma));
  EXPECT_TRUE(file.isOpen());
  EXPECT_EQ(file.channel(), 7);
  EXPECT_EQ(file.path(), path);
  EXPECT_TRUE(fs::exists(path + ".part"));
  EXPECT_EQ(test::ReadAll(path), "an older export");
  EXPECT_EQ(file.writeVideo(Bytes(10), true), Result::kWritten);
  EXPECT_TRUE(file.close());
  EXPECT_FALSE(file.isOpen());
  EXPECT_FALSE(fs::exists(path + ".part"));
  EXPECT_FALSE(avitest::WalkChunks(path).empty());
  EXPECT_EQ(file.writeVideo(Bytes(10), true), Result::kRefused) << "closed";
}

TEST(AviFileTest, DestructionCompletesAnOpenFile) {
  test::TempDir dir;
  const std::string path = dir.File("export.avi");
  {
    AviFile file;
    ASSERT_TRUE(file.open(path, 0, 352, 240, 30, kIma));
    file.writeVideo(Bytes(10), true);
  }
  EXPECT_EQ(avitest::Find(avitest::WalkChunks(path), "00dc").size(), 1u);
}

TEST(AviFileTest, OpenFailures) {
  test::TempDir dir;
  AviFile file;
  foundation::diag::Capture diagnostics;
  const std::string missing = dir.File("missing/export.avi");
  EXPECT_FALSE(file.open(missing, 0, 352, 240, 30, kIma));
  EXPECT_EQ(diagnostics.Text(), "AviFile::open AVIFileOpen error " + missing + ".part : -1\n");
  EXPECT_FALSE(file.isOpen());
  EXPECT_EQ(file.channel(), -1);
  for (const auto& [width, height, fps] : {std::tuple{0, 240, 30.0}, {352, 40000, 30.0}, {352, 240, 0.0}, {352, 240, -1.0}}) {
    EXPECT_FALSE(file.open(dir.File("x.avi"), 0, width, height, fps, kIma));
  }
  EXPECT_TRUE(fs::is_empty(dir.File("")));
  // A file without a name is refused in words, never written as ".part" where the process runs.
  EXPECT_FALSE(file.open("", 0, 352, 240, 30, kIma));
  EXPECT_EQ(file.failure(), "no file name to write the AVI file to");
  EXPECT_FALSE(fs::exists(".part"));
}

TEST(AviWriterTest, CallsOutOfOrderAreRefused) {
  test::TempDir dir;
  AviWriter writer;
  writer.Reset();
  EXPECT_FALSE(writer.Open(dir.File("none.avi"))) << "no stream";
  AviStream* streams[3] = {writer.CreateStream(40), writer.CreateStream(40), writer.CreateStream(18)};
  EXPECT_EQ(writer.CreateStream(40), nullptr) << "at most three streams";
  const uint8_t byte = 1;
  EXPECT_EQ(writer.WriteChunk(*streams[0], {&byte, 1}, AviWriter::kKeyFrame), AviWriter::ChunkResult::kFailed);
  ASSERT_TRUE(writer.Open(dir.File("three.avi")));
  EXPECT_FALSE(writer.Open(dir.File("again.avi")));
  EXPECT_EQ(writer.CreateStream(40), nullptr) << "no stream after Open";
  EXPECT_EQ(writer.WriteChunk(*streams[2], {&byte, 1}, AviWriter::kKeyFrame), AviWriter::ChunkResult::kWritten);
  EXPECT_TRUE(writer.Close());
  EXPECT_FALSE(writer.Close());
  const auto chunks = avitest::WalkChunks(dir.File("three.avi"));
  EXPECT_EQ(avitest::Find(chunks, "strl").size(), 0u);
  EXPECT_EQ(avitest::Find(chunks, "LIST", "strl").size(), 3u);
  EXPECT_EQ(avitest::Find(chunks, "02dc").size(), 1u);
}

}  // namespace

}  // namespace orvanto::exporting
