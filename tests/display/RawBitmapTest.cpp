/*
 * Checks WriteRawBitmap byte by byte: a 58-byte header, then the rows bottom-up with the source's
 * row padding dropped. Bad pictures and unwritable paths are refused with a reason. Writing goes
 * through a .part file that is renamed at the end, so a write cut short leaves only the .part.
 */
#include "display/RawBitmap.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "support/TestSupport.h"

namespace orvanto::display {

namespace {

using foundation::PackedPicture;

// Copies four bytes at the offset into a value in host byte order; memcpy avoids an unaligned read
// from the string.
uint32_t U32(const std::string& bytes, size_t at) {
  uint32_t value = 0;
  std::memcpy(&value, bytes.data() + at, 4);
  return value;
}
uint16_t U16(const std::string& bytes, size_t at) {
  uint16_t value = 0;
  std::memcpy(&value, bytes.data() + at, 2);
  return value;
}

// Every byte different from its neighbours, the row padding of the source marked 0xEE.
std::vector<uint8_t> Pixels(int stride, int rowBytes, int height) {
  // Each pixel byte is y × 7 + x × 3 mod 256, while padding past rowBytes keeps 0xEE, so any
  // padding copied into the file would fail the row check.
  std::vector<uint8_t> pixels(static_cast<size_t>(stride) * height, 0xEE);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < rowBytes; ++x) {
      pixels[static_cast<size_t>(y) * stride + x] = static_cast<uint8_t>(y * 7 + x * 3);
    }
  }
  return pixels;
}

struct Case {
  int width, height, bits, stride;
};

class RawBitmapLayoutTest : public ::testing::TestWithParam<Case> {};

TEST_P(RawBitmapLayoutTest, HeaderFieldsAndRowsBottomUpWithoutPadding) {
  const Case c = GetParam();
  // For Case{5, 3, 24, 16}: 5 × 24 / 8 = 15 row bytes against a 16-byte source stride.
  const int rowBytes = c.width * c.bits / 8;
  const std::vector<uint8_t> pixels = Pixels(c.stride, rowBytes, c.height);
  test::TempDir dir;
  // An older file already lies at the path, so the write has to replace it.
  const std::string path = dir.Write("shot.bmp", "an older file in the way");
  std::string reason;
  ASSERT_TRUE(WriteRawBitmap(path, PackedPicture{pixels.data(), c.width, c.height, c.bits, c.stride}, reason)) << reason;
  EXPECT_FALSE(std::filesystem::exists(path + ".part"));

  const std::string file = test::ReadAll(path);
  // For 352 × 240 at 24 bits: 1056 × 240 = 253440 image bytes, so the file is 253498 bytes.
  const uint32_t image = static_cast<uint32_t>(rowBytes * c.height);
  ASSERT_EQ(file.size(), image + 58);
  EXPECT_EQ(file.substr(0, 2), "BM");
  EXPECT_EQ(U32(file, 2), image + 58);
  EXPECT_EQ(U32(file, 6), 0u);
  EXPECT_EQ(U32(file, 10), 58u);
  EXPECT_EQ(U32(file, 14), 40u);
  EXPECT_EQ(U32(file, 18), static_cast<uint32_t>(c.width));
  EXPECT_EQ(U32(file, 22), static_cast<uint32_t>(c.height));
  EXPECT_EQ(U16(file, 26), 1);
  EXPECT_EQ(U16(file, 28), c.bits);
  EXPECT_EQ(U32(file, 30), 0u);
  EXPECT_EQ(U32(file, 34), image);
  EXPECT_EQ(file.substr(38, 20), std::string(20, '\0'));
  for (int row = 0; row < c.height; ++row) {
    // File row 0 holds the last source row: with height 3, it comes from source row 2.
    const auto* source = reinterpret_cast<const char*>(pixels.data()) + static_cast<size_t>(c.height - 1 - row) * c.stride;
    ASSERT_EQ(file.substr(kRawBitmapHeaderBytes + static_cast<size_t>(row) * rowBytes, rowBytes),
              std::string(source, rowBytes))
        << "row " << row;
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, RawBitmapLayoutTest,
                         ::testing::Values(Case{352, 240, 24, 352 * 3}, Case{704, 288, 32, 704 * 4},
                                           Case{5, 3, 24, 16},  // rows of 15 bytes from a padded source
                                           Case{1, 1, 32, 4}));

TEST(RawBitmapTest, RefusesWhatCannotBeWritten) {
  test::TempDir dir;
  const std::string path = dir.File("shot.bmp");
  const std::vector<uint8_t> pixels(64 * 64 * 4);
  const PackedPicture good{pixels.data(), 16, 16, 24, 48};
  // Each of these is refused: null pixels, zero width, negative height, 16 bits per pixel, and a
  // stride of 47, which is below 16 × 3 = 48.
  const PackedPicture bad[] = {
      {nullptr, 16, 16, 24, 48}, {pixels.data(), 0, 16, 24, 48}, {pixels.data(), 16, -1, 24, 48},
      {pixels.data(), 16, 16, 16, 48}, {pixels.data(), 16, 16, 24, 47},
  };
  std::string reason;
  for (const PackedPicture& picture : bad) {
    EXPECT_FALSE(WriteRawBitmap(path, picture, reason));
  }
  EXPECT_FALSE(WriteRawBitmap("", good, reason));
  EXPECT_FALSE(WriteRawBitmap(dir.File("missing/shot.bmp"), good, reason));  // the creation fails
  EXPECT_NE(reason.find("No such file or directory"), std::string::npos) << reason;
  // No refusal leaves anything in the folder, not even a .part.
  EXPECT_TRUE(std::filesystem::is_empty(dir.File("")));
}

// A write that fails part way (the disk fills up) leaves no complete-looking file: what was written
// stays as the .part.
TEST(RawBitmapTest, AFailedWriteLeavesThePart) {
  test::TempDir dir;
  const std::string path = dir.File("shot.bmp");
  const std::vector<uint8_t> pixels(352 * 240 * 3, 0x40);
  // The 10000-byte limit is far below the 253440 pixel bytes, so the write stops part way. The
  // lambda yields 1 only when the write succeeded.
  const int result = test::RunWithFileSizeLimit(10000, [&] {
    std::string reason;
    return WriteRawBitmap(path, PackedPicture{pixels.data(), 352, 240, 24, 352 * 3}, reason) ? 1 : 0;
  });
  EXPECT_EQ(result, 0);
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_TRUE(std::filesystem::exists(path + ".part"));
}

}  // namespace

}  // namespace orvanto::display
