#pragma once
// Files we write are written as NAME.part and take their name only when complete, so that a failed
// or interrupted write never leaves a complete-looking file.

#include <string>
#include <string_view>

namespace orvanto::foundation {

// "NAME.part" for NAME.
std::string PartPath(const std::string& path);

// Renames the finished (already synced) NAME.part to NAME, replacing NAME, and syncs the folder so
// that the new name survives a crash. False when the rename fails; the .part then stays.
bool CommitPartFile(const std::string& path);

// Writes a small file whole: bytes into NAME.part, synced, its size checked, then renamed to NAME.
// False when any step fails; what was written then stays under the .part name.
bool WriteFileThroughPart(const std::string& path, std::string_view bytes);

}  // namespace orvanto::foundation
