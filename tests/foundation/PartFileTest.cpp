#include "foundation/PartFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "foundation/RegularFile.h"
#include "support/TestSupport.h"

namespace orvanto::foundation {

namespace {

TEST(MoveFileTest, WithinAFileSystemTheFileIsRenamedReplacingTheTarget) {
  test::TempDir dir;
  std::filesystem::create_directories(dir.Path() / "to");
  const std::string from = dir.Write("shot.bmp", std::string("picture"));
  const std::string to = dir.Write("to/shot.bmp", std::string("older"));
  ASSERT_TRUE(MoveFile(from, to));
  EXPECT_FALSE(std::filesystem::exists(from));
  EXPECT_EQ(test::ReadAll(to), "picture");
  EXPECT_FALSE(std::filesystem::exists(PartPath(to)));
}

TEST(MoveFileTest, AFailedMoveLeavesTheFileWhereItWas) {
  test::TempDir dir;
  const std::string from = dir.Write("shot.bmp", std::string("picture"));
  EXPECT_FALSE(MoveFile(from, dir.File("missing/shot.bmp")));
  EXPECT_EQ(test::ReadAll(from), "picture");
  EXPECT_FALSE(MoveFile(dir.File("gone.bmp"), dir.File("gone2.bmp")));
}

// /dev/shm is a file system of its own on most machines: there the move is a copy, then a removal.
TEST(MoveFileTest, AcrossFileSystemsTheFileIsCopiedThenRemoved) {
  test::TempDir dir;
  struct stat here {}, shm {};
  if (::stat(dir.Path().c_str(), &here) != 0 || ::stat("/dev/shm", &shm) != 0 || here.st_dev == shm.st_dev ||
      ::access("/dev/shm", W_OK) != 0) {
    GTEST_SKIP() << "no second writable file system at /dev/shm";
  }
  const std::string payload(3 << 20, 'x');  // several copy buffers
  const std::string from = dir.Write("shot.bmp", payload);
  const std::string to = "/dev/shm/orvanto-move-test-" + std::to_string(::getpid()) + ".bmp";
  ASSERT_TRUE(MoveFile(from, to));
  EXPECT_FALSE(std::filesystem::exists(from));
  EXPECT_FALSE(std::filesystem::exists(PartPath(to)));
  EXPECT_EQ(test::ReadAll(to), payload);
  std::filesystem::remove(to);
}

TEST(PartFileTest, AWholeFileTakesItsNameOnlyWhenWritten) {
  test::TempDir dir;
  const std::string path = dir.File("manifest.json");
  std::string reason;
  ASSERT_TRUE(WriteFileThroughPart(path, "{}\n", reason)) << reason;
  EXPECT_EQ(test::ReadAll(path), "{}\n");
  EXPECT_FALSE(std::filesystem::exists(PartPath(path)));

  const std::string big = dir.File("big.json");
  const int outcome = test::RunWithFileSizeLimit(1000, [&] { return WriteFileThroughPart(big, std::string(5000, 'x'), reason) ? 1 : 0; });
  EXPECT_EQ(outcome, 0);
  EXPECT_FALSE(std::filesystem::exists(big));
  EXPECT_TRUE(std::filesystem::exists(PartPath(big)));
}

namespace fs = std::filesystem;

TEST(PartFileTest, TakesItsNameOnlyWhenCommitted) {
  test::TempDir dir;
  const std::string path = dir.File("out.bin");
  PartFile file(path);
  ASSERT_TRUE(file.Create());
  ASSERT_TRUE(file.Write("abc", 3));
  ASSERT_TRUE(file.WriteAt(5, "xy", 2));
  ASSERT_TRUE(file.Write("d", 1));  // behind the previous Write, not behind WriteAt
  EXPECT_FALSE(fs::exists(path));
  EXPECT_TRUE(fs::exists(path + ".part"));
  ASSERT_TRUE(file.Commit()) << file.Error();
  EXPECT_EQ(test::ReadAll(path), std::string("abcd\0xy", 7));
  EXPECT_FALSE(fs::exists(path + ".part"));
}

// A failed write keeps the .part and its reason in words; nothing is written or committed after it.
TEST(PartFileTest, AFailureKeepsThePartAndSaysWhy) {
  test::TempDir dir;
  const std::string path = dir.File("big.bin");
  const int result = test::RunWithFileSizeLimit(4096, [&] {
    PartFile file(path);
    const std::string block(3000, 'x');
    const bool failed = file.Create() && file.Write(block.data(), block.size()) && !file.Write(block.data(), block.size());
    const bool said = file.Error() == "cannot write '" + path + ".part': File too large; the partial file stays";
    return failed && said && !file.Write("x", 1) && !file.Commit() ? 0 : 1;
  });
  EXPECT_EQ(result, 0);
  EXPECT_TRUE(fs::exists(path + ".part"));
  EXPECT_FALSE(fs::exists(path));

  PartFile nowhere(dir.File("missing/x.bin"));
  EXPECT_FALSE(nowhere.Create());
  EXPECT_EQ(nowhere.Error(), "cannot create '" + dir.File("missing/x.bin") + ".part': No such file or directory");
}

TEST(RegularFileTest, OnlyRegularFilesOpenAndNothingWaits) {
  test::TempDir dir;
  const std::string fifo = dir.File("fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  struct Case {
    std::string path;
    std::string problem;
  };
  const Case cases[] = {
      {dir.Write("plain", std::string("x")), ""},
      {fifo, "a FIFO, not a regular file"},
      {"/dev/zero", "a character device, not a regular file"},
      {dir.Path().string(), "a folder, not a regular file"},
      {dir.File("missing"), "No such file or directory"},
  };
  for (const Case& c : cases) {
    std::string problem;
    const int descriptor = OpenRegularFile(c.path, problem);
    EXPECT_EQ(descriptor >= 0, c.problem.empty()) << c.path;
    EXPECT_EQ(problem, c.problem) << c.path;
    if (descriptor >= 0) {
      char byte = 0;
      EXPECT_EQ(::read(descriptor, &byte, 1), 1);  // reads as a blocking descriptor again
      ::close(descriptor);
    }
  }
}

}  // namespace

}  // namespace orvanto::foundation
