#include "foundation/FileStream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/TestSupport.h"

namespace orvanto::foundation {

namespace {

class FileStreamTest : public ::testing::Test {
 protected:
  std::string OnDisk() const { return test::ReadAll(path_); }

  test::TempDir dir_;
  std::string path_ = dir_.File("stream.bin");
};

TEST_F(FileStreamTest, BufferedWritesFlushWhenTheBufferWouldFill) {
  FileStream stream(8);
  ASSERT_EQ(stream.BufferCapacity(), 8);
  ASSERT_TRUE(stream.Open(path_, FileStream::kCreate));

  EXPECT_EQ(stream.Write("12345", 5), 5);
  EXPECT_EQ(OnDisk(), "");
  EXPECT_EQ(stream.Write("678", 3), 3);  // 5 + 3 reaches the capacity: the 5 go out, the 3 wait
  EXPECT_EQ(OnDisk(), "12345");
  EXPECT_EQ(stream.BufferFill(), 3);

  const std::string twenty = "abcdefghijklmnopqrst";
  EXPECT_EQ(stream.Write(twenty.data(), 20), 20);  // too big for the buffer: written directly
  EXPECT_EQ(OnDisk(), "12345678" + twenty);
  EXPECT_EQ(stream.BufferFill(), 0);
}

TEST_F(FileStreamTest, AWriteOfExactlyTheCapacityIsBuffered) {
  FileStream stream(8);
  ASSERT_TRUE(stream.Open(path_, FileStream::kCreate));
  EXPECT_EQ(stream.Write("ABCDEFGH", 8), 8);
  EXPECT_EQ(OnDisk(), "");
  EXPECT_EQ(stream.Write("I", 1), 1);
  EXPECT_EQ(OnDisk(), "ABCDEFGH");
}

TEST_F(FileStreamTest, SeekSizeAndCloseFlushFirst) {
  FileStream stream(8);
  ASSERT_TRUE(stream.Open(path_, FileStream::kCreate));
  stream.Write("abc", 3);
  EXPECT_EQ(stream.Size(), 3);
  stream.Write("def", 3);
  EXPECT_EQ(stream.Seek(1, FileStream::kBegin), 0);  // "def" must land before the seek
  stream.Write("X", 1);
  stream.Seek(0, FileStream::kEnd);
  stream.Write("!", 1);
  stream.Seek(-2, FileStream::kCurrent);
  stream.Write("Y", 1);
  EXPECT_TRUE(stream.Close());
  EXPECT_FALSE(stream.IsOpen());
  EXPECT_EQ(OnDisk(), "aXcdeY!");
}

// A video chunk may be larger than the writer's 1 MiB buffer: it must land whole and in order between
// the buffered bytes around it.
TEST_F(FileStreamTest, WritesLargerThanTheBufferLandWholeAndInOrder) {
  constexpr int kCapacity = 1 << 20;
  FileStream stream(kCapacity);
  ASSERT_TRUE(stream.Open(path_, FileStream::kCreate));
  std::string big(3 * kCapacity + 7, '\0');
  for (size_t i = 0; i < big.size(); ++i) {
    big[i] = static_cast<char>('a' + i % 26);
  }
  EXPECT_EQ(stream.Write("head", 4), 4);
  EXPECT_EQ(stream.Write(big.data(), static_cast<int>(big.size())), static_cast<int>(big.size()));
  EXPECT_EQ(stream.Write(big.data(), kCapacity), kCapacity);  // exactly the capacity: buffered
  EXPECT_EQ(stream.Write("tail", 4), 4);
  EXPECT_TRUE(stream.Close());
  EXPECT_EQ(OnDisk(), "head" + big + big.substr(0, kCapacity) + "tail");
}

TEST_F(FileStreamTest, SyncWritesTheBufferedBytes) {
  FileStream stream(64);
  ASSERT_TRUE(stream.Open(path_, FileStream::kCreate));
  stream.Write("kept", 4);
  EXPECT_TRUE(stream.Sync());
  EXPECT_EQ(OnDisk(), "kept");
  EXPECT_TRUE(stream.Close());
  EXPECT_FALSE(stream.Sync());  // closed
}

// A full disk must be seen by the caller: the write (unbuffered), the flush, the seek that flushes and
// the close all report it.
TEST_F(FileStreamTest, AFullDiskIsReported) {
  FileStream unbuffered;
  if (!unbuffered.Open("/dev/full", FileStream::kCreate)) {
    GTEST_SKIP() << "no /dev/full";
  }
  EXPECT_EQ(unbuffered.Write("x", 1), 0);
  EXPECT_TRUE(unbuffered.Close());  // nothing was pending

  FileStream buffered(8);
  ASSERT_TRUE(buffered.Open("/dev/full", FileStream::kCreate));
  EXPECT_EQ(buffered.Write("abc", 3), 3);  // only buffered so far
  EXPECT_FALSE(buffered.Flush());
  EXPECT_EQ(buffered.Write("abc", 3), 3);
  EXPECT_EQ(buffered.Seek(0, FileStream::kBegin), -1);
  EXPECT_EQ(buffered.Write("abc", 3), 3);
  EXPECT_FALSE(buffered.Sync());
  EXPECT_EQ(buffered.Write("abc", 3), 3);
  EXPECT_FALSE(buffered.Close());
}

TEST_F(FileStreamTest, DestructionKeepsTheBufferedBytes) {
  {
    FileStream stream(64);
    ASSERT_TRUE(stream.Open(path_, FileStream::kCreate));
    stream.Write("pending", 7);
  }
  EXPECT_EQ(OnDisk(), "pending");
}

TEST_F(FileStreamTest, UnbufferedWritesGoStraightToTheFile) {
  FileStream stream;
  EXPECT_EQ(stream.BufferCapacity(), 0);
  ASSERT_TRUE(stream.Open(path_, FileStream::kCreate));
  EXPECT_EQ(stream.Write("xy", 2), 2);
  EXPECT_EQ(OnDisk(), "xy");
}

TEST_F(FileStreamTest, OpenModes) {
  FileStream stream;
  EXPECT_EQ(stream.Flags(), FileStream::kRead);
  EXPECT_FALSE(stream.Open(path_, FileStream::kRead));  // must exist
  EXPECT_FALSE(stream.Open(path_, 0));
  EXPECT_EQ(stream.Flags(), 0);
  EXPECT_FALSE(stream.IsOpen());

  dir_.Write("stream.bin", "old contents");
  ASSERT_TRUE(stream.Open(path_, FileStream::kRead));
  char bytes[16] = {};
  EXPECT_EQ(stream.Read(bytes, 3), 3);
  EXPECT_EQ(std::string(bytes, 3), "old");
  EXPECT_EQ(stream.Write("new", 3), 0);  // read only
  EXPECT_EQ(stream.Size(), 12);

  ASSERT_TRUE(stream.Open(path_, FileStream::kCreate));  // reopening closes the first descriptor
  EXPECT_EQ(stream.Size(), 0);
  stream.Write("new", 3);
  stream.Seek(0, FileStream::kBegin);
  EXPECT_EQ(stream.Read(bytes, sizeof bytes), 3);
}

TEST_F(FileStreamTest, FailuresReturnZero) {
  FileStream stream(8);  // never opened
  EXPECT_EQ(stream.Write("12345", 5), 5);  // buffered
  EXPECT_EQ(stream.Write("6789", 4), 0);   // the flush fails
  EXPECT_EQ(stream.Write("123456789", 9), 0);  // the direct write fails
  char byte = 0;
  EXPECT_EQ(stream.Read(&byte, 1), 0);
  EXPECT_EQ(stream.Size(), 0);
  EXPECT_EQ(stream.Write("x", -1), 0);
  EXPECT_EQ(stream.Seek(0, FileStream::kBegin), -1);
  EXPECT_EQ(stream.Write("1", 1), 1);
  EXPECT_FALSE(stream.Close());  // the buffered byte had nowhere to go
  EXPECT_EQ(FileStream(-5).BufferCapacity(), 0);
}

}  // namespace

}  // namespace orvanto::foundation
