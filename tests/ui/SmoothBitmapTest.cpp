/*
 * Checks WriteSmoothBitmap, which scales a packed picture to a target size and saves it as a BMP
 * through a path ending in .part, at 24 and 32 bits per pixel, and returns false with a reason
 * when it cannot write. TwoHalves owns the pixel bytes and a PackedPicture that points into them.
 */
#include "ui/SmoothBitmap.h"

#include <gtest/gtest.h>

#include <QImage>
#include <filesystem>
#include <vector>

#include "UiTestSupport.h"
#include "support/TestSupport.h"

namespace orvanto::ui {

namespace {

// A picture whose top half is blue and bottom half red, at 24 or 32 bits per pixel.
struct TwoHalves {
  // Rows are packed with no padding: 704 by 240 at 24 bits is 2,112 bytes a row and 506,880 in
  // all. picture holds bytes.data(), so it is valid only as long as this object's vector is.
  TwoHalves(int width, int height, int bits) : bytes(static_cast<size_t>(width) * height * (bits / 8)) {
    picture = {bytes.data(), width, height, bits, width * (bits / 8)};
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        uint8_t* p = bytes.data() + static_cast<size_t>(y) * picture.stride + static_cast<size_t>(x) * (bits / 8);
        // Green, and alpha at 32 bits, are never written and stay at the vector's zero.
        p[0] = y < height / 2 ? 255 : 0;  // B
        p[2] = y < height / 2 ? 0 : 255;  // R
      }
    }
  }
  std::vector<uint8_t> bytes;
  foundation::PackedPicture picture;
};

TEST(SmoothBitmapTest, ScalesToTheTargetSizeAndKeepsTheColours) {
  ui_test::QtStarted started;
  test::TempDir dir;
  for (const int bits : {24, 32}) {
    SCOPED_TRACE(bits);
    const TwoHalves source(704, 240, bits);
    const std::string path = dir.File("shot" + std::to_string(bits) + ".bmp");
    std::string reason;
    ASSERT_TRUE(WriteSmoothBitmap(path, source.picture, 704, 480, reason)) << reason;
    EXPECT_FALSE(std::filesystem::exists(path + ".part"));
    const QImage saved(QString::fromStdString(path));
    ASSERT_EQ(saved.size(), QSize(704, 480));
    // Rows 10 and 470 of the 480-row result lie far from the seam at row 240, so each is checked
    // against one pure colour.
    EXPECT_EQ(saved.pixelColor(100, 10), QColor(0, 0, 255));
    EXPECT_EQ(saved.pixelColor(100, 470), QColor(255, 0, 0));
  }
}

TEST(SmoothBitmapTest, WhatCannotBeWrittenIsReported) {
  ui_test::QtStarted started;
  test::TempDir dir;
  const TwoHalves source(352, 240, 24);
  std::string reason;
  EXPECT_FALSE(WriteSmoothBitmap(dir.File("missing/shot.bmp"), source.picture, 352, 240, reason));
  EXPECT_NE(reason.find("missing/shot.bmp.part"), std::string::npos) << reason;
  EXPECT_NE(reason.find("No such file or directory"), std::string::npos) << reason;
  // A zero width and an empty picture both fail, and nothing is left under the target name.
  EXPECT_FALSE(WriteSmoothBitmap(dir.File("shot.bmp"), source.picture, 0, 240, reason));
  EXPECT_FALSE(WriteSmoothBitmap(dir.File("shot.bmp"), foundation::PackedPicture{}, 352, 240, reason));
  EXPECT_FALSE(std::filesystem::exists(dir.File("shot.bmp")));
}

}  // namespace

}  // namespace orvanto::ui
