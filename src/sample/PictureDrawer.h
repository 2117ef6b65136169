#pragma once
// Draws the pictures of a sample channel: a background tinted by channel, a black box with the
// camera name, date and time in white (luma 16/235, chroma 128: exact black and white in RGB), and a
// small white marker that moves a little every frame so that motion can be seen.

#include <cstdint>
#include <string_view>

#include "sample/Picture.h"

namespace orvanto::sample {

// Fills the picture (its size already set) for one frame of a channel (0..15). timeText is
// drawn as given, e.g. "2025-06-01 12:00:00.033"; the part before the first space goes on its own line.
void DrawSampleFrame(Picture& picture, int channel, std::string_view timeText, uint32_t frameNumber);

// Draws text with the built-in 5x7 font (digits, ':', '-', '.', '/', 'A', 'C', 'H', 'M' and space;
// other characters are left blank) at (x, y), each font dot scale x scale pixels, in the given luma.
// Returns the width drawn. Chroma is untouched.
int DrawText(Picture& picture, int x, int y, int scale, std::string_view text, uint8_t luma);

// Sets a rectangle to one colour; it is clipped to the picture and should start and end on even
// coordinates when its chroma must be exact.
void FillRect(Picture& picture, int x, int y, int w, int h, uint8_t luma, uint8_t cb, uint8_t cr);

}  // namespace orvanto::sample
