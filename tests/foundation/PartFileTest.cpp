#include "foundation/PartFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "foundation/RegularFile.h"
#include "support/TestSupport.h"

namespace orvanto::foundation {

namespace {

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
