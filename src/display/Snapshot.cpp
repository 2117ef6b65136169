/*
 * Names, views and saves a pane's still. SnapshotName builds the file name from the picture's
 * time. Still::Picture wraps the still's own pixel vector without copying it. SaveBitmap writes
 * the raw file first, then lets the caller's writer put the scaled picture over the same path.
 */
#include "display/Snapshot.h"

#include <cstdio>

#include "display/RawBitmap.h"

namespace orvanto::display {

std::string SnapshotName(int pane, const PictureDescription& d) {
  char channel[16];
  // Panes count from 0 and channel names from 1, so pane 0 is named "CH-1".
  std::snprintf(channel, sizeof channel, "CH-%d", pane + 1);
  char name[96];
  std::snprintf(name, sizeof name, "%s_%s_%04d-%02d-%02d %02d.%02d.%02d.%.03d", "DVR", channel, d.time.Year(),
                d.time.Month(), d.time.Day(), d.time.Hour(), d.time.Minute(), d.time.Second(),
                d.microseconds / 1000);
  return name;
}

foundation::PackedPicture Still::Picture() const {
  foundation::PackedPicture picture;
  // The picture points into this still's vector, so it is valid only while the still lives and is
  // not changed.
  picture.pixels = pixels.empty() ? nullptr : pixels.data();
  picture.width = description.width;
  picture.height = description.height;
  picture.bitsPerPixel = bitsPerPixel;
  picture.stride = stride;
  return picture;
}

bool SaveBitmap(const Still& still, const std::string& path, int width, int height,
                const ScaledBitmapWriter& writeScaled, std::string& reason) {
  if (!WriteRawBitmap(path, still.Picture(), reason)) {
    return false;
  }
  // A missing writer is treated like a failed one.
  if (!writeScaled || !writeScaled(path, still.Picture(), width, height, reason)) {
    // The raw file is already complete at path, so it is removed rather than left looking like a
    // finished snapshot.
    std::remove(path.c_str());
    return false;
  }
  return true;
}

}  // namespace orvanto::display
