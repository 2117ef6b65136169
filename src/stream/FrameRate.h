#pragma once
// What the frame header's rate code (ips) means: the frames per second the recorder wrote, how long a
// frame stands and when a pause between frames is a gap.

#include <cstdint>

namespace orvanto::stream {

// 0 → 30, 1 → 15, 2 → 7.5, 3 → 4.23, 4 → 2, 5 → 1.03, 20 → 25, 21 → 12.5, 22 → 6.25, 23 → 3.125,
// 24 → 2.083, 25 → 1; any other code → 30.
double FramesPerSecond(uint8_t rateCode);

// One frame's time at its rate code's frame rate.
int64_t FrameIntervalUs(uint8_t rateCode);

// A pause between two frames of a channel longer than this is a gap in the recording: a second, or three
// frame times of a slow rate code.
int64_t GapThresholdUs(uint8_t rateCode);

}  // namespace orvanto::stream
