#include "sample/FrameRate.h"

#include "stream/FrameHeader.h"

namespace orvanto::sample {

double FramesPerSecond(int ipsCode) {
  switch (ipsCode) {
    case 0: return 30;
    case 1: return 15;
    case 2: return 7.5;
    case 3: return 4.23;
    case 4: return 2;
    case 5: return 1.03;
    case 20: return 25;
    case 21: return 12.5;
    case 22: return 6.25;
    case 23: return 3.125;
    case 24: return 2.083;
    case 25: return 1;
    default: return 30;
  }
}

bool PictureSize(int resCode, int& width, int& height) {
  width = height = 0;
  if (resCode < 0 || resCode > 255) {
    return false;
  }
  stream::FrameHeader probe;
  probe.res = static_cast<uint8_t>(resCode);
  probe.resolution(width, height);
  return width > 0;
}

}  // namespace orvanto::sample
