#pragma once
// What went wrong with a recording's files, as the detail of a message box: one sentence, then the
// file's path on a line of its own. The box's main text stays the system's own ("Failed.", "Failed to
// read").

#include <cstdint>
#include <string>

namespace orvanto::sources::problem {

std::string NotARecording(const std::string& path);
// `reason` in the system's words, as UnreadableReason gives it.
std::string CannotRead(const std::string& path, const std::string& reason);
std::string IndexMissing(const std::string& dataPath, const std::string& indexPath);
// `what` says which part is damaged and how, without a final full stop.
std::string HeaderDamaged(const std::string& path, const std::string& what);
// A disk position asked for that the disk does not have (a group or block number past its grid).
std::string NotOnDisk(const std::string& path, uint32_t group, uint32_t block, uint32_t groups, uint32_t blocks);
// `where` names the first part that cannot be read ("GOP 58 of 120").
std::string EndsEarly(const std::string& path, const std::string& where);

// Why `path` cannot be read, in the system's words (the error of finding it or of opening it read-only;
// a folder, a pipe or a device other than a disk is no recording file either); empty when it can be.
std::string UnreadableReason(const std::string& path);

}  // namespace orvanto::sources::problem
