/*
 * Builds the detail text of the message boxes for a recording's files: each builder gives one
 * sentence about the problem, then the file's path on a line of its own. UnreadableReason finds
 * out why a path cannot be read without reading it, and its text feeds CannotRead.
 */
#include "sources/SourceProblem.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

namespace orvanto::sources::problem {

namespace {

// The sentence comes first and the path follows after a single newline, so every detail ends with
// the path.
std::string WithPath(const std::string& sentence, const std::string& path) { return sentence + "\n" + path; }

// Turns an errno value into the system's own wording for that error.
std::string SystemText(int error) { return std::generic_category().message(error); }

}  // namespace

std::string NotARecording(const std::string& path) { return WithPath("This file is not a recording.", path); }

std::string CannotRead(const std::string& path, const std::string& reason) {
  return WithPath("This file cannot be read: " + reason + ".", path);
}

std::string IndexMissing(const std::string& dataPath, const std::string& indexPath) {
  // Only the index file's name goes into the sentence; the trailing line holds the data file's
  // full path.
  const std::string index = std::filesystem::path(indexPath).filename().string();
  return WithPath("The index file " + index + " is missing beside this file.", dataPath);
}

std::string HeaderDamaged(const std::string& path, const std::string& what) {
  return WithPath("The header of this file is damaged: " + what + ".", path);
}

std::string NotOnDisk(const std::string& path, uint32_t group, uint32_t block, uint32_t groups, uint32_t blocks) {
  const std::string asked = "Block " + std::to_string(block) + " of block group " + std::to_string(group);
  // With no groups, `groups - 1` would wrap around to the largest uint32_t value, so this case
  // gets its own sentence.
  if (groups == 0) {
    return WithPath(asked + " is not on this disk: it has no block groups.", path);
  }
  // For example, with 4 groups of 64 blocks the range reads "block groups are 0 to 3, each of
  // blocks 0 to 63".
  return WithPath(asked + " is not on this disk: its block groups are 0 to " + std::to_string(groups - 1) +
                      ", each of blocks 0 to " + std::to_string(blocks - 1) + ".",
                  path);
}

std::string EndsEarly(const std::string& path, const std::string& where) {
  return WithPath("The recording ends early at " + where + ": the rest of the file cannot be read.", path);
}

// Nothing is read: a pipe or a terminal would hold the caller up. A folder opens read-only, so it is
// told by its kind.
std::string UnreadableReason(const std::string& path) {
  struct stat status {};
  // When stat fails, its errno is the reason, for example for a missing file or a denied folder.
  if (::stat(path.c_str(), &status) != 0) {
    return SystemText(errno);
  }
  // A folder is refused here because opening it read-only would succeed.
  if (S_ISDIR(status.st_mode)) {
    return SystemText(EISDIR);
  }
  // Pipes, sockets and character devices are turned away before open is ever called. Only regular
  // files and block devices reach it.
  if (!S_ISREG(status.st_mode) && !S_ISBLK(status.st_mode)) {
    return "it is not a file";
  }
  // O_NONBLOCK keeps the open from waiting, and O_CLOEXEC keeps the descriptor out of child
  // processes. The descriptor is closed right away.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    return SystemText(errno);
  }
  ::close(fd);
  // The empty string means the path opened read-only.
  return {};
}

}  // namespace orvanto::sources::problem
