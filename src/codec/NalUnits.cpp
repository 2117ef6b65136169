/*
 * Splits an Annex-B byte stream into NAL units by scanning for 00 00 01 start codes. From one
 * access unit it extracts the first SPS and the first PPS, each behind a 4-byte start code.
 * ParameterSetsOf takes unit bounds from FindNalUnits and types from NalUnit::Type.
 */
#include "codec/NalUnits.h"

namespace orvanto::codec {

namespace {

constexpr int kSequenceParameterSet = 7;
constexpr int kPictureParameterSet = 8;

}  // namespace

std::vector<NalUnit> FindNalUnits(std::span<const uint8_t> stream) {
  std::vector<NalUnit> units;
  for (size_t i = 0; i + 3 <= stream.size(); ++i) {
    if (stream[i] == 0 && stream[i + 1] == 0 && stream[i + 2] == 1) {
      // A zero just before 00 00 01 makes it a 4-byte code. For 00 00 00 01 67, found at i = 1,
      // start is 0 and header is 4.
      const size_t start = (i > 0 && stream[i - 1] == 0) ? i - 1 : i;
      if (!units.empty()) {
        units.back().end = start;
      }
      // Every unit first runs to the end of the stream. The next start code found cuts it back to
      // that code's start.
      units.push_back({start, i + 3, stream.size()});
      i += 2;
    }
  }
  for (NalUnit& unit : units) {
    // Zeros before the next start code are dropped, but end never goes below header.
    while (unit.end > unit.header && stream[unit.end - 1] == 0) {
      --unit.end;
    }
  }
  return units;
}

std::vector<uint8_t> ParameterSetsOf(std::span<const uint8_t> accessUnit) {
  std::span<const uint8_t> sets[2];
  for (const NalUnit& unit : FindNalUnits(accessUnit)) {
    const int type = unit.Type(accessUnit);
    // Types other than 7 and 8 also pick slot 1, but the test on the next line keeps them from
    // being stored.
    std::span<const uint8_t>& slot = sets[type == kSequenceParameterSet ? 0 : 1];
    if ((type == kSequenceParameterSet || type == kPictureParameterSet) && slot.empty()) {
      slot = accessUnit.subspan(unit.header, unit.end - unit.header);
    }
  }
  std::vector<uint8_t> bytes;
  // If either set is missing, the result is empty, even when the other was found.
  if (sets[0].empty() || sets[1].empty()) {
    return bytes;
  }
  for (const auto& set : sets) {
    bytes.insert(bytes.end(), {0, 0, 0, 1});
    bytes.insert(bytes.end(), set.begin(), set.end());
  }
  return bytes;
}

}  // namespace orvanto::codec
