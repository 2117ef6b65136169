// disk carve: every GOP image on a recorder disk, found by its structure rather than by the disk's lists,
// and the ones no list reaches written as recovered backup files.

#include <algorithm>
#include <array>
#include <cmath>
#include <iostream>
#include <memory>
#include <numeric>
#include <string>
#include <tuple>
#include <vector>

#include "cli/NumberList.h"
#include "cli/Verbs.h"
#include "evidence/TimeText.h"
#include "recovery/Carve.h"
#include "recovery/CarveReport.h"
#include "recovery/ClockRule.h"

namespace orvanto::cli {
namespace {

// Prefix of every message and the verb name passed to Fail.
constexpr char kVerb[] = "disk carve";

// What CLI11 fills in: by defaults to time, and all also writes the GOPs that the disk's lists
// reach.
struct CarveArgs {
  std::string image;
  std::string outDir;
  std::string groups;
  std::string by = "time";
  bool all = false;
};

// An empty --groups leaves the selection with no ranges, which the option's help gives as all
// groups.
recovery::GroupSelection GroupsOrFail(const std::string& list) {
  recovery::GroupSelection groups;
  if (list.empty()) {
    return groups;
  }
  // The bounds keep every number within uint32_t, so the casts below lose nothing; each range
  // comes as a first and a last number.
  const auto ranges = ParseNumberList(list, 0, UINT32_MAX);
  if (!ranges) {
    // Bad --groups text ends with exit code 2, not the default 1.
    Fail(kVerb, "--groups takes block group numbers such as 0,3,5-8, not '" + list + "'", 2);
  }
  for (const auto& [first, last] : *ranges) groups.ranges.emplace_back(uint32_t(first), uint32_t(last));
  return groups;
}

// One line on standard error that follows the job: "disk carve: scanning 42%".
recovery::CarveCallbacks ProgressLine() {
  // The last phase and whole percent shown, shared by every copy of the callback; starting the
  // percent at -1 lets a first report at 0% print.
  auto shown = std::make_shared<std::pair<recovery::CarvePhase, int>>(recovery::CarvePhase::kScanning, -1);
  recovery::CarveCallbacks callbacks;
  callbacks.progress = [shown](recovery::CarvePhase phase, double fraction) {
    // Truncated, not rounded: 0.999 shows 99, so a line is written only when the whole percent or
    // the phase changes.
    const int percent = int(fraction * 100);
    if (std::make_pair(phase, percent) != *shown) {
      *shown = {phase, percent};
      // The carriage return brings each report back over the last one, and the trailing spaces
      // blank what is left of a longer earlier line, as when writing follows scanning.
      std::cerr << '\r' << kVerb << ": " << (phase == recovery::CarvePhase::kScanning ? "scanning " : "writing ") << percent
                << "%   " << std::flush;
    }
  };
  return callbacks;
}

// Builds one record for gops[i], naming the recovered file it went into.
Record GopRecord(const recovery::CarveResult& result, size_t i) {
  const recovery::FoundGop& gop = result.gops[i];
  // channel is shown as gop.channel + 1, and start and end are read as signed 32-bit seconds for
  // the local time text; file stays empty when fileOf[i] is negative, since then no recovered file
  // holds the GOP.
  Record r{{"channel", gop.channel + 1},
           {"start", evidence::LocalText(int32_t(gop.start))},
           {"end", evidence::LocalText(int32_t(gop.end))},
           {"group", gop.group},
           {"block", gop.block},
           {"offset", gop.offset},
           {"size", gop.size},
           {"frames", gop.frames},
           {"status", recovery::StatusName(gop.status)},
           {"file", result.fileOf[i] < 0 ? std::string() : result.files[size_t(result.fileOf[i])].name}};
  // Only damaged GOPs get a reason key; other records have none.
  if (gop.status == recovery::GopStatus::kDamaged) {
    r["reason"] = gop.DamageReason();
  }
  return r;
}

// By stored time (then channel, then place on the disk).
void PrintByTime(const recovery::CarveResult& result, RecordPrinter& printer) {
  // Indices are sorted rather than the GOPs, so each GopRecord still finds its file through
  // fileOf[i].
  std::vector<uint32_t> order(result.gops.size());
  std::iota(order.begin(), order.end(), uint32_t{0});
  // stable_sort keeps the disk order among GOPs with the same time and channel, which gives the
  // last tie-break.
  std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
    const recovery::FoundGop& x = result.gops[a];
    const recovery::FoundGop& y = result.gops[b];
    // start is compared as signed, as it is shown, so a value with the top bit set sorts before
    // zero.
    return std::make_tuple(int32_t(x.start), x.channel) < std::make_tuple(int32_t(y.start), y.channel);
  });
  for (uint32_t i : order) printer.Print(GopRecord(result, i));
}

// In disk order, each GOP with the run of its channel it belongs to and where the channel's clock breaks.
void PrintByDisk(const recovery::CarveResult& result, RecordPrinter& printer, size_t& backwards, size_t& jumps) {
  // Read below at the same index as each GOP, one break for each.
  const std::vector<recovery::ClockBreak> breaks = recovery::DiskOrderBreaks(result.gops);
  // One run counter per channel; the mask keeps the index inside the array, so channels 16 apart
  // share a counter.
  std::array<int, 16> runs{};
  for (size_t i = 0; i < result.gops.size(); ++i) {
    Record r = GopRecord(result, i);
    const recovery::ClockBreak step = breaks[i];
    int& run = runs[result.gops[i].channel & 15];
    // A run starts at a channel's first undamaged GOP or at any clock break on an undamaged one,
    // while damaged GOPs keep the current number; breaks none, jump, none on one channel give runs
    // 1, 2, 2.
    if (result.gops[i].status != recovery::GopStatus::kDamaged && (run == 0 || step != recovery::ClockBreak::kNone)) {
      ++run;
    }
    // Breaks are counted on every GOP, damaged ones too, for the summary.
    backwards += step == recovery::ClockBreak::kBackwards;
    jumps += step == recovery::ClockBreak::kJump;
    r["run"] = run;
    r["clock"] = recovery::ClockBreakName(step);
    printer.Print(r);
  }
}

// A failed or stopped job ends the verb once what it found is listed; a disk that could not be read whole
// is said so, and the verb exits with 3.
void Finish(const CarveArgs& args, const recovery::CarveResult& result) {
  // Anything but done names the leftover part files, then fails with exit code 1, after Run has
  // printed the records and summary.
  if (result.status != recovery::CarveResult::Status::kDone) {
    for (const std::string& part : result.partFiles) std::cerr << "orvanto-cli: " << kVerb << ": incomplete: " << part << '\n';
    Fail(kVerb, result.status == recovery::CarveResult::Status::kStopped ? "stopped" : result.error);
  }
  const recovery::ScanSummary& scan = result.scan;
  // endsAt stays negative unless the image stops short of its database.
  if (scan.endsAt >= 0) {
    std::cerr << "orvanto-cli: " << kVerb << ": '" << args.image << "' ends at byte " << scan.endsAt << ", in block "
              << scan.endsInBlock << " of group " << scan.endsInGroup
              << ", before the end of its database: everything before it was carved\n";
  }
  for (const recovery::UnreadableBlock& b : scan.unreadable) {
    std::cerr << "orvanto-cli: " << kVerb << ": block " << b.block << " of group " << b.group << " cannot be read ("
              << b.reason << "): passed over\n";
  }
  // An incomplete scan ends with exit code 3 once its warnings are out, which sets a partial carve
  // apart from exit code 1 for a failed job.
  if (!scan.Complete()) {
    throw CLI::RuntimeError(3);
  }
}

void Run(const CarveArgs& args, const GlobalOptions& options) {
  // GroupsOrFail is called before Carve, so bad --groups text ends the verb before the image is
  // read.
  const recovery::CarveRequest request{args.image, args.outDir, GroupsOrFail(args.groups), args.all};
  const recovery::CarveResult result = recovery::Carve(request, ProgressLine());
  // Ends the progress line that the carriage-return updates left open.
  std::cerr << '\n';
  // Version 0 means nothing was scanned, so there are no records to print.
  if (result.version == 0) {
    Fail(kVerb, result.error);  // nothing was scanned
  }
  RecordPrinter printer(options, std::cout);
  size_t backwards = 0, jumps = 0;
  // Any value but disk orders by time; CLI11 has already limited it to these two names.
  if (args.by == "disk") {
    PrintByDisk(result, printer, backwards, jumps);
  } else {
    PrintByTime(result, printer);
  }
  // scanSeconds is rounded to milliseconds, and MiBps divides by at least a microsecond, so a scan
  // that takes no time causes no division by zero; 2147483648 bytes in 4 s give 512.
  Record summary{{"gops", result.gops.size()},
                 {"indexed", result.Count(recovery::GopStatus::kIndexed)},
                 {"recovered", result.Count(recovery::GopStatus::kRecovered)},
                 {"damaged", result.Count(recovery::GopStatus::kDamaged)},
                 {"files", result.files.size()},
                 {"report", recovery::kReportName},
                 {"sums", recovery::kSumsName},
                 {"bytesRead", result.scan.bytesRead},
                 {"scanSeconds", std::round(result.scanSeconds * 1000) / 1000},
                 {"MiBps", std::round(double(result.scan.bytesRead) / 1048576 / std::max(result.scanSeconds, 1e-6))},
                 {"complete", result.scan.Complete()}};
  // The break counts are only filled by PrintByDisk, so only disk order reports them.
  if (args.by == "disk") {
    summary["backwards"] = backwards;
    summary["jumps"] = jumps;
  }
  printer.Print(summary);
  // Flushed before Finish, whose messages go to standard error and which may throw, so the records
  // come out first.
  std::cout.flush();
  Finish(args, result);
}

}  // namespace

void AddCarveVerb(CLI::App& disk, GlobalOptions& options) {
  // Shared with the callback, so the parsed values live as long as the app.
  auto args = std::make_shared<CarveArgs>();
  auto* verb = disk.add_subcommand(
      "carve", "Every GOP on the disk found by its structure; those no list reaches written as recovered backup files");
  verb->add_option("IMAGE", args->image, "Disk image or device")->required();
  verb->add_option("OUTDIR", args->outDir, "Folder for the recovered files (created; must hold no earlier carve)")->required();
  verb->add_option("--groups", args->groups, "Block groups to scan, e.g. 0,3,5-8 (default: all)");
  // capture_default_str lets the help show time as the default.
  verb->add_option("--by", args->by, "Order of the records: time, or disk (with the channels' clock breaks)")
      ->check(CLI::IsMember({"time", "disk"}))->capture_default_str();
  verb->add_flag("--all", args->all, "Write the GOPs the disk's lists reach too");
  // options is captured by reference and must outlive the parse that runs this callback.
  verb->callback([args, &options] { Run(*args, options); });
}

}  // namespace orvanto::cli
