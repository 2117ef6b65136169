#pragma once
// What BMP files and the AVI video format share: the 40-byte bitmap information header, the 14-byte
// file header, and a view of a packed B,G,R(,X) picture in memory, rows top-down.

#include <array>
#include <cstdint>
#include <cstring>

namespace orvanto::foundation {

struct BitmapInfoHeader {
  uint32_t biSize = 40;
  int32_t biWidth = 0;
  int32_t biHeight = 0;  // positive: rows bottom-up
  uint16_t biPlanes = 1;
  uint16_t biBitCount = 0;
  uint32_t biCompression = 0;  // 0: uncompressed, else a fourcc
  uint32_t biSizeImage = 0;
  int32_t biXPelsPerMeter = 0;
  int32_t biYPelsPerMeter = 0;
  uint32_t biClrUsed = 0;
  uint32_t biClrImportant = 0;
};
static_assert(sizeof(BitmapInfoHeader) == 40);

inline constexpr int kBitmapFileHeaderBytes = 14;

// "BM", the file size, two reserved zero words, the offset of the pixel data.
inline std::array<uint8_t, kBitmapFileHeaderBytes> BitmapFileHeader(uint32_t fileSize, uint32_t pixelOffset) {
  std::array<uint8_t, kBitmapFileHeaderBytes> bytes{'B', 'M'};
  std::memcpy(bytes.data() + 2, &fileSize, 4);
  std::memcpy(bytes.data() + 10, &pixelOffset, 4);
  return bytes;
}

// A picture as the panes hold it: 24 bits (B,G,R) or 32 bits (B,G,R,X) per pixel, first row on top.
struct PackedPicture {
  const uint8_t* pixels = nullptr;
  int width = 0;
  int height = 0;
  int bitsPerPixel = 24;
  int stride = 0;  // bytes from one row to the next

  int RowBytes() const { return width * (bitsPerPixel / 8); }
  // Sizes small enough that every byte count of a BMP file fits in 32 bits.
  bool Valid() const {
    constexpr int kMaxSide = 16384;
    return pixels != nullptr && width > 0 && height > 0 && width <= kMaxSide && height <= kMaxSide &&
           (bitsPerPixel == 24 || bitsPerPixel == 32) && stride >= RowBytes();
  }
  const uint8_t* Row(int y) const { return pixels + static_cast<size_t>(y) * static_cast<size_t>(stride); }
};

}  // namespace orvanto::foundation
