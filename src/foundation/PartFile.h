#pragma once
// Files we write are written as NAME.part and take their name only when complete, so that a failed
// or interrupted write never leaves a complete-looking file.

#include <string>

namespace orvanto::foundation {

// "NAME.part" for NAME.
std::string PartPath(const std::string& path);

// Renames the finished (already synced) NAME.part to NAME, replacing NAME, and syncs the folder so
// that the new name survives a crash. False when the rename fails; the .part then stays.
bool CommitPartFile(const std::string& path);

// Moves the file `from` to `to`, replacing a file there. Within a file system it is renamed; across
// file systems it is copied to to.part, synced, renamed into place, and only then removed at `from`.
// False when it could not be moved: `from` is then still there (a partial copy stays as to.part).
bool MoveFile(const std::string& from, const std::string& to);

}  // namespace orvanto::foundation
