/*
 * Scales a packed picture with swscale into a zeroed, aligned BGR24 buffer, then builds the whole
 * BMP in memory and writes it in one go through a PartFile. WriteScaledBitmap checks the target
 * size first, Scale returns either the full picture or an empty result on any failure, and
 * WriteFile flips the rows to bottom-up order and cuts each to its 4-byte padded width before a
 * single Create, Write and Commit sequence.
 */
#include "export/ScaledBitmap.h"

extern "C" {
#include <libavutil/mem.h>
#include <libswscale/swscale.h>
}

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "foundation/PartFile.h"

namespace orvanto::exporting {
namespace {

constexpr int kHeaderBytes = foundation::kBitmapFileHeaderBytes + sizeof(foundation::BitmapInfoHeader);
constexpr int kMaxSide = 16384;

struct FreeScaler {
  void operator()(SwsContext* scaler) const { sws_freeContext(scaler); }
};
struct FreeBuffer {
  void operator()(uint8_t* buffer) const { av_free(buffer); }
};

// The scaled picture, top row first, rows of stride bytes; zero beyond each row's pixels.
struct Scaled {
  std::unique_ptr<uint8_t, FreeBuffer> pixels;
  int stride = 0;
};

Scaled Scale(const foundation::PackedPicture& p, int width, int height) {
  // A 32-bit source is read as BGR0 so its fourth byte is ignored; the output is always 24-bit
  // B,G,R.
  const AVPixelFormat source = p.bitsPerPixel == 32 ? AV_PIX_FMT_BGR0 : AV_PIX_FMT_BGR24;
  const std::unique_ptr<SwsContext, FreeScaler> scaler(sws_getContext(
      p.width, p.height, source, width, height, AV_PIX_FMT_BGR24, SWS_BICUBIC, nullptr, nullptr, nullptr));
  Scaled out;
  // Rounds the row bytes up to a multiple of 64: width 100 gives 300 bytes, stored in a stride of
  // 320; width 704 gives 2112, already a multiple.
  out.stride = (width * 3 + 63) / 64 * 64;  // aligned rows keep swscale on its fast paths
  // The buffer is zeroed, and the stride is never below the BMP row size, so the padding bytes
  // that WriteFile copies past each row's pixels come out as zero.
  out.pixels.reset(static_cast<uint8_t*>(av_mallocz(static_cast<size_t>(out.stride) * static_cast<size_t>(height))));
  // An empty Scaled, with null pixels, is how every failure reaches the caller.
  if (!scaler || !out.pixels) {
    return {};
  }
  const uint8_t* const sourcePlanes[4] = {p.pixels, nullptr, nullptr, nullptr};
  const int sourceStrides[4] = {p.stride, 0, 0, 0};
  uint8_t* const planes[4] = {out.pixels.get(), nullptr, nullptr, nullptr};
  const int strides[4] = {out.stride, 0, 0, 0};
  // sws_scale returns the height of the output it wrote; anything short of the full height counts
  // as a failure.
  if (sws_scale(scaler.get(), sourcePlanes, sourceStrides, 0, p.height, planes, strides) != height) {
    return {};
  }
  return out;
}

bool WriteFile(foundation::PartFile& file, const Scaled& picture, int width, int height) {
  // Rounds each BMP row up to 4 bytes: width 101 gives 303, written as 304.
  const int rowBytes = (width * 3 + 3) / 4 * 4;
  // With both sides at most 16,384 (checked by the caller), the largest image is 16,384 × 49,152
  // bytes, which still fits in 32 bits.
  const auto imageBytes = static_cast<uint32_t>(rowBytes) * static_cast<uint32_t>(height);
  const auto head = foundation::BitmapFileHeader(imageBytes + kHeaderBytes, kHeaderBytes);
  foundation::BitmapInfoHeader info;
  info.biWidth = width;
  info.biHeight = height;
  info.biBitCount = 24;
  info.biSizeImage = imageBytes;
  std::vector<uint8_t> bytes(head.begin(), head.end());
  bytes.reserve(static_cast<size_t>(kHeaderBytes) + imageBytes);
  const auto* infoBytes = reinterpret_cast<const uint8_t*>(&info);
  bytes.insert(bytes.end(), infoBytes, infoBytes + sizeof info);
  // Starts at the bottom row, because a positive biHeight means the file stores its rows
  // bottom-up.
  for (int y = height - 1; y >= 0; --y) {
    const uint8_t* row = picture.pixels.get() + static_cast<size_t>(y) * static_cast<size_t>(picture.stride);
    bytes.insert(bytes.end(), row, row + rowBytes);
  }
  // Each step runs only if the previous one succeeded, so nothing is committed after a failed
  // create or write.
  return file.Create() && file.Write(bytes) && file.Commit();
}

}  // namespace

bool WriteScaledBitmap(const std::string& path, const foundation::PackedPicture& picture, int width, int height,
                       std::string& reason) {
  // The same 16,384 side limit as PackedPicture::Valid, which keeps every BMP byte count within 32
  // bits.
  if (path.empty() || !picture.Valid() || width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) {
    reason = "no picture of a size that can be saved";
    return false;
  }
  const Scaled scaled = Scale(picture, width, height);
  if (!scaled.pixels) {
    reason = "the picture cannot be scaled from " + std::to_string(picture.width) + "x" + std::to_string(picture.height) +
             " to " + std::to_string(width) + "x" + std::to_string(height);
    return false;
  }
  foundation::PartFile file(path);
  if (!WriteFile(file, scaled, width, height)) {
    reason = file.Error();
    return false;
  }
  return true;
}

}  // namespace orvanto::exporting
