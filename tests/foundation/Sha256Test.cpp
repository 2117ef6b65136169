// SHA-256 digests and the small files written whole through NAME.part.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "foundation/PartFile.h"
#include "foundation/Sha256.h"
#include "support/TestSupport.h"

namespace orvanto::foundation {
namespace {

TEST(Sha256Test, KnownDigestsOfBytesAndFiles) {
  const struct {
    std::string text;
    const char* digest;
  } cases[] = {{"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
               {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
               {std::string(3 << 20, 'a'), nullptr}};
  test::TempDir dir;
  for (const auto& c : cases) {
    Sha256 digest;
    digest.Update({reinterpret_cast<const uint8_t*>(c.text.data()), c.text.size()});
    const std::string hex = digest.HexDigest();
    if (c.digest) {
      EXPECT_EQ(hex, c.digest);
    }
    // Files are read in pieces; the digest is the same.
    EXPECT_EQ(Sha256OfFile(dir.Write("f", c.text)), hex);
  }
  EXPECT_FALSE(Sha256OfFile(dir.File("missing")));
  EXPECT_EQ(Sha256SumsLine("ab12", "x.mkv"), "ab12  x.mkv\n");
}

TEST(PartFileTest, AWholeFileTakesItsNameOnlyWhenWritten) {
  test::TempDir dir;
  const std::string path = dir.File("manifest.json");
  ASSERT_TRUE(WriteFileThroughPart(path, "{}\n"));
  EXPECT_EQ(test::ReadAll(path), "{}\n");
  EXPECT_FALSE(std::filesystem::exists(PartPath(path)));

  const std::string big = dir.File("big.json");
  const int outcome = test::RunWithFileSizeLimit(1000, [&] { return WriteFileThroughPart(big, std::string(5000, 'x')) ? 1 : 0; });
  EXPECT_EQ(outcome, 0);
  EXPECT_FALSE(std::filesystem::exists(big));
  EXPECT_TRUE(std::filesystem::exists(PartPath(big)));
}

}  // namespace
}  // namespace orvanto::foundation
