#include "sources/OpenRecording.h"

#include <unistd.h>

#include <filesystem>

#include "backup/BackupFile.h"
#include "foundation/RegularFile.h"
#include "sources/BackupFileSource.h"
#include "sources/DatPairSource.h"
#include "sources/DiskSource.h"
#include "sources/SourceProblem.h"

namespace orvanto::sources {

namespace {

std::string NameOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool NamesBackupFile(const std::string& path) {
  const size_t backupdb = NameOf(path).find("backupdb");
  return backupdb != std::string::npos && backupdb > 0;
}

// The line a verb prints for a chosen file that did not open: the first of the chosen file, the data file
// and the index that is no regular file to open says why, and a backup file that opens but is none says
// what is wrong with it; else nothing more than that it cannot be played.
std::string VerbReason(const std::string& chosen, const RecordingPaths& paths) {
  const std::string cannot = "cannot play '" + chosen + "'";
  for (const std::string& path : {chosen, paths.path, paths.indexPath.value_or(std::string())}) {
    if (path.empty()) {
      continue;
    }
    std::string problem;
    const int descriptor = foundation::OpenRegularFile(path, problem);
    if (descriptor < 0) {
      return cannot + (path == chosen ? ": " + problem : ": '" + path + "': " + problem);
    }
    ::close(descriptor);
  }
  if (!paths.indexPath) {
    backup::BackupFile file;
    if (file.open(paths.path) != 0) {
      return "cannot read '" + paths.path + "': " + file.openProblem();
    }
    if (const std::string why = file.whyNotBackupFile(); !why.empty()) {
      return "'" + paths.path + "' is not a backup file: " + why;
    }
  }
  return cannot;
}

Opening Open(std::unique_ptr<RecordingSource> source, RecordingKind kind, const std::string& path) {
  Opening opening;
  opening.kind = kind;
  opening.path = path;
  OpenFailure failure;
  if (const std::optional<OpenedRecording> opened = source->Open(failure)) {
    opening.source = std::move(source);
    opening.recording = *opened;
  } else {
    opening.refusal.notices = std::move(failure.notices);
    opening.refusal.detail = std::move(failure.detail);
  }
  return opening;
}

}  // namespace

RecordingKind KindOfPath(const std::string& path) {
  if (NamesBackupFile(path)) {
    return RecordingKind::kBackupFile;
  }
  const std::string extension = std::filesystem::path(path).extension().string();
  return extension == ".dat" || extension == ".idx" ? RecordingKind::kDatPair : RecordingKind::kDisk;
}

RecordingPaths PathsOf(const std::string& chosen) {
  if (NamesBackupFile(chosen)) {
    return {chosen, std::nullopt};
  }
  const std::string name = NameOf(chosen);
  // The dot kept; a name without one keeps all of it (a dot of a folder is no extension).
  const size_t dot = name.find_last_of('.');
  const std::string stem = dot == std::string::npos ? chosen + "." : chosen.substr(0, chosen.size() - name.size() + dot + 1);
  return {stem + "dat", stem + "idx"};
}

Opening OpenRecording(const std::string& chosen) {
  const RecordingPaths paths = PathsOf(chosen);
  const RecordingKind kind = paths.indexPath ? RecordingKind::kDatPair : RecordingKind::kBackupFile;
  Opening opening;
  if (const std::string reason = problem::UnreadableReason(chosen); !reason.empty()) {
    opening.kind = kind;
    opening.path = paths.path;
    opening.refusal.detail = problem::CannotRead(chosen, reason);
  } else if (paths.indexPath) {
    opening = Open(std::make_unique<DatPairSource>(paths.path, *paths.indexPath), kind, paths.path);
  } else {
    opening = Open(std::make_unique<BackupFileSource>(paths.path), kind, paths.path);
  }
  if (!opening) {
    opening.refusal.reason = VerbReason(chosen, paths);
  }
  return opening;
}

Opening OpenRecording(const std::string& disk, int32_t group, int32_t block, int channelCount) {
  Opening opening = Open(std::make_unique<DiskSource>(disk, group, block, channelCount), RecordingKind::kDisk, disk);
  if (!opening) {
    opening.refusal.reason = "cannot play '" + disk + "'";
  }
  return opening;
}

}  // namespace orvanto::sources
