#pragma once
// Frames per second of a stream's rate code (the frame header's ips); unknown codes play at 30.

namespace sample {

double FramesPerSecond(int ipsCode);

}  // namespace sample
