/*
 * Tests writing a packed picture as an uncompressed 24-bit bitmap scaled to a target size. A
 * two-colour source with padded rows is written at several sizes and depths. The test then reads
 * back the header fields, checks that the bottom-up rows keep each colour away from the edge
 * between them, and checks that row padding is zero. When ffmpeg is present, it also compares
 * ffmpeg's decoding row by row. Failure cases check that bad input leaves the folder empty and
 * that an interrupted write leaves only the ".part" file.
 */
#include "export/ScaledBitmap.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "support/AviFiles.h"
#include "support/TestSupport.h"

namespace orvanto::exporting {

namespace {

using foundation::BitmapInfoHeader;
using foundation::PackedPicture;

// A picture whose top half is one colour and bottom half another (B, G, R order), with a stride
// larger than its rows.
struct TwoColourPicture {
  // The 12 extra bytes per row make the stride wider than the pixels, so a scaler that assumed
  // tightly packed rows would sample the wrong bytes; for example, 704 pixels at 32 bits give 2816
  // + 12 = 2828.
  TwoColourPicture(int w, int h, int bits) : width(w), height(h), bitsPerPixel(bits), stride(w * bits / 8 + 12) {
    // Filling with 0x77 gives the padding, and the fourth byte of each 32-bit pixel, a value
    // unlike either colour.
    pixels.assign(static_cast<size_t>(stride) * h, 0x77);
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        uint8_t* pixel = &pixels[static_cast<size_t>(y) * stride + static_cast<size_t>(x) * (bits / 8)];
        // Only the first three bytes of each pixel are set; with an odd height the middle row
        // takes the bottom colour.
        std::memcpy(pixel, y < h / 2 ? kTop : kBottom, 3);
      }
    }
  }
  PackedPicture View() const { return {pixels.data(), width, height, bitsPerPixel, stride}; }

  static constexpr uint8_t kTop[3] = {20, 40, 200};
  static constexpr uint8_t kBottom[3] = {220, 120, 10};
  int width, height, bitsPerPixel, stride;
  std::vector<uint8_t> pixels;
};

struct Case {
  int width, height, bits, targetWidth, targetHeight;
};

class ScaledBitmapTest : public ::testing::TestWithParam<Case> {};

TEST_P(ScaledBitmapTest, AnOrdinary24BitBitmapAtTheTargetSize) {
  const Case c = GetParam();
  const TwoColourPicture picture(c.width, c.height, c.bits);
  test::TempDir dir;
  const std::string path = dir.File("shot.bmp");
  std::string reason;
  ASSERT_TRUE(WriteScaledBitmap(path, picture.View(), c.targetWidth, c.targetHeight, reason)) << reason;
  EXPECT_FALSE(std::filesystem::exists(path + ".part"));

  const std::string file = test::ReadAll(path);
  // Bitmap rows are padded to a multiple of 4 bytes: 33 pixels take 99 bytes, rounded up to 100.
  const size_t rowBytes = (static_cast<size_t>(c.targetWidth) * 3 + 3) / 4 * 4;
  // 54 is the 14-byte file header plus the 40-byte info header checked below; the pixel rows
  // follow directly.
  ASSERT_EQ(file.size(), 54 + rowBytes * c.targetHeight);
  EXPECT_EQ(file.substr(0, 2), "BM");
  uint32_t fileSize = 0, pixelOffset = 0;
  std::memcpy(&fileSize, file.data() + 2, 4);
  std::memcpy(&pixelOffset, file.data() + 10, 4);
  EXPECT_EQ(fileSize, file.size());
  EXPECT_EQ(pixelOffset, 54u);
  BitmapInfoHeader info;
  std::memcpy(&info, file.data() + 14, sizeof info);
  EXPECT_EQ(info.biSize, 40u);
  EXPECT_EQ(info.biWidth, c.targetWidth);
  EXPECT_EQ(info.biHeight, c.targetHeight);
  EXPECT_EQ(info.biBitCount, 24);
  EXPECT_EQ(info.biCompression, 0u);
  EXPECT_EQ(info.biSizeImage, rowBytes * c.targetHeight);

  // Rows bottom-up: the file's first row is the picture's bottom colour, its last the top colour.
  // Away from the edge between them, smooth scaling keeps each colour within a step.
  for (const auto& [row, colour] : {std::pair{0, TwoColourPicture::kBottom}, std::pair{c.targetHeight - 1, TwoColourPicture::kTop}}) {
    const char* at = file.data() + 54 + static_cast<size_t>(row) * rowBytes;
    for (int x = 0; x < c.targetWidth; x += 7) {
      for (int k = 0; k < 3; ++k) {
        ASSERT_NEAR(uint8_t(at[x * 3 + k]), colour[k], 1) << "row " << row << " x " << x;
      }
    }
    // The bytes after the pixels in each checked row must be zero; at a width of 704 there are
    // none, and at 33 there is one.
    EXPECT_EQ(std::string(at + c.targetWidth * 3, rowBytes - c.targetWidth * 3), std::string(rowBytes - c.targetWidth * 3, '\0'));
  }

  // Another reader sees the same picture.
  if (avitest::HaveFfprobe()) {
    const std::string raw = dir.File("shot.rgb");
    ASSERT_TRUE(avitest::Run("ffmpeg -nostdin -v error -i '" + path + "' -f rawvideo -pix_fmt bgr24 '" + raw + "'").ok);
    const std::string decoded = test::ReadAll(raw);
    ASSERT_EQ(decoded.size(), static_cast<size_t>(c.targetWidth) * 3 * c.targetHeight);
    for (int y = 0; y < c.targetHeight; ++y) {
      // ffmpeg's raw output is top-down with no padding, so its row y matches file row
      // targetHeight - 1 - y.
      ASSERT_EQ(decoded.substr(static_cast<size_t>(y) * c.targetWidth * 3, c.targetWidth * 3),
                file.substr(54 + (c.targetHeight - 1 - y) * rowBytes, c.targetWidth * 3))
          << "row " << y;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, ScaledBitmapTest,
                         ::testing::Values(Case{704, 288, 32, 704, 576}, Case{704, 240, 24, 704, 480},
                                           Case{352, 240, 24, 352, 240}, Case{350, 100, 24, 350, 200},
                                           Case{64, 64, 32, 33, 17}));

TEST(ScaledBitmapFailureTest, InvalidInputWritesNothing) {
  test::TempDir dir;
  const TwoColourPicture picture(32, 32, 24);
  const std::string path = dir.File("shot.bmp");
  std::string reason;
  // The calls fail for different reasons in turn: zero width, an oversized height, an empty
  // picture, an empty path, and a folder that does not exist. Only the last reason is checked.
  EXPECT_FALSE(WriteScaledBitmap(path, picture.View(), 0, 32, reason));
  EXPECT_FALSE(WriteScaledBitmap(path, picture.View(), 32, 20000, reason));
  EXPECT_FALSE(WriteScaledBitmap(path, PackedPicture{}, 32, 32, reason));
  EXPECT_FALSE(WriteScaledBitmap("", picture.View(), 32, 32, reason));
  EXPECT_FALSE(WriteScaledBitmap(dir.File("missing/shot.bmp"), picture.View(), 32, 32, reason));
  EXPECT_NE(reason.find("No such file or directory"), std::string::npos) << reason;
  // None of the failed calls may leave a target or a ".part" file behind.
  EXPECT_TRUE(std::filesystem::is_empty(dir.File("")));
}

TEST(ScaledBitmapFailureTest, AFailedWriteKeepsOnlyThePartFile) {
  test::TempDir dir;
  const TwoColourPicture picture(704, 288, 32);
  const std::string path = dir.File("shot.bmp");
  // 704 x 576 at 3 bytes per pixel is about 1.2 MB, far above the 100000-byte limit, so the write
  // fails partway.
  const int result = test::RunWithFileSizeLimit(100000, [&] {
    std::string reason;
    return WriteScaledBitmap(path, picture.View(), 704, 576, reason) ? 1 : 0;
  });
  EXPECT_EQ(result, 0);
  EXPECT_FALSE(std::filesystem::exists(path));
  // Partial output stays under the ".part" name; the target name appears only for a complete file.
  EXPECT_TRUE(std::filesystem::exists(path + ".part"));
}

}  // namespace

}  // namespace orvanto::exporting
