/*
 * Frame time is one second over the rate code's frames per second, rounded; a gap needs the longer
 * of a second or three frame times.
 */
#include "evidence/FrameTiming.h"

#include <algorithm>
#include <cmath>

#include "stream/FrameRate.h"

namespace orvanto::evidence {

int64_t FrameIntervalUs(uint8_t rateCode) {
  return std::llround(1e6 / stream::FramesPerSecond(rateCode));
}

int64_t GapThresholdUs(uint8_t rateCode) { return std::max<int64_t>(1000000, 3 * FrameIntervalUs(rateCode)); }

}  // namespace orvanto::evidence
