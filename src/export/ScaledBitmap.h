#pragma once
// The snapshot as an ordinary BMP: the picture scaled smoothly (bicubic) to a target size and saved
// with 24 bits per pixel, a 54-byte header, rows bottom-up and padded to 4 bytes. Field-height
// pictures are saved at frame height this way (704 x 240 → 704 x 480).

#include <string>

#include "foundation/Bitmap.h"

namespace orvanto::exporting {

// Writes path.part, syncs it and renames it to path. False, with the reason in words, when the picture
// or the size is invalid (sides up to 16,384), the scaling fails or the file cannot be written (the file
// and the system's reason); a file that could not be completed stays as path.part.
bool WriteScaledBitmap(const std::string& path, const foundation::PackedPicture& picture, int width, int height,
                       std::string& reason);

}  // namespace orvanto::exporting
