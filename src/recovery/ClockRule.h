#pragma once
// Where a channel's GOPs, taken in the order they lie on the disk, stop following each other in time: a
// GOP that starts before the one before it, or more than a day after that one ended. A recorder writes
// on in disk order, so such a step is a clock that was reset, or older recordings beside newer ones.

#include <cstdint>
#include <span>
#include <vector>

#include "recovery/FoundGop.h"

namespace orvanto::recovery {

enum class ClockBreak : uint8_t { kNone, kBackwards, kJump };

inline constexpr int64_t kClockJumpSeconds = 86400;

// How next follows before (both of one channel, next later on the disk).
ClockBreak BreakBetween(const FoundGop& before, const FoundGop& next);

// "", "backwards", "jumps".
const char* ClockBreakName(ClockBreak step);

// Per GOP of a list in disk order: how it follows the channel's GOP before it in the list. Damaged GOPs
// take no part (their times are not trusted) and get kNone.
std::vector<ClockBreak> DiskOrderBreaks(std::span<const FoundGop> gops);

}  // namespace orvanto::recovery
