/*
 * Compares stored times as signed seconds to find where a channel's clock breaks. DiskOrderBreaks
 * walks a list once, keeping for each channel the index of its last undamaged GOP.
 */
#include "recovery/ClockRule.h"

#include <array>
#include <optional>

namespace orvanto::recovery {

ClockBreak BreakBetween(const FoundGop& before, const FoundGop& next) {
  // Stored times are signed seconds, as everywhere the recorder's times are compared.
  if (int32_t(next.start) < int32_t(before.start)) {
    return ClockBreak::kBackwards;
  }
  // The gap runs from before's end to next's start, worked in 64 bits: a start 86401 seconds after
  // the end is kJump, and one 86400 seconds after is kNone.
  return int64_t(int32_t(next.start)) - int32_t(before.end) > kClockJumpSeconds ? ClockBreak::kJump : ClockBreak::kNone;
}

const char* ClockBreakName(ClockBreak step) {
  switch (step) {
    case ClockBreak::kBackwards: return "backwards";
    case ClockBreak::kJump: return "jumps";
    case ClockBreak::kNone: break;
  }
  return "";
}

std::vector<ClockBreak> DiskOrderBreaks(std::span<const FoundGop> gops) {
  std::vector<ClockBreak> breaks(gops.size(), ClockBreak::kNone);
  std::array<std::optional<size_t>, 16> last;
  for (size_t i = 0; i < gops.size(); ++i) {
    if (gops[i].status == GopStatus::kDamaged) {
      continue;
    }
    // Masking to 0..15 keeps any channel byte inside the 16-entry array.
    auto& before = last[gops[i].channel & 15];
    if (before) {
      breaks[i] = BreakBetween(gops[*before], gops[i]);
    }
    before = i;
  }
  return breaks;
}

}  // namespace orvanto::recovery
