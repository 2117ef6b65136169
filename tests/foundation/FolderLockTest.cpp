#include "foundation/FolderLock.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/TestSupport.h"

namespace orvanto::foundation {

namespace {

// One job at a time: a second lock on the folder is refused until the first ends; nothing is left in it.
TEST(FolderLockTest, OneJobAtATimeWritesIntoAFolder) {
  test::TempDir dir;
  const std::string folder = dir.Path().string();
  std::string reason;
  {
    FolderLock first;
    ASSERT_TRUE(first.Take(folder, reason)) << reason;
    FolderLock second;
    EXPECT_FALSE(second.Take(folder, reason));
    EXPECT_EQ(reason, "'" + folder + "' is in use by another export or copy; wait for it to end or choose another folder");
  }
  FolderLock after;
  EXPECT_TRUE(after.Take(folder, reason)) << reason;
  EXPECT_TRUE(std::filesystem::is_empty(folder));
  FolderLock missing;  // the job's own first file says what is wrong there
  EXPECT_TRUE(missing.Take(dir.File("missing"), reason));
}

}  // namespace

}  // namespace orvanto::foundation
