// evidence and verify: every channel of a time range exported with its provenance, and the integrity
// report of a recording without exporting it.

#include <algorithm>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "cli/NumberList.h"
#include "cli/TimeArgument.h"
#include "cli/Verbs.h"
#include "evidence/EvidenceExport.h"
#include "evidence/TimeText.h"
#include "evidence/Verification.h"

namespace orvanto::cli {
namespace {

using evidence::IsoUtc;

// The code becomes the exit status: 2 for bad arguments or an unreadable source, 1 for a failed
// export, 3 when verify finds no frame in the range.
[[noreturn]] void Fail(const std::string& verb, const std::string& message, int code) {
  std::cerr << "orvanto-cli: " << verb << ": " << message << '\n';
  throw CLI::RuntimeError(code);
}

// Returns whole unix seconds; the parser's reason is used when it gives one.
int32_t TimeOrFail(const std::string& verb, const std::string& text) {
  foundation::DateTime t;
  std::string why;
  if (!ParseTimeArgument(text, t, &why)) {
    Fail(verb, why.empty() ? "a time is unix seconds or a local \"YYYY-MM-DD HH:MM:SS\", not '" + text + "'" : why, 2);
  }
  return t.Seconds();
}

// "1,3,5-8": camera numbers as the files name them (CAM-1 is 1).
uint16_t ChannelsOrFail(const std::string& list) {
  // Each range is a first and last number within 1 to 16; an empty optional means the list could
  // not be parsed.
  const auto ranges = ParseNumberList(list, 1, 16);
  if (!ranges) {
    Fail("evidence", "--channels takes camera numbers 1 to 16 such as 1,3,5-8, not '" + list + "'", 2);
  }
  uint16_t mask = 0;
  for (const auto& [first, last] : *ranges) {
    // Camera n sets bit n-1: "1,3,5-8" sets bits 0, 2, 4, 5, 6 and 7, a mask of 0xF5.
    for (int64_t n = first; n <= last; ++n) mask = static_cast<uint16_t>(mask | (1u << (n - 1)));
  }
  return mask;
}

evidence::SourceSettings SettingsOf(const GlobalOptions& options) { return {options.tzCsv, options.zoneFile}; }

struct EvidenceArgs {
  std::string source;
  std::string from;
  std::string to;
  std::string outDir;
  std::string channels;
  std::string format = "mkv";
};

void RunEvidence(const EvidenceArgs& args, const GlobalOptions& options) {
  evidence::EvidenceRequest request;
  request.source = args.source;
  request.range = {TimeOrFail("evidence", args.from), TimeOrFail("evidence", args.to)};
  request.outDir = args.outDir;
  // Without --channels all 16 bits are set.
  request.channels = args.channels.empty() ? 0xFFFF : ChannelsOrFail(args.channels);
  // The lookup is dereferenced directly; --format is limited to mkv and mp4 by its check, with mkv
  // as the default.
  request.format = *evidence::FormatNamed(args.format);
  request.sourceSettings = SettingsOf(options);
  int shown = -1;
  evidence::EvidenceCallbacks callbacks;
  // The fraction is truncated to a whole percent, so 0.999 shows 99; only a change is printed, and
  // 100 ends the line.
  callbacks.progress = [&shown](double fraction) {
    const int percent = static_cast<int>(fraction * 100);
    if (percent != shown) {
      shown = percent;
      std::cerr << "\revidence: " << percent << "%" << (percent == 100 ? "\n" : "") << std::flush;
    }
  };
  const evidence::EvidenceResult result = evidence::ExportEvidence(request, callbacks);
  // Damaged GOPs are reported before the status is checked, so they appear even for an export that
  // stopped.
  for (const evidence::DamagedGop& gop : result.damaged) {
    std::cerr << "orvanto-cli: evidence: a damaged GOP (" << gop.reason << ") at offset " << gop.origin.offset
              << " is left out\n";
  }
  // Any status other than done lists the incomplete part files and exits with 1, using "stopped"
  // when no error text was given.
  if (result.status != evidence::EvidenceResult::Status::kDone) {
    for (const std::string& part : result.partFiles) std::cerr << "orvanto-cli: evidence: incomplete: " << part << '\n';
    Fail("evidence", result.error.empty() ? "stopped" : result.error, 1);
  }
  RecordPrinter printer(options, std::cout);
  // One record per exported file, then a summary naming the manifest and sums files.
  for (const evidence::ExportedFile& file : result.exported) {
    const evidence::ChannelLedger& l = file.ledger;
    printer.Print(Record{{"file", file.name}, {"channel", evidence::ChannelName(l.Channel())}, {"frames", l.Frames()},
                         {"first", IsoUtc(l.FirstUs())}, {"last", IsoUtc(l.LastUs())}, {"gaps", l.Gaps().size()},
                         {"forged", l.Forged().size()}, {"sha256", file.sha256}});
  }
  printer.Print(Record{{"manifest", "manifest.json"}, {"sums", "SHA256SUMS"}, {"files", result.files.size()},
                       {"damagedGops", result.damaged.size()}});
}

struct VerifyArgs {
  std::string source;
  std::string from;
  std::string to;
};

// Group and block are added only when they are not negative.
Record PlaceRecord(const evidence::FramePlace& place) {
  Record r{{"gop", place.gop.offset}, {"frame", place.index}, {"offset", place.offset}};
  if (place.gop.group >= 0) r["group"] = place.gop.group;
  if (place.gop.block >= 0) r["block"] = place.gop.block;
  return r;
}

// One summary record for the channel, then one record per gap and one per forged frame.
void PrintChannel(const evidence::ChannelLedger& l, RecordPrinter& printer) {
  const std::string channel = evidence::ChannelName(l.Channel());
  printer.Print(Record{{"channel", channel}, {"frames", l.Frames()}, {"watermarked", l.Watermarked()},
                       {"first", IsoUtc(l.FirstUs())}, {"last", IsoUtc(l.LastUs())}, {"gaps", l.Gaps().size()},
                       {"forged", l.Forged().size()}});
  for (const evidence::Gap& gap : l.Gaps()) {
    // The gap's length goes from microseconds to seconds: 1500000 becomes 1.5.
    printer.Print(Record{{"gap", channel}, {"start", IsoUtc(gap.afterUs)}, {"seconds", double(gap.lengthUs) / 1e6}});
  }
  for (const evidence::ForgedFrame& f : l.Forged()) {
    Record r{{"forged", channel}, {"time", IsoUtc(f.timeUs)}};
    // The frame's place fields are merged into the forged record.
    r.update(PlaceRecord(f.place));
    printer.Print(r);
  }
}

void RunVerify(const VerifyArgs& args, const GlobalOptions& options) {
  // A missing --from or --to leaves that bound at the TimeRange default.
  evidence::TimeRange range;
  if (!args.from.empty()) range.from = TimeOrFail("verify", args.from);
  if (!args.to.empty()) range.to = TimeOrFail("verify", args.to);
  if (range.from > range.to) {
    Fail("verify", "the range ends before it starts", 2);
  }
  std::string error;
  // An empty report ends the verb with the reader's error and exit code 2.
  const std::optional<evidence::VerificationReport> report = evidence::VerifyRecording(args.source, range, SettingsOf(options), error);
  if (!report) {
    Fail("verify", error, 2);
  }
  RecordPrinter printer(options, std::cout);
  for (const evidence::ChannelLedger& l : report->channels) {
    PrintChannel(l, printer);
  }
  for (const evidence::DamagedGop& gop : report->damaged) {
    // A GOP whose channel is negative is shown with "?" as its channel.
    printer.Print(Record{{"damaged", gop.channel < 0 ? std::string("?") : evidence::ChannelName(gop.channel)},
                         {"gop", gop.origin.offset}, {"group", gop.origin.group}, {"block", gop.origin.block},
                         {"reason", gop.reason}});
  }
  const evidence::Verdict verdict = evidence::VerdictOf(*report);
  printer.Print(Record{{"verdict", evidence::VerdictName(verdict)}});
  // Records are flushed before any exit, so they come ahead of an error line.
  std::cout.flush();
  // Exit 0 when the watermarks hold, 3 when no frame lies in the range, 1 for a failed or damaged
  // recording, with no further line on standard error.
  switch (verdict) {
    case evidence::Verdict::kHolds:
      return;
    case evidence::Verdict::kNothing:
      Fail("verify", "no frame of '" + args.source + "' lies in the range", 3);
    case evidence::Verdict::kFails:
    case evidence::Verdict::kDamaged:
      throw CLI::RuntimeError(1);
  }
}

}  // namespace

void AddEvidenceVerbs(CLI::App& app, GlobalOptions& options) {
  // The callback owns the shared_ptr, so the parsed arguments live until the verb runs.
  auto args = std::make_shared<EvidenceArgs>();
  auto* verb = app.add_subcommand(
      "evidence", "Export every channel of a time range with its provenance: one file per channel, manifest.json, SHA256SUMS");
  verb->add_option("SOURCE", args->source, "Backup file, .dat file of a pair, or recorder disk or disk image")->required();
  verb->add_option("--from", args->from, "Start: unix seconds or local \"YYYY-MM-DD HH:MM:SS\"")->required();
  verb->add_option("--to", args->to, "End (its whole second included)")->required();
  verb->add_option("OUTDIR", args->outDir, "Folder for the files (created; must hold no earlier export)")->required();
  verb->add_option("--channels", args->channels, "Cameras to export, e.g. 1,3,5-8 (default: all)");
  // capture_default_str shows the default mkv in the help text.
  verb->add_option("--format", args->format, "Container: mkv (PCM sound) or mp4 (AAC sound)")
      ->check(CLI::IsMember({"mkv", "mp4"}))->capture_default_str();
  verb->callback([args, &options] { RunEvidence(*args, options); });

  auto verifyArgs = std::make_shared<VerifyArgs>();
  auto* verify = app.add_subcommand(
      "verify", "Per channel the frames, gaps and every forged frame; exit 0 when every watermark holds, 1 when not");
  verify->add_option("SOURCE", verifyArgs->source, "Backup file, .dat file of a pair, or recorder disk or disk image")
      ->required();
  verify->add_option("--from", verifyArgs->from, "Start: unix seconds or local \"YYYY-MM-DD HH:MM:SS\" (default: all)");
  verify->add_option("--to", verifyArgs->to, "End (its whole second included)");
  // The verify arguments are separate from the evidence ones; their callback owns them through the
  // shared_ptr.
  verify->callback([verifyArgs, &options] { RunVerify(*verifyArgs, options); });
}

}  // namespace orvanto::cli
