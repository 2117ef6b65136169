#pragma once
// How long a frame stands and when a pause between frames is a gap in the recording, by the frame's
// rate code.

#include <cstdint>

namespace orvanto::evidence {

// One frame's time at its rate code's frame rate.
int64_t FrameIntervalUs(uint8_t rateCode);

// A pause between two frames of a channel longer than this is a gap: a second, or three frame times
// of a slow rate code.
int64_t GapThresholdUs(uint8_t rateCode);

}  // namespace orvanto::evidence
