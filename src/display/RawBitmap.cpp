#include "display/RawBitmap.h"

#include <array>
#include <cstdio>
#include <cstring>

#include "foundation/PartFile.h"
#include "foundation/FileStream.h"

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
  std::memcpy(bytes.data(), &info, sizeof info);
  return bytes;
}

bool WriteAll(foundation::FileStream& file, const PackedPicture& p) {
  const auto imageBytes = static_cast<uint32_t>(p.RowBytes()) * static_cast<uint32_t>(p.height);
  const auto head = foundation::BitmapFileHeader(imageBytes + kRawBitmapHeaderBytes, kRawBitmapHeaderBytes);
  const auto info = InfoBytes(p, imageBytes);
  if (file.Write(head.data(), static_cast<int>(head.size())) != static_cast<int>(head.size()) ||
      file.Write(info.data(), static_cast<int>(info.size())) != static_cast<int>(info.size())) {
    return false;
  }
  for (int y = p.height - 1; y >= 0; --y) {
    if (file.Write(p.Row(y), p.RowBytes()) != p.RowBytes()) {
      return false;
    }
  }
  return file.Sync();
}

}  // namespace

bool WriteRawBitmap(const std::string& path, const PackedPicture& picture) {
  if (path.empty() || !picture.Valid()) {
    return false;
  }
  const std::string part = foundation::PartPath(path);
  foundation::FileStream file;  // unbuffered: every Write is one write to the file
  if (!file.Open(part, foundation::FileStream::kCreateFresh)) {
    std::remove(part.c_str());
    return false;
  }
  const bool written = WriteAll(file, picture);
  if (!file.Close() || !written || !foundation::CommitPartFile(path)) {
    std::remove(part.c_str());
    return false;
  }
  return true;
}

}  // namespace orvanto::display
