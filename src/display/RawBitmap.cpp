/*
 * Writes a packed picture as an uncompressed BMP through a part file. WriteRawBitmap checks the
 * path and the picture, then creates the part file. WriteAll writes the file header, then the
 * information header padded out to the 58-byte header, then the rows. Commit runs only after every
 * write succeeded, and any failing step puts the part file's error into reason.
 */
#include "display/RawBitmap.h"

#include <array>
#include <cstring>

#include "foundation/PartFile.h"

namespace orvanto::display {
namespace {

using foundation::PackedPicture;

// The information header and the 4 insignificant bytes that follow it, as the second write.
std::array<uint8_t, kRawBitmapHeaderBytes - foundation::kBitmapFileHeaderBytes> InfoBytes(const PackedPicture& p,
                                                                                          uint32_t imageBytes) {
  foundation::BitmapInfoHeader info;
  info.biWidth = p.width;
  info.biHeight = p.height;
  info.biBitCount = static_cast<uint16_t>(p.bitsPerPixel);
  info.biSizeImage = imageBytes;
  std::array<uint8_t, kRawBitmapHeaderBytes - foundation::kBitmapFileHeaderBytes> bytes{};
  // Only sizeof info bytes are copied, so the rest of the 44-byte array keeps the zeros it was
  // value-initialised with: these are the 4 trailing header bytes.
  std::memcpy(bytes.data(), &info, sizeof info);
  return bytes;
}

bool WriteAll(foundation::PartFile& file, const PackedPicture& p) {
  // With rows of width x bytes per pixel, a 704 x 480 picture at 24 bits gives 2112 x 480 =
  // 1013760 image bytes.
  const auto imageBytes = static_cast<uint32_t>(p.RowBytes()) * static_cast<uint32_t>(p.height);
  // The total size counts the header as well (1013760 + 58 = 1013818), and the pixels start right
  // after the 58 header bytes.
  const auto head = foundation::BitmapFileHeader(imageBytes + kRawBitmapHeaderBytes, kRawBitmapHeaderBytes);
  const auto info = InfoBytes(p, imageBytes);
  if (!file.Write(head.data(), head.size()) || !file.Write(info.data(), info.size())) {
    return false;
  }
  // BMP rows run bottom-up, so the picture's last row is written first.
  for (int y = p.height - 1; y >= 0; --y) {
    if (!file.Write(p.Row(y), static_cast<size_t>(p.RowBytes()))) {
      return false;
    }
  }
  return true;
}

}  // namespace

bool WriteRawBitmap(const std::string& path, const PackedPicture& picture, std::string& reason) {
  if (path.empty() || !picture.Valid()) {
    reason = "no picture to save";
    return false;
  }
  foundation::PartFile file(path);
  // Each step runs only if the one before it succeeded, so a failed Create writes nothing and a
  // failed write skips Commit.
  if (!file.Create() || !WriteAll(file, picture) || !file.Commit()) {
    reason = file.Error();
    return false;
  }
  return true;
}

}  // namespace orvanto::display
