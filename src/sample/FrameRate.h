#pragma once
// What a stream's frame-header codes mean for the pictures written.

namespace orvanto::sample {

// Frames per second of a rate code (the frame header's ips); unknown codes play at 30.
double FramesPerSecond(int ipsCode);

// Width and height of a resolution code (the frame header's res); false for an unknown code.
bool PictureSize(int resCode, int& width, int& height);

}  // namespace orvanto::sample
