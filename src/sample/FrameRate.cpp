/*
 * Maps a resolution code to a picture size by setting it in a probe frame header and asking that
 * header for its resolution.
 */
#include "sample/FrameRate.h"

#include "stream/FrameHeader.h"

namespace orvanto::sample {

bool PictureSize(int resCode, int& width, int& height) {
  // Zeroed first, so a rejected code leaves 0 x 0.
  width = height = 0;
  // Checked before the narrowing cast, which would otherwise turn 256 into 0.
  if (resCode < 0 || resCode > 255) {
    return false;
  }
  stream::FrameHeader probe;
  probe.res = static_cast<uint8_t>(resCode);
  probe.resolution(width, height);
  // Success is judged only by a positive width.
  return width > 0;
}

}  // namespace orvanto::sample
