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

// What the report says of the range, the worst first: forged frames; damage (GOPs or blocks that could not
// be read, or do not agree with their headers); no frames at all; or every frame read and every watermark
// good.
enum class Verdict { kFails, kDamaged, kNothing, kHolds };

// "fails", "damaged", "nothing", "holds".
const char* VerdictName(Verdict verdict);

struct VerificationReport {
  SourceDescription source;
  std::vector<ChannelLedger> channels;  // those with frames, in channel order
  std::vector<DamagedGop> damaged;
};

// The worst that holds of the report (see Verdict).
Verdict VerdictOf(const VerificationReport& report);

// Reads every frame of the range. Nothing, with the reason in error, when the source cannot be read.
std::optional<VerificationReport> VerifyRecording(const std::string& path, const TimeRange& range,
                                                  const SourceSettings& settings, std::string& error);

}  // namespace orvanto::evidence
