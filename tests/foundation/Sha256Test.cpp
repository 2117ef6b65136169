// SHA-256 digests of bytes and files, and the lines of SHA256SUMS.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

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

}  // namespace
}  // namespace orvanto::foundation
