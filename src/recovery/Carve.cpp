/*
 * Carves recorded video out of a disk into a folder of its own. It checks the folder and the disk,
 * scans the chosen block groups for GOPs, plans the files they make, then writes the files,
 * carve.json and SHA256SUMS. Collector gathers the scan's finds into result.gops, PlanFiles groups
 * them into result.files, and fileOf maps each GOP back to its file. carve.json is begun before
 * any file, gets an entry per GOP as it is written, and is finished with digests read back from
 * the files; on any stop, part files left behind go into partFiles.
 */
#include "recovery/Carve.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>

#include "foundation/PartFile.h"
#include "foundation/ProductVersion.h"
#include "foundation/Sha256.h"
#include "recovery/CarveReport.h"
#include "recovery/RecoveredFileWriter.h"

namespace orvanto::recovery {
namespace {

namespace fs = std::filesystem;

// Keeps what the scan finds, and passes on progress and stop.
class Collector final : public DiskScanner::Handler {
 public:
  // Both members are references, so the collector must not outlive result.gops or the callbacks;
  // Carve keeps both in scope through the scan.
  Collector(std::vector<FoundGop>& gops, const CarveCallbacks& callbacks) : gops_(gops), callbacks_(callbacks) {}
  void Found(const FoundGop& gop) override { gops_.push_back(gop); }
  void Progress(double fraction) override {
    if (callbacks_.progress) callbacks_.progress(CarvePhase::kScanning, fraction);
  }
  bool StopRequested() override { return callbacks_.stopRequested && callbacks_.stopRequested(); }

 private:
  std::vector<FoundGop>& gops_;
  const CarveCallbacks& callbacks_;
};

// A folder for the carve: made if missing, holding no earlier carve nor a file of the names planned.
bool CheckFolder(const std::string& outDir, std::string& error) {
  std::error_code fsError;
  fs::create_directories(outDir, fsError);
  if (fsError) {
    error = "cannot create '" + outDir + "': " + fsError.message();
  } else if (fs::exists(fs::path(outDir) / kReportName, fsError) || fs::exists(fs::path(outDir) / kSumsName, fsError)) {
    error = "'" + outDir + "' holds an earlier carve: carve into a folder of its own";
  }
  return error.empty();
}

// The carve is refused at the first planned name that is already present, so no earlier file is
// overwritten.
bool NoneExists(const std::string& outDir, const std::vector<PlannedFile>& files, std::string& error) {
  for (const PlannedFile& f : files) {
    std::error_code fsError;
    if (fs::exists(fs::path(outDir) / f.name, fsError)) {
      error = "'" + (fs::path(outDir) / f.name).string() + "' exists already: carve into a folder of its own";
      return false;
    }
  }
  return true;
}

// Groups asked for that the disk has: at least one.
bool SelectsAGroup(const CarveRequest& request, const DiskScanner& scanner, std::string& error) {
  const uint32_t total = scanner.MasterIdx().totalBlkGrpCount;
  const auto& ranges = request.groups.ranges;
  // No ranges means every group, and that always passes. Otherwise one range must start below the
  // group count: with 10 groups, ranges 12-15 and 20-30 are refused, but 8-40 is accepted.
  if (!ranges.empty() && std::none_of(ranges.begin(), ranges.end(), [total](const auto& r) { return r.first < total; })) {
    error = "'" + request.disk + "' has " + std::to_string(total) + " block groups (0 to " + std::to_string(total - 1) +
            "): --groups names none of them";
    return false;
  }
  return true;
}

Json Head(const CarveRequest& request, const DiskScanner& scanner) {
  Json groups = "all";
  if (!request.groups.ranges.empty()) {
    groups = Json::array();
    for (const auto& [first, last] : request.groups.ranges) groups.push_back({first, last});
  }
  const auto now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  return Json{{"source",
               {{"path", request.disk},
                {"version", scanner.Version()},
                {"base", scanner.Base()},
                {"bytes", scanner.DiskBytes()},
                {"groups", scanner.MasterIdx().totalBlkGrpCount},
                {"groupsOnDisk", scanner.GroupsOnDisk()}}},
              {"scanned", groups},
              {"written", request.all ? "all" : "recovered"},
              {"carvedAt", UtcText(uint32_t(now))},
              {"orvanto_version", foundation::kProductVersion}};
}

// The files with their digests (read back from the medium), the GOPs left out, and the scan's end.
Json Tail(const CarveResult& result, const std::vector<std::string>& digests) {
  Json files = Json::array();
  for (size_t i = 0; i < result.files.size(); ++i) {
    const PlannedFile& f = result.files[i];
    // Channels are written counting from 1. digests[i] must belong to result.files[i], which
    // FinishReport keeps true by building both lists in the same order.
    files.push_back({{"name", f.name}, {"channel", f.channel + 1}, {"gops", f.gops.size()}, {"first", UtcText(f.first)},
                     {"last", UtcText(f.last)}, {"bytes", f.bytes}, {"sha256", digests[i]}});
  }
  Json damaged = Json::array();
  for (const FoundGop& gop : result.gops) {
    // Only damaged GOPs are listed, each with its reason; indexed and recovered ones appear only
    // in the counts.
    if (gop.status == GopStatus::kDamaged) {
      Json entry = GopJson(gop);
      entry["reason"] = gop.DamageReason();
      damaged.push_back(entry);
    }
  }
  Json unreadable = Json::array();
  for (const UnreadableBlock& b : result.scan.unreadable) {
    unreadable.push_back({{"group", b.group}, {"block", b.block}, {"reason", b.reason}});
  }
  return Json{{"files", files},
              {"damaged", damaged},
              {"unreadable", unreadable},
              {"scan",
               {{"complete", result.scan.Complete()},
                {"endsAt", result.scan.endsAt},
                {"bytesRead", result.scan.bytesRead},
                {"gops", result.gops.size()},
                {"indexed", result.Count(GopStatus::kIndexed)},
                {"recovered", result.Count(GopStatus::kRecovered)},
                {"damaged", result.Count(GopStatus::kDamaged)}}}};
}

// The digests of the finished files, read back from the medium; nothing when one cannot be read.
std::optional<std::vector<std::string>> Digests(const std::string& outDir, const std::vector<std::string>& names) {
  // All or nothing: a single unreadable file yields nullopt, and FinishReport then fails the
  // carve.
  std::vector<std::string> digests;
  for (const std::string& name : names) {
    std::optional<std::string> digest = foundation::Sha256OfFile((fs::path(outDir) / name).string());
    if (!digest) return std::nullopt;
    digests.push_back(*digest);
  }
  return digests;
}

// SHA256SUMS over the recovered files and carve.json, as `sha256sum -c` reads it.
bool WriteSums(const std::string& outDir, const std::vector<std::string>& names, const std::vector<std::string>& digests,
               CarveResult& result) {
  std::string sums;
  // One line per file, in the order of names, so carve.json, which FinishReport appends last, ends
  // the list.
  for (size_t i = 0; i < names.size(); ++i) sums += foundation::Sha256SumsLine(digests[i], names[i]);
  const std::string path = (fs::path(outDir) / kSumsName).string();
  if (!foundation::WriteFileThroughPart(path, sums, result.error)) {
    // When the write through the part file fails, that part file's path is added to partFiles for
    // the caller to report.
    result.partFiles.push_back(foundation::PartPath(path));
    return false;
  }
  return true;
}

// The recovered files, each GOP's entry in carve.json as it is written.
bool WriteFiles(const CarveRequest& request, const DiskScanner& scanner, const CarveCallbacks& callbacks,
                CarveReport& report, CarveResult& result) {
  RecoveredFileWriter writer(request.disk, result.version, scanner.MasterIdx(), request.outDir);
  RecoveredFileWriter::Callbacks written;
  written.progress = [&](double fraction) {
    if (callbacks.progress) callbacks.progress(CarvePhase::kWriting, fraction);
  };
  written.stopRequested = callbacks.stopRequested;
  written.written = [&](uint32_t g, const PlannedFile& file, const std::string& sha256, std::string& error) {
    // The comma operator turns a failed AddGop into false, with the report's error copied out, so
    // the writer receives both.
    return report.AddGop(result.gops[g], file.name, sha256) || (error = report.Error(), false);
  };
  const RecoveredFileWriter::Outcome outcome = writer.Write(result.gops, result.files, written);
  if (outcome != RecoveredFileWriter::Outcome::kDone) {
    // Only kStopped maps to a stopped carve; any other outcome short of kDone is a failure, and
    // the writer's part files replace whatever partFiles held.
    result.status = outcome == RecoveredFileWriter::Outcome::kStopped ? CarveResult::Status::kStopped : CarveResult::Status::kFailed;
    result.error = writer.Error();
    result.partFiles = writer.PartFiles();
    return false;
  }
  return true;
}

// carve.json's end with the files' digests (read back from the medium), then SHA256SUMS over both.
bool FinishReport(const std::string& outDir, CarveReport& report, CarveResult& result) {
  std::vector<std::string> names;
  for (const PlannedFile& f : result.files) names.push_back(f.name);
  std::optional<std::vector<std::string>> digests = Digests(outDir, names);
  if (!digests) {
    result.error = "a recovered file in '" + outDir + "' cannot be read back for its digest";
    return false;
  }
  // The files' digests must be known before carve.json is finished, because its tail lists them.
  if (!report.Finish(Tail(result, *digests))) {
    result.error = report.Error();
    return false;
  }
  // carve.json can only be digested once it is finished, and SHA256SUMS cannot list its own
  // digest, hence this order.
  const std::optional<std::vector<std::string>> reportDigest = Digests(outDir, {kReportName});
  if (!reportDigest) {
    result.error = "'" + report.Path() + "' cannot be read back for its digest";
    return false;
  }
  names.push_back(kReportName);
  digests->push_back(reportDigest->front());
  return WriteSums(outDir, names, *digests, result);
}

void WriteOut(const CarveRequest& request, const DiskScanner& scanner, const CarveCallbacks& callbacks,
              CarveResult& result) {
  CarveReport report(request.outDir);
  // When Begin fails, no file is attempted.
  if (!report.Begin(Head(request, scanner))) {
    result.error = report.Error();
  } else if (WriteFiles(request, scanner, callbacks, report, result) && FinishReport(request.outDir, report, result)) {
    result.status = CarveResult::Status::kDone;
    return;
  }
  // Any failure after Begin may leave carve.json's part file behind; it is listed only if it is
  // actually there.
  if (std::error_code ignored; fs::exists(report.PartName(), ignored)) {
    result.partFiles.push_back(report.PartName());
  }
}

}  // namespace

size_t CarveResult::Count(GopStatus kind) const {
  return size_t(std::count_if(gops.begin(), gops.end(), [kind](const FoundGop& g) { return g.status == kind; }));
}

CarveResult Carve(const CarveRequest& request, const CarveCallbacks& callbacks) {
  CarveResult result;
  DiskScanner scanner;
  // The folder is checked before the disk is opened. Each step writes its reason to result.error,
  // and the chain stops at the first failure.
  if (!CheckFolder(request.outDir, result.error) || !scanner.Open(request.disk, result.error) ||
      !SelectsAGroup(request, scanner, result.error)) {
    return result;
  }
  // Set before planning and writing, because both read result.version.
  result.version = scanner.Version();
  Collector collector(result.gops, callbacks);
  // The steady clock is used, so clock changes during the scan do not skew scanSeconds.
  const auto began = std::chrono::steady_clock::now();
  result.scan = scanner.Scan(request.groups, collector);
  result.scanSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
  // A stopped scan ends the carve before any plan or file, leaving result.files empty.
  if (result.scan.stopped) {
    result.status = CarveResult::Status::kStopped;
    return result;
  }
  result.files = PlanFiles(result.gops, request.all, result.version);
  // GOPs that are in no planned file keep -1: with files[0] holding GOPs 0 and 2 and files[1]
  // holding GOP 3, fileOf is {0, -1, 0, 1}.
  result.fileOf.assign(result.gops.size(), -1);
  for (size_t f = 0; f < result.files.size(); ++f) {
    for (uint32_t g : result.files[f].gops) result.fileOf[g] = int32_t(f);
  }
  if (NoneExists(request.outDir, result.files, result.error)) {
    WriteOut(request, scanner, callbacks, result);
  }
  return result;
}

}  // namespace orvanto::recovery
