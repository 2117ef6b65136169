/*
 * Groups the NAL units that codec::FindNalUnits finds into pictures. A unit is tested for opening
 * a new picture only once the current group holds a slice, and finish copies the stream bytes from
 * the group's first unit start up to the boundary, dropping any group without a slice.
 */
#include "sample/AccessUnits.h"

#include "codec/NalUnits.h"

namespace orvanto::sample {
namespace {

bool StartsPicture(std::span<const uint8_t> stream, const codec::NalUnit& unit) {
  if (unit.header >= stream.size()) {
    return false;
  }
  // The low five bits are the NAL type: 6 SEI, 7 SPS, 8 PPS and 9 AUD always open a picture;
  // slices (1 non-IDR, 5 IDR) open one only when their first coded bit is set.
  const int type = stream[unit.header] & 0x1F;
  if (type == 6 || type == 7 || type == 8 || type == 9) {
    return true;
  }
  // A slice whose first_mb_in_slice is ue(0): its first bit is 1.
  return (type == 1 || type == 5) && unit.header + 1 < stream.size() && (stream[unit.header + 1] & 0x80) != 0;
}

}  // namespace

std::vector<AccessUnit> SplitAccessUnits(std::span<const uint8_t> stream) {
  const std::vector<codec::NalUnit> units = codec::FindNalUnits(stream);
  std::vector<AccessUnit> pictures;
  AccessUnit current;
  bool hasSlice = false;
  // Starting at the first unit drops any bytes before the first start code.
  size_t currentBegin = units.empty() ? 0 : units.front().start;
  auto finish = [&](size_t end) {
    if (hasSlice) {
      current.bytes.assign(stream.begin() + currentBegin, stream.begin() + end);
      pictures.push_back(std::move(current));
    }
    current = {};
    hasSlice = false;
    currentBegin = end;
  };
  for (const codec::NalUnit& unit : units) {
    if (hasSlice && StartsPicture(stream, unit)) {
      finish(unit.start);
    }
    const int type = unit.header < stream.size() ? stream[unit.header] & 0x1F : 0;
    hasSlice = hasSlice || type == 1 || type == 5;
    current.key = current.key || type == 5;
  }
  // The tail becomes the last picture only if it holds a slice.
  finish(stream.size());
  return pictures;
}

}  // namespace orvanto::sample
