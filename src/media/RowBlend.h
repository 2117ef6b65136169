#pragma once
// The deinterlace blend: two rows made the rounded average of both, (a + b + 1) / 2 byte by byte.
// Any thread; no state.

#include <cstddef>
#include <cstdint>

namespace orvanto::media {

// Blends `bytes` bytes of two rows that do not overlap; both rows end up holding the average.
void BlendRowPair(uint8_t* upper, uint8_t* lower, size_t bytes);

}  // namespace orvanto::media
