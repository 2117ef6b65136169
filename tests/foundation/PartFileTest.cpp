#include "foundation/PartFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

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

}  // namespace

}  // namespace orvanto::foundation
