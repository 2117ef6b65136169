#include "ui/SmoothBitmap.h"

#include <unistd.h>

#include <QFile>
#include <QImage>

#include "foundation/Diagnostics.h"
#include "foundation/PartFile.h"

namespace orvanto::ui {

namespace {

constexpr int kMaxSide = 16384;

bool SaveSynced(const QImage& image, const std::string& part) {
  const int descriptor = foundation::CreateFresh(part);
  QFile file;
  if (descriptor < 0 || !file.open(descriptor, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
    if (descriptor >= 0) {
      ::close(descriptor);
    }
    return false;
  }
  const bool written = image.save(&file, "BMP") && file.flush() && ::fsync(file.handle()) == 0;
  file.close();
  return written && file.error() == QFileDevice::NoError;
}

}  // namespace

bool WriteSmoothBitmap(const std::string& path, const foundation::PackedPicture& picture, int width, int height) {
  if (path.empty() || !picture.Valid() || width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) {
    return false;
  }
  // Rows of B,G,R or B,G,R,X bytes: BGR888, or RGB32 (stored B,G,R,X on this little-endian host).
  const QImage source(picture.pixels, picture.width, picture.height, picture.stride,
                      picture.bitsPerPixel == 32 ? QImage::Format_RGB32 : QImage::Format_BGR888);
  const QImage scaled = source.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  const std::string part = foundation::PartPath(path);
  if (scaled.isNull() || !SaveSynced(scaled, part) || !foundation::CommitPartFile(path)) {
    foundation::diag::Write("WriteSmoothBitmap failed, the partial file is kept as %s\n", part.c_str());
    return false;
  }
  return true;
}

}  // namespace orvanto::ui
