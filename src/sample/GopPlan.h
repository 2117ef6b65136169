#pragma once
// Which frames a sample recording has, when, and how they are grouped into GOPs, before any
// picture is drawn or encoded.

#include <cstdint>
#include <span>
#include <vector>

#include "sample/AccessUnits.h"
#include "sample/SampleOptions.h"

namespace orvanto::sample {

struct PlannedFrame {
  int64_t timeUs = 0;   // capture time, microseconds since 1970 UTC
  bool key = false;
  uint32_t source = 0;  // picture number of the channel, or index of the wrapped access unit
};

struct PlannedGop {
  int channel = 0;
  int64_t segmentStartUs = 0;  // start of the continuous recording the GOP belongs to
  std::vector<PlannedFrame> frames;
};

// The GOPs of every channel, in the order a recorder exports them: by the time of their first frame,
// then by channel. wrapped: the access units every channel shows (the first one a key), or empty for
// drawn pictures.
std::vector<PlannedGop> PlanGops(const SampleOptions& options, std::span<const AccessUnit> wrapped);

// The event bits of a channel's frame that lies `second` seconds into the recording.
uint16_t EventPattern(int channel, int64_t second, uint32_t seed);

}  // namespace orvanto::sample
