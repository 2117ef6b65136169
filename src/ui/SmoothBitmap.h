#pragma once
// The viewer's writer of a snapshot's scaled BMP: QImage's smooth scaling, saved through NAME.part.

#include <string>

#include "foundation/Bitmap.h"

namespace orvanto::ui {

// Scales the picture smoothly to width x height and saves it as a BMP at path (written as path.part,
// synced, renamed). False, with the reason in words, when the picture or the size is invalid or the file
// cannot be completed (the file and the system's reason); such a file stays as path.part.
bool WriteSmoothBitmap(const std::string& path, const foundation::PackedPicture& picture, int width, int height,
                       std::string& reason);

}  // namespace orvanto::ui
