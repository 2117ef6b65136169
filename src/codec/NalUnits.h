#pragma once
// The NAL units of an Annex-B H.264 byte stream, found by their start codes.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace orvanto::codec {

struct NalUnit {
  size_t start = 0;   // of its start code (a zero byte before 00 00 01 belongs to the code)
  size_t header = 0;  // of its header byte (may be the stream's end for a code at the very end)
  size_t end = 0;     // one past its last byte; zero bytes before the next start code are not part of it

  // nal_unit_type, or -1 for a unit without a header byte.
  int Type(std::span<const uint8_t> stream) const { return header < stream.size() ? stream[header] & 0x1F : -1; }
};

// In stream order; bytes before the first start code belong to no unit.
std::vector<NalUnit> FindNalUnits(std::span<const uint8_t> stream);

// The sequence and picture parameter sets of an access unit, each behind a 4-byte start code: the first
// of each type. Empty unless both are there.
std::vector<uint8_t> ParameterSetsOf(std::span<const uint8_t> accessUnit);

}  // namespace orvanto::codec
