#pragma once
// The raw snapshot file of a pane: the picture unchanged as a BMP with a 58-byte header (the 14-byte
// file header, the 40-byte information header and 4 more zero bytes before the pixels), rows
// bottom-up, each exactly width x bytes-per-pixel long (no row padding), 24 or 32 bits per pixel.

#include <string>

#include "foundation/Bitmap.h"

namespace orvanto::display {

inline constexpr int kRawBitmapHeaderBytes = 58;

// Writes the file as NAME.part (headers in a 14-byte and a 44-byte write, then one write per row,
// last row first), syncs it and renames it to path, replacing a file there. False, with the reason in
// words (the file and the system's reason), when an empty path or an invalid picture is given or a
// step fails; what was written then stays as NAME.part.
bool WriteRawBitmap(const std::string& path, const foundation::PackedPicture& picture, std::string& reason);

}  // namespace orvanto::display
