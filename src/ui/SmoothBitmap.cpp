/*
 * Scales a packed BGR or BGRX picture to an exact size with QImage's smooth filter, encodes it as
 * BMP in memory, and writes it through a PartFile. Every failure fills reason and returns false.
 */
#include "ui/SmoothBitmap.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>

#include "foundation/PartFile.h"

namespace orvanto::ui {

namespace {

constexpr int kMaxSide = 16384;

}  // namespace

bool WriteSmoothBitmap(const std::string& path, const foundation::PackedPicture& picture, int width, int height,
                       std::string& reason) {
  // Sizes are limited to 16384 pixels per side, and an empty path or an invalid picture is refused
  // before any work is done.
  if (path.empty() || !picture.Valid() || width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) {
    reason = "no picture of a size that can be saved";
    return false;
  }
  // Rows of B,G,R or B,G,R,X bytes: BGR888, or RGB32 (stored B,G,R,X on this little-endian host).
  const QImage source(picture.pixels, picture.width, picture.height, picture.stride,
                      picture.bitsPerPixel == 32 ? QImage::Format_RGB32 : QImage::Format_BGR888);
  // IgnoreAspectRatio stretches the image to exactly width by height.
  const QImage scaled = source.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  // Encoding into memory first means no file is created when scaling or encoding fails.
  if (scaled.isNull() || !buffer.open(QIODevice::WriteOnly) || !scaled.save(&buffer, "BMP")) {
    reason = "the picture cannot be scaled to " + std::to_string(width) + "x" + std::to_string(height);
    return false;
  }
  foundation::PartFile file(path);
  // Create, Write and Commit must succeed in that order. The first step that fails stops the
  // chain, and its error text becomes the reason.
  if (!file.Create() || !file.Write(bytes.constData(), static_cast<size_t>(bytes.size())) || !file.Commit()) {
    reason = file.Error();
    return false;
  }
  return true;
}

}  // namespace orvanto::ui
