/*
 * Writes carve.json as a stream without holding it whole. Begin writes the head's members and
 * opens the gops array, AddGop appends one entry per call, and Finish closes the array, appends
 * the tail's members and commits the part file. The calls must come in that order.
 */
#include "recovery/CarveReport.h"

#include <filesystem>

#include "evidence/TimeText.h"

namespace orvanto::recovery {

CarveReport::CarveReport(const std::string& outDir) : file_((std::filesystem::path(outDir) / kReportName).string()) {}

bool CarveReport::Write(const std::string& text) { return file_.Write(text.data(), text.size()); }

// The head object's text without its closing brace, then the GOP array opens.
bool CarveReport::Begin(const Json& head) {
  std::string text = head.dump();
  // Dropping the closing brace leaves the object open for the gops member; an empty head dumps as
  // "{}", so no comma follows its brace.
  text.pop_back();
  return file_.Create() && Write(text + (head.empty() ? "" : ",") + "\"gops\":[");
}

bool CarveReport::AddGop(const FoundGop& gop, const std::string& file, const std::string& sha256) {
  Json entry{{"file", file}};
  entry.update(GopJson(gop));
  entry["sha256"] = sha256;
  const bool ok = Write((firstGop_ ? "\n" : ",\n") + entry.dump());
  firstGop_ = false;
  return ok;
}

bool CarveReport::Finish(const Json& tail) {
  std::string text = tail.dump();
  // Dropping the tail's opening brace lets its members continue the object Begin opened; its
  // closing brace ends the report.
  text.erase(0, 1);
  return Write("\n]" + std::string(tail.empty() ? "" : ",") + text + "\n") && file_.Commit();
}

std::string UtcText(uint32_t seconds) {
  // Seconds are read as signed 32-bit and scaled to microseconds; the first 19 characters keep
  // whole seconds, and Z is put back after them.
  std::string text = evidence::IsoUtc(int64_t(int32_t(seconds)) * 1000000);
  return text.substr(0, 19) + "Z";
}

Json GopJson(const FoundGop& gop) {
  return Json{{"channel", gop.channel + 1}, {"start", UtcText(gop.start)}, {"end", UtcText(gop.end)},
              {"group", gop.group},        {"block", gop.block},           {"offset", gop.offset},
              {"diskOffset", gop.diskOffset}, {"size", gop.size},          {"frames", gop.frames}};
}

}  // namespace orvanto::recovery
