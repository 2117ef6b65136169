#pragma once
// What the frame header's rate code (ips) means: the frames per second the recorder wrote.

#include <cstdint>

namespace orvanto::stream {

// 0 → 30, 1 → 15, 2 → 7.5, 3 → 4.23, 4 → 2, 5 → 1.03, 20 → 25, 21 → 12.5, 22 → 6.25, 23 → 3.125,
// 24 → 2.083, 25 → 1; any other code → 30.
double FramesPerSecond(uint8_t rateCode);

}  // namespace orvanto::stream
