#pragma once
// What a stream's resolution code means for the pictures written.

namespace orvanto::sample {

// Width and height of a resolution code (the frame header's res); false for an unknown code.
bool PictureSize(int resCode, int& width, int& height);

}  // namespace orvanto::sample
