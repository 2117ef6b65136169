/*
 * Tests a wrapper around a file descriptor. It checks how the open flags map to modes, that line
 * reading keeps line endings and embedded NUL bytes, and that seeking works, including 64-bit
 * offsets. It also checks that each operation fails with -1 or false on a file that is closed or
 * was never opened. The path can be given to the constructor or to Open, and an Open on an already
 * open file keeps the first path.
 */
#include "foundation/DescriptorFile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/TestSupport.h"

namespace orvanto::foundation {

namespace {

// Create, truncate and write-only together: the flags needed for a fresh output file.
constexpr int kNewFile = DescriptorFile::kWriteOnly | DescriptorFile::kCreate | DescriptorFile::kTruncate;

TEST(DescriptorFile, ReadLineKeepsNewlinesAndCarriageReturns) {
  struct Case {
    std::string content;
    std::vector<std::string> lines;  // every successful ReadLine, in order
  };
  // The cases cover a last line with no newline, an empty file that yields no line, a lone
  // newline, a CR kept before the LF, and a NUL inside a line.
  const std::vector<Case> cases = {
      {"15", {"15"}},
      {"", {}},
      {"\n", {"\n"}},
      {"a\r\nb", {"a\r\n", "b"}},
      {"one\ntwo\n", {"one\n", "two\n"}},
      {std::string("x\0y\n", 4), {std::string("x\0y\n", 4)}},
  };
  test::TempDir dir;
  for (const Case& c : cases) {
    DescriptorFile file(dir.Write("lines", c.content));
    ASSERT_GE(file.Open(DescriptorFile::kReadOnly), 0);
    std::string text = "stale";
    for (const std::string& expected : c.lines) {
      ASSERT_TRUE(file.ReadLine(text));
      EXPECT_EQ(text, expected);
    }
    // After the last line, ReadLine returns false and empties the string, which the "stale"
    // starting value makes visible.
    EXPECT_FALSE(file.ReadLine(text));
    EXPECT_EQ(text, "");
  }
}

TEST(DescriptorFile, OpenOnAnOpenFileReturnsTheSameDescriptor) {
  test::TempDir dir;
  const std::string first = dir.Write("first", "first");
  const std::string second = dir.Write("second", "second");
  DescriptorFile file;
  const int descriptor = file.Open(first, DescriptorFile::kReadOnly);
  ASSERT_GE(descriptor, 0);
  // While the file is open, the new path and mode are ignored: the same descriptor comes back and
  // the path stays the first one.
  EXPECT_EQ(file.Open(second, DescriptorFile::kReadWrite), descriptor);
  EXPECT_EQ(file.Open(DescriptorFile::kReadOnly), descriptor);
  EXPECT_EQ(file.Path(), first);
  std::string text;
  ASSERT_TRUE(file.ReadLine(text));
  EXPECT_EQ(text, "first");
}

TEST(DescriptorFile, FlagsMapOntoOpenModes) {
  test::TempDir dir;
  const std::string path = dir.File("data");
  DescriptorFile missing(path);
  EXPECT_LT(missing.Open(DescriptorFile::kReadOnly), 0);
  EXPECT_FALSE(missing.IsOpen());

  {
    DescriptorFile writer(path);
    ASSERT_GE(writer.Open(kNewFile | DescriptorFile::kBinary), 0);
    EXPECT_EQ(writer.WriteBytes("abcdef", 6), 6);
    char byte = 0;
    EXPECT_EQ(writer.ReadBytes(&byte, 1), -1);  // write-only
  }
  {
    DescriptorFile appender(path);
    ASSERT_GE(appender.Open(DescriptorFile::kWriteOnly | DescriptorFile::kAppend), 0);
    // In append mode each write goes to the end whatever the seek, so "gh" follows "abcdef".
    appender.SeekTo(0);
    EXPECT_EQ(appender.WriteBytes("gh", 2), 2);
  }
  EXPECT_EQ(test::ReadAll(path), "abcdefgh");
  {
    DescriptorFile both(path);
    ASSERT_GE(both.Open(DescriptorFile::kReadWrite), 0);
    // Read-write opens at offset 0 without truncating: "AB" overwrites the first two bytes and the
    // read continues from offset 2.
    EXPECT_EQ(both.WriteBytes("AB", 2), 2);
    char bytes[2] = {};
    EXPECT_EQ(both.ReadBytes(bytes, 2), 2);
    EXPECT_EQ(std::string(bytes, 2), "cd");
  }
  {
    DescriptorFile truncator(path);
    // Truncate without create still empties an existing file.
    ASSERT_GE(truncator.Open(DescriptorFile::kWriteOnly | DescriptorFile::kTruncate), 0);
  }
  EXPECT_EQ(test::ReadAll(path), "");
}

TEST(DescriptorFile, SeekAndReadBytes) {
  test::TempDir dir;
  DescriptorFile file(dir.Write("data", "0123456789"));
  ASSERT_GE(file.Open(DescriptorFile::kReadOnly), 0);
  EXPECT_EQ(file.SeekTo(7), 7);
  char bytes[8] = {};
  EXPECT_EQ(file.ReadBytes(bytes, sizeof bytes), 3);
  EXPECT_EQ(std::string(bytes, 3), "789");
  EXPECT_EQ(file.ReadBytes(bytes, sizeof bytes), 0);
  EXPECT_EQ(file.SeekTo64(int64_t{5'000'000'000}), 5'000'000'000);  // past the end is allowed
  EXPECT_EQ(file.SeekTo(-1), -1);
}

TEST(DescriptorFile, ClosedFileFailsEveryOperation) {
  DescriptorFile file;
  char byte = 0;
  std::string text = "stale";
  EXPECT_EQ(file.SeekTo(0), -1);
  EXPECT_EQ(file.SeekTo64(0), -1);
  EXPECT_EQ(file.ReadBytes(&byte, 1), -1);
  EXPECT_EQ(file.WriteBytes(&byte, 1), -1);
  EXPECT_FALSE(file.ReadLine(text));
  EXPECT_EQ(text, "");
  file.Close();
  EXPECT_EQ(file.Descriptor(), -1);
}

TEST(DescriptorFile, CreatedFilesAreOwnerReadWrite) {
  test::TempDir dir;
  const std::string path = dir.File("new");
  {
    DescriptorFile file(path);
    ASSERT_GE(file.Open(kNewFile), 0);
  }
  const auto permissions = std::filesystem::status(path).permissions();
  EXPECT_NE(permissions & std::filesystem::perms::owner_read, std::filesystem::perms::none);
  EXPECT_NE(permissions & std::filesystem::perms::owner_write, std::filesystem::perms::none);
  // Only owner read and write are checked, since the other permission bits also depend on the
  // process umask.
  EXPECT_EQ(permissions & std::filesystem::perms::owner_exec, std::filesystem::perms::none);
}

}  // namespace

}  // namespace orvanto::foundation
