#pragma once
// The integrity report of a recording without exporting it: per channel the video frames, the gaps and
// every frame whose watermark fails, and the GOPs that are damaged.

#include <optional>
#include <string>
#include <vector>

#include "evidence/ChannelLedger.h"
#include "evidence/EvidenceSource.h"
#include "evidence/RangeReader.h"

namespace orvanto::evidence {

struct VerificationReport {
  SourceDescription source;
  std::vector<ChannelLedger> channels;  // those with frames, in channel order
  std::vector<DamagedGop> damaged;

  // Every watermark holds and every GOP could be read.
  bool Holds() const;
};

// Reads every frame of the range. Nothing, with the reason in error, when the source cannot be read.
std::optional<VerificationReport> VerifyRecording(const std::string& path, const TimeRange& range,
                                                  const SourceSettings& settings, std::string& error);

}  // namespace orvanto::evidence
