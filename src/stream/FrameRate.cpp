/*
 * Maps the frame header's rate code to a frame rate, then derives from it the frame interval and
 * the pause that counts as a gap.
 */
#include "stream/FrameRate.h"

#include <algorithm>
#include <cmath>

namespace orvanto::stream {

double FramesPerSecond(uint8_t rateCode) {
  switch (rateCode) {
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
    // An unknown code is treated as 30 frames per second, the same as code 0.
    default: return 30;
  }
}

// The result is rounded to the nearest microsecond. For code 1 (15 fps), 1e6 / 15 = 66666.7, which
// becomes 66667.
int64_t FrameIntervalUs(uint8_t rateCode) { return std::llround(1e6 / FramesPerSecond(rateCode)); }

int64_t GapThresholdUs(uint8_t rateCode) { return std::max<int64_t>(1000000, 3 * FrameIntervalUs(rateCode)); }

}  // namespace orvanto::stream
