#pragma once
// carve.json of a carve: the disk and what of it was scanned, every GOP written into a recovered file
// with its origin on the disk and the SHA-256 of its bytes there, the files, the damaged GOPs left out and
// the blocks that could not be read. The GOPs are added as they are written, so that the report of a
// whole disk is never held in memory. Written as carve.json.part and renamed when complete.

#include <string>

#include <nlohmann/json.hpp>

#include "foundation/PartFile.h"
#include "recovery/FoundGop.h"

namespace orvanto::recovery {

inline constexpr char kReportName[] = "carve.json";
inline constexpr char kSumsName[] = "SHA256SUMS";

using Json = nlohmann::ordered_json;

class CarveReport {
 public:
  explicit CarveReport(const std::string& outDir);

  // The members before the GOPs ("source", ...).
  bool Begin(const Json& head);
  bool AddGop(const FoundGop& gop, const std::string& file, const std::string& sha256);
  // The members after the GOPs; syncs the report and gives it its name.
  bool Finish(const Json& tail);

  const std::string& Error() const { return file_.Error(); }
  const std::string& Path() const { return file_.Path(); }
  std::string PartName() const { return file_.PartName(); }

 private:
  bool Write(const std::string& text);

  foundation::PartFile file_;
  bool firstGop_ = true;
};

// Where a GOP lies and what its header says: channel (from 1), times (UTC), group, block, offsets, size.
Json GopJson(const FoundGop& gop);

// "2025-06-01T10:00:00Z" for stored seconds.
std::string UtcText(uint32_t seconds);

}  // namespace orvanto::recovery
