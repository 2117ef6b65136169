#pragma once
// Splits an Annex-B H.264 stream into access units (one picture each), for wrapping an existing
// stream as sample video.

#include <cstdint>
#include <span>
#include <vector>

namespace orvanto::sample {

struct AccessUnit {
  std::vector<uint8_t> bytes;  // the units as they stand in the stream, start codes included
  bool key = false;            // holds an IDR slice
};

// A new access unit begins at an access unit delimiter, parameter set or SEI that follows a slice,
// and at a slice whose first_mb_in_slice is 0 that follows a slice. Bytes before the first start
// code are dropped, and so is a last unit without a slice.
std::vector<AccessUnit> SplitAccessUnits(std::span<const uint8_t> stream);

}  // namespace orvanto::sample
