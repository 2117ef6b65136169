#pragma once
// Which source a recording is, decided once, and the source opened: a backup file, a `.dat`/`.idx` pair
// or a recorder disk (or its image) at a block. What cannot be opened comes back as a refusal that says
// why, in the words the viewer's boxes and the verbs use. The viewer, the playing verbs and the evidence
// jobs all open through here.
//
// Threads: any. Nothing here shows a box or posts a task; the caller tells the person.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sources/RecordingSource.h"
#include "sources/UserMessage.h"

namespace orvanto::sources {

enum class RecordingKind { kBackupFile, kDatPair, kDisk };

// What a path names by its name alone: a backup file ("backupdb" in the name, not at its start), a member
// of a `.dat`/`.idx` pair (by its extension), or else a disk or disk image.
RecordingKind KindOfPath(const std::string& path);

// The files "&File" opens for a chosen path: the backup file itself (no index path), or for any other
// name the `.dat` and `.idx` of its stem (everything up to the last dot of the name).
struct RecordingPaths {
  std::string path;
  std::optional<std::string> indexPath;
};
RecordingPaths PathsOf(const std::string& chosen);

// Why a recording was not opened.
struct Refusal {
  std::vector<UserMessage> notices;  // boxes of their own, shown before "Failed."
  std::string detail;                // the detail of the "Failed." box: what is wrong, then the file
  std::string reason;                // the one line a verb prints ("cannot play 'x': ...")
};

// An opened source with what it tells the player to set up, or the refusal (source null).
struct Opening {
  std::unique_ptr<RecordingSource> source;
  OpenedRecording recording;
  RecordingKind kind = RecordingKind::kBackupFile;
  std::string path;  // where it was opened from: the backup file, the `.dat` of a pair, the disk
  Refusal refusal;

  explicit operator bool() const { return source != nullptr; }
};

// A chosen file as "&File" opens it: a backup file by its name, anything else as the `.dat`/`.idx` pair of
// its stem. What was chosen is told about first: a folder or a pipe is no recording, whatever its name.
Opening OpenRecording(const std::string& chosen);

// A recorder disk or image from a block of a block group, as "&Disk" opens it. channelCount: the count the
// disk dialog showed (4 when none); the disk's groups may raise it.
Opening OpenRecording(const std::string& disk, int32_t group, int32_t block, int channelCount = 4);

}  // namespace orvanto::sources
