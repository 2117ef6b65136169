#include "sample/AccessUnits.h"

namespace orvanto::sample {
namespace {

struct NalUnit {
  size_t begin;   // of its start code
  size_t header;  // of its header byte
};

std::vector<NalUnit> FindNalUnits(std::span<const uint8_t> stream) {
  std::vector<NalUnit> units;
  for (size_t i = 0; i + 3 <= stream.size(); ++i) {
    if (stream[i] == 0 && stream[i + 1] == 0 && stream[i + 2] == 1) {
      const size_t begin = (i > 0 && stream[i - 1] == 0) ? i - 1 : i;
      units.push_back({begin, i + 3});
      i += 2;
    }
  }
  return units;
}

bool StartsPicture(std::span<const uint8_t> stream, const NalUnit& unit) {
  if (unit.header >= stream.size()) {
    return false;
  }
  const int type = stream[unit.header] & 0x1F;
  if (type == 6 || type == 7 || type == 8 || type == 9) {
    return true;
  }
  // A slice whose first_mb_in_slice is ue(0): its first bit is 1.
  return (type == 1 || type == 5) && unit.header + 1 < stream.size() && (stream[unit.header + 1] & 0x80) != 0;
}

}  // namespace

std::vector<AccessUnit> SplitAccessUnits(std::span<const uint8_t> stream) {
  const std::vector<NalUnit> units = FindNalUnits(stream);
  std::vector<AccessUnit> pictures;
  AccessUnit current;
  bool hasSlice = false;
  size_t currentBegin = units.empty() ? 0 : units.front().begin;
  auto finish = [&](size_t end) {
    if (hasSlice) {
      current.bytes.assign(stream.begin() + currentBegin, stream.begin() + end);
      pictures.push_back(std::move(current));
    }
    current = {};
    hasSlice = false;
    currentBegin = end;
  };
  for (const NalUnit& unit : units) {
    if (hasSlice && StartsPicture(stream, unit)) {
      finish(unit.begin);
    }
    const int type = unit.header < stream.size() ? stream[unit.header] & 0x1F : 0;
    hasSlice = hasSlice || type == 1 || type == 5;
    current.key = current.key || type == 5;
  }
  finish(stream.size());
  return pictures;
}

}  // namespace orvanto::sample
