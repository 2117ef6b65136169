#pragma once
// A pane's snapshot: a copy of the picture it shows with that picture's description, the name the
// copy is saved under, the size it is saved at, and the save itself (the raw file of the picture as it
// is, then the scaled picture over it). The scaled file's writer comes from above: the viewer scales
// with QImage, orvanto-cli with libswscale.

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "display/PictureDescription.h"
#include "foundation/Bitmap.h"

namespace orvanto::display {

// Saves `picture` scaled smoothly to width x height as a BMP file at path, through path.part; false,
// with the reason in words (the file and the system's reason), when the file could not be completed.
using ScaledBitmapWriter = std::function<bool(const std::string& path, const foundation::PackedPicture& picture,
                                              int width, int height, std::string& reason)>;

// "DVR_CH-<pane+1>_YYYY-MM-DD HH.MM.SS.mmm" of the picture's local time.
std::string SnapshotName(int pane, const PictureDescription& description);

// The size a picture of width x height is saved at: field-height pictures at frame height
// (704 x 240 → 704 x 480, 704 x 288 → 704 x 576), every other size as it is.
constexpr std::pair<int, int> SnapshotSize(int width, int height) {
  if (width == 704 && (height == 240 || height == 288)) {
    return {width, height * 2};
  }
  return {width, height};
}

// The picture a pane showed, copied, so that what is saved and what it is named after stay together.
struct Still {
  int pane = 0;
  PictureDescription description;
  int bitsPerPixel = 24;
  int stride = 0;
  std::vector<uint8_t> pixels;

  foundation::PackedPicture Picture() const;
  std::string Name() const { return SnapshotName(pane, description); }
  std::pair<int, int> SaveSize() const { return SnapshotSize(description.width, description.height); }
};

// Writes the raw file of the still at path (WriteRawBitmap), then the picture scaled to width x height
// by writeScaled over it. False, with the reason, when the raw file cannot be written or the scaled file
// cannot be completed; a complete raw file is then removed, so that a failure never leaves a
// complete-looking file (what could not be completed stays as path.part).
bool SaveBitmap(const Still& still, const std::string& path, int width, int height,
                const ScaledBitmapWriter& writeScaled, std::string& reason);

}  // namespace orvanto::display
