/*
 * Checks a recording's range without exporting it. It opens the evidence source and runs a
 * RangeReader over the range. A handler puts each GOP's frames into that channel's ChannelLedger
 * and keeps every damaged GOP. The ledgers that hold frames and the damaged GOPs become the
 * report. VerdictOf then ranks the report, so a forged frame outweighs damage and damage outweighs
 * an empty range.
 */
#include "evidence/Verification.h"

#include <algorithm>
#include <array>
#include <memory>

namespace orvanto::evidence {

namespace {

class LedgerHandler final : public RangeReader::Handler {
 public:
  void Gop(RangeGop gop) override {
    // The GOP's channel comes from its first frame and indexes the 16 ledger slots directly; a
    // channel's ledger is made on its first GOP.
    const int ch = gop.frames.front().header.ch;
    auto& ledger = ledgers_[static_cast<size_t>(ch)];
    if (!ledger) ledger = std::make_unique<ChannelLedger>(ch);
    for (const RangeFrame& f : gop.frames) ledger->Add(f);
  }
  void Damaged(const DamagedGop& gop) override { damaged_.push_back(gop); }

  // Slots without a ledger or without frames are left out; the rest are copied in slot order,
  // which gives the report its channel order.
  std::vector<ChannelLedger> Ledgers() const {
    std::vector<ChannelLedger> list;
    for (const auto& ledger : ledgers_) {
      if (ledger && ledger->Frames() > 0) list.push_back(*ledger);
    }
    return list;
  }
  const std::vector<DamagedGop>& DamagedGops() const { return damaged_; }

 private:
  std::array<std::unique_ptr<ChannelLedger>, 16> ledgers_;
  std::vector<DamagedGop> damaged_;
};

}  // namespace

const char* VerdictName(Verdict verdict) {
  switch (verdict) {
    case Verdict::kFails: return "fails";
    case Verdict::kDamaged: return "damaged";
    case Verdict::kNothing: return "nothing";
    case Verdict::kHolds: return "holds";
  }
  return "";
}

Verdict VerdictOf(const VerificationReport& report) {
  const auto& channels = report.channels;
  if (std::any_of(channels.begin(), channels.end(), [](const ChannelLedger& l) { return !l.Forged().empty(); })) {
    return Verdict::kFails;
  }
  if (!report.damaged.empty()) {
    return Verdict::kDamaged;
  }
  return channels.empty() ? Verdict::kNothing : Verdict::kHolds;
}

std::optional<VerificationReport> VerifyRecording(const std::string& path, const TimeRange& range,
                                                  const SourceSettings& settings, std::string& error) {
  std::optional<EvidenceSource> source = OpenEvidenceSource(path, range, settings, error);
  if (!source) {
    return std::nullopt;
  }
  LedgerHandler handler;
  RangeReader reader(*source->source, source->opened, range, 0xFFFF);
  reader.Run(handler);
  return VerificationReport{source->description, handler.Ledgers(), handler.DamagedGops()};
}

}  // namespace orvanto::evidence
