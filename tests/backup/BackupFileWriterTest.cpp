#include "backup/BackupFileWriter.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/TestSupport.h"
#include "backup/BackupFile.h"
#include "sample/GopImage.h"

namespace orvanto::backup {

namespace {

sample::SampleFrame Frame(uint8_t type, size_t size) {
  sample::SampleFrame frame;
  frame.hdr.type = type;
  frame.hdr.ch = 1;
  frame.payload.assign(size, 0x5A);
  return frame;
}

sample::GopImage Image(uint64_t position) {
  std::vector<sample::SampleFrame> frames;
  frames.push_back(Frame(0x01, 100));
  frames.push_back(Frame(0x02 | 0x10, 50));
  return sample::BuildVersion4GopImage(frames, uint32_t(position));
}

bool Add(BackupFileWriter& writer, const sample::GopImage& image) { return writer.Add(image.hdr, image.bytes); }

// The list length is fixed up front: an image beyond it, or one not built for the place it would go,
// is refused, and a file with fewer images than reserved is not finished as if it were whole.
TEST(BackupFileWriterTest, KeepsTheReservedListAndThePositionsTrue) {
  test::TempDir dir;
  backup::BackupFileHeader hdr;
  hdr.m_gopCount = 2;
  BackupFileWriter writer;
  ASSERT_TRUE(writer.Open(dir.File("a.backupdb"), hdr));
  EXPECT_EQ(writer.NextPosition(), 3 * 512u);
  EXPECT_FALSE(Add(writer, Image(writer.NextPosition() + 1)));
  ASSERT_TRUE(Add(writer, Image(writer.NextPosition())));
  EXPECT_FALSE(writer.Finish()) << "one of two reserved headers is missing";

  ASSERT_TRUE(writer.Open(dir.File("b.backupdb"), hdr));
  ASSERT_TRUE(Add(writer, Image(writer.NextPosition())));
  ASSERT_TRUE(Add(writer, Image(writer.NextPosition())));
  EXPECT_FALSE(Add(writer, Image(writer.NextPosition())));
  const uint64_t end = writer.NextPosition();
  ASSERT_TRUE(writer.Finish());
  EXPECT_EQ(std::filesystem::file_size(dir.File("b.backupdb")), end);

  backup::BackupFile file;
  ASSERT_EQ(file.open(dir.File("b.backupdb")), 0);
  std::vector<stream::v4::DBGopHdr> headers;
  ASSERT_EQ(file.gopHdrList(headers), 2);
  EXPECT_EQ(headers[0].offset, 3 * 512u);
  EXPECT_EQ(headers[1].offset, 3 * 512u + 15872 + 150);
  EXPECT_EQ(headers[0].size, 15872u + 150);
  EXPECT_EQ(headers[0].I, 1);
  EXPECT_EQ(headers[0].P, 1);
  EXPECT_EQ(headers[0].A, 0) << "sound riding in a video frame is not an audio frame";
  EXPECT_EQ(headers[0].hasAudio, 1);
  EXPECT_EQ(headers[0].interval, 2);
}

}  // namespace

}  // namespace orvanto::backup
