#pragma once
// The recording an evidence job reads, picked by its path: a backup file or a `.dat`/`.idx` pair by
// name, opened as "&File" opens them, anything else a recorder disk or disk image, of which the block
// groups the backup search finds for the range are read. Every source is opened read-only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "evidence/RangeReader.h"
#include "sources/RecordingSource.h"

namespace orvanto::evidence {

enum class SourceKind { kBackupFile, kDatPair, kDisk };

// "backup file", ".dat pair" or "disk".
const char* SourceKindName(SourceKind kind);

struct SourceDescription {
  std::string path;       // absolute
  SourceKind kind = SourceKind::kBackupFile;
  std::string indexPath;  // the .idx of a pair
  int databaseVersion = 0;  // 3 or 4 (a backup file: its header's version); 0 until known
  std::optional<std::string> diskSerial;  // where the system tells one
  std::vector<uint32_t> blockGroups;      // of a disk: the groups the backup search found
};

// An opened source, what it spans, and what the manifest says of it.
struct EvidenceSource {
  std::unique_ptr<sources::RecordingSource> source;
  sources::OpenedRecording opened;
  SourceDescription description;
};

struct SourceSettings {
  std::string tzCsv = "./date_time_zonespec.csv";
  std::string zoneFile = "/etc/timezone";
};

// The source opened (sources::OpenRecording decides its kind by the path); nothing, with the reason in
// error, when the path names no source, it cannot be opened, or a disk has nothing in the range.
std::optional<EvidenceSource> OpenEvidenceSource(const std::string& path, const TimeRange& range,
                                                 const SourceSettings& settings, std::string& error);

// The serial number the system gives for a block device (its whole disk's), if any.
std::optional<std::string> DiskSerial(const std::string& path);

}  // namespace orvanto::evidence
