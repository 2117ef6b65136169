// SHA256SUMS as sha256sum reads it.

#include <gtest/gtest.h>

#include "diskbackup/Sha256Sums.h"
#include "foundation/Sha256.h"
#include "DiskBackupTestSupport.h"

namespace orvanto::diskbackup {

namespace {

namespace db = orvanto::diskbackup;

std::string HexOf(const std::string& text) {
  foundation::Sha256 sum;
  sum.Update(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
  return sum.HexDigest();
}

// Lines are appended in sha256sum's form (also after a hand-edited last line without its newline);
// a rename rewrites only the lines of that name, in either form.
TEST(Sha256Sums, AppendsAndRenamesWhatSha256sumChecks) {
  test::TempDir dir;
  const std::string folder = dir.File("f");
  std::filesystem::create_directories(folder);
  test::WriteFile(folder + "/a.dat", "aaa");
  test::WriteFile(folder + "/b.dat", "bbb");
  test::WriteFile(folder + "/SHA256SUMS", HexOf("bbb") + " *b.dat");
  const db::Sha256Sums sums(folder);
  std::string reason;
  ASSERT_TRUE(sums.Append({{HexOf("aaa"), "a.dat"}}, reason)) << reason;
  EXPECT_TRUE(test::SumsCheck(folder));

  std::filesystem::rename(folder + "/b.dat", folder + "/[2025-06-01_12-00-00]_b.dat");
  ASSERT_TRUE(sums.Rename("b.dat", "[2025-06-01_12-00-00]_b.dat", reason)) << reason;
  EXPECT_EQ(test::ReadAll(folder + "/SHA256SUMS"),
            HexOf("bbb") + " *[2025-06-01_12-00-00]_b.dat\n" + HexOf("aaa") + "  a.dat\n");
  EXPECT_TRUE(test::SumsCheck(folder));
  EXPECT_TRUE(sums.Rename("none.dat", "other.dat", reason));
  EXPECT_EQ(test::Names(folder), (std::vector<std::string>{"SHA256SUMS", "[2025-06-01_12-00-00]_b.dat", "a.dat"}));
}

}  // namespace

}  // namespace orvanto::diskbackup
