/*
 * Opens the recording an evidence job reads and fills in the description the manifest reports of
 * it. OpenEvidenceSource makes the path absolute, checks that it exists and dispatches on
 * sources::KindOfPath. Backup files and .dat pairs go through sources::OpenRecording. A disk is
 * loaded as a database whose backup search picks the block groups around the range, which a
 * BlockGroupSource then reads. Every failure returns nothing and leaves a sentence in error that
 * names the path as the caller gave it. DiskSerial reads a block device's serial from sysfs.
 */
#include "evidence/EvidenceSource.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "backup/BackupFile.h"
#include "recdb/DBReader.h"
#include "recdb/EitherDatabase.h"
#include "sources/BlockGroupSource.h"
#include "sources/OpenRecording.h"

namespace orvanto::evidence {

namespace {

namespace fs = std::filesystem;

std::string Absolute(const std::string& path) {
  std::error_code error;
  const fs::path absolute = fs::absolute(path, error);
  // When the path cannot be made absolute, it is kept as given.
  return error ? path : absolute.lexically_normal().string();
}

int BackupFileVersion(const std::string& path) {
  backup::BackupFile file;
  // A header that cannot be read gives 0, the description's value for an unknown version.
  return file.open(path) == 0 ? file.hdr().m_version : 0;
}

// The first line of a small system file, without surrounding blanks; empty when it has none.
std::string FirstLine(const fs::path& path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  // A missing or empty file gives an empty line, so both finds are npos and the result is empty;
  // DiskSerial then tries its next file.
  const size_t first = line.find_first_not_of(" \t\r");
  const size_t last = line.find_last_not_of(" \t\r");
  return first == std::string::npos ? std::string() : line.substr(first, last - first + 1);
}

// The SCSI unit serial number page: a 4-byte header, then the serial in ASCII.
std::string UnitSerialPage(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  const std::string page{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  // A page of four bytes or fewer holds only the header and so has no serial.
  if (page.size() <= 4) {
    return {};
  }
  std::string serial;
  for (const char c : page.substr(4)) {
    // Only printable ASCII other than the space is kept, which drops padding and NUL bytes around
    // the serial.
    if (c > ' ' && c < 127) serial += c;
  }
  return serial;
}

template <class Tr>
std::optional<EvidenceSource> GroupsOfRange(recdb::BasicDB<Tr>& db, const std::string& path, const TimeRange& range,
                                         std::string& error) {
  recdb::BasicReader<Tr> reader(db);
  std::vector<typename Tr::BlkGrpHdr> groups;
  // The search starts kLookBackSeconds before range.from. Near INT32_MIN that subtraction would
  // overflow int32_t, so the start is pinned to INT32_MIN.
  const int32_t from = range.from < INT32_MIN + RangeReader::kLookBackSeconds ? INT32_MIN
                                                                               : range.from - RangeReader::kLookBackSeconds;
  if (reader.backupList(foundation::DateTime(from, 0), foundation::DateTime(range.to, 0), groups, false) < 0) {
    error = "the backup search of '" + path + "' failed";
    return std::nullopt;
  }
  if (groups.empty()) {
    error = "no block group of '" + path + "' holds the range";
    return std::nullopt;
  }
  // The group numbers are copied into the description before the groups are moved into the source.
  EvidenceSource opened;
  opened.description.kind = SourceKind::kDisk;
  opened.description.databaseVersion = Tr::kVersion;
  for (const auto& g : groups) {
    opened.description.blockGroups.push_back(g.blkGrpNo);
  }
  opened.source = std::make_unique<sources::BlockGroupSource<Tr>>(path, std::move(groups));
  return opened;
}

// A backup file or a .dat pair, opened as "&File" opens it.
std::optional<EvidenceSource> OpenFile(const std::string& path, const std::string& absolute, SourceKind kind,
                                       std::string& error) {
  sources::Opening opening = sources::OpenRecording(absolute);
  if (!opening) {
    const std::string& detail = opening.refusal.detail;
    error = "'" + path + "' cannot be read as a " + SourceKindName(kind) + (detail.empty() ? "" : ": " + detail);
    return std::nullopt;
  }
  EvidenceSource opened{std::move(opening.source), opening.recording, {}};
  opened.description.kind = kind;
  opened.description.path = opening.path;
  if (kind == SourceKind::kBackupFile) {
    opened.description.databaseVersion = BackupFileVersion(opening.path);
  } else {
    // When PathsOf finds no index, indexPath is left empty.
    opened.description.indexPath = sources::PathsOf(absolute).indexPath.value_or(std::string());
    // A pair whose GOP image kind is kVersion3 is reported as version 3; any other kind is
    // reported as 4.
    opened.description.databaseVersion = opened.source->Kind() == sources::GopImageKind::kVersion3 ? 3 : 4;
  }
  return opened;
}

// A recorder disk or image: the block groups its backup search finds for the range.
std::optional<EvidenceSource> OpenDisk(const std::string& path, const std::string& absolute, const TimeRange& range,
                                       const SourceSettings& settings, std::string& error) {
  if (const std::string problem = recdb::DriveProblem(absolute); !problem.empty()) {
    error = "'" + path + "' " + problem;
    return std::nullopt;
  }
  std::optional<EvidenceSource> opened;
  // WithEitherDatabase hands the lambda a database of whichever layout the disk has, so
  // GroupsOfRange is built for each trait type.
  const int rc = recdb::WithEitherDatabase(absolute, settings.tzCsv, settings.zoneFile, false, [&](auto& db) {
    opened = GroupsOfRange(db, absolute, range, error);
  });
  // A nonzero load code replaces any error the search set inside the lambda.
  if (rc != 0) {
    error = "'" + path + "' is no backup file, .dat pair or readable recorder disk: " + recdb::LoadFailure(rc);
  }
  if (!opened) {
    return std::nullopt;
  }
  sources::OpenFailure failure;
  // The source is opened only after the groups are chosen; what it spans becomes opened->opened.
  const std::optional<sources::OpenedRecording> recording = opened->source->Open(failure);
  if (!recording) {
    error = "'" + path + "' cannot be read as a disk" + (failure.detail.empty() ? "" : ": " + failure.detail);
    return std::nullopt;
  }
  opened->opened = *recording;
  opened->description.path = absolute;
  // An image file is no block device, so its serial stays empty.
  opened->description.diskSerial = DiskSerial(absolute);
  return opened;
}

}  // namespace

const char* SourceKindName(SourceKind kind) {
  switch (kind) {
    case SourceKind::kBackupFile: return "backup file";
    case SourceKind::kDatPair: return ".dat pair";
    case SourceKind::kDisk: return "disk";
  }
  // Reached only by a value outside the enum's three cases.
  return "";
}

std::optional<EvidenceSource> OpenEvidenceSource(const std::string& path, const TimeRange& range,
                                                 const SourceSettings& settings, std::string& error) {
  const std::string absolute = Absolute(path);
  std::error_code statError;
  // With an error_code, a failed stat also counts as not existing.
  if (!fs::exists(absolute, statError)) {
    error = "'" + path + "' does not exist";
    return std::nullopt;
  }
  switch (sources::KindOfPath(absolute)) {
    case sources::RecordingKind::kBackupFile: return OpenFile(path, absolute, SourceKind::kBackupFile, error);
    case sources::RecordingKind::kDatPair: return OpenFile(path, absolute, SourceKind::kDatPair, error);
    case sources::RecordingKind::kDisk: return OpenDisk(path, absolute, range, settings, error);
  }
  // Reached only when KindOfPath returns a value outside its three cases.
  return std::nullopt;
}

std::optional<std::string> DiskSerial(const std::string& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0 || !S_ISBLK(status.st_mode)) {
    return std::nullopt;
  }
  std::error_code error;
  // /sys/dev/block/MAJOR:MINOR links to the device's sysfs directory; canonical resolves the link
  // so that parent_path can be taken from the real directory.
  fs::path block = fs::canonical(fs::path("/sys/dev/block") /
                                     (std::to_string(major(status.st_rdev)) + ":" + std::to_string(minor(status.st_rdev))),
                                 error);
  if (error) {
    return std::nullopt;
  }
  if (fs::exists(block / "partition", error)) {
    block = block.parent_path();  // a partition: the whole disk carries the serial
  }
  // The files are tried in this order, and the first one with a non-blank first line wins; the
  // SCSI serial page comes last.
  for (const char* name : {"serial", "device/serial", "wwid", "device/wwid"}) {
    if (std::string serial = FirstLine(block / name); !serial.empty()) {
      return serial;
    }
  }
  if (std::string serial = UnitSerialPage(block / "device/vpd_pg80"); !serial.empty()) {
    return serial;
  }
  return std::nullopt;
}

}  // namespace orvanto::evidence
