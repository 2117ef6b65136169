/*
 * Builds the texts shown when a recording cannot be opened or read, each a sentence followed by a
 * line break and the path it concerns. UnreadableReason probes a path by opening it and reading
 * one byte, and turns the first failure into the generic category's message.
 */
#include "playback/SourceProblem.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

namespace orvanto::playback::problem {

namespace {

std::string WithPath(const std::string& sentence, const std::string& path) { return sentence + "\n" + path; }

std::string SystemText(int error) { return std::generic_category().message(error); }

}  // namespace

std::string NotARecording(const std::string& path) { return WithPath("This file is not a recording.", path); }

std::string CannotRead(const std::string& path, const std::string& reason) {
  return WithPath("This file cannot be read: " + reason + ".", path);
}

std::string IndexMissing(const std::string& dataPath, const std::string& indexPath) {
  // Only the index's file name goes into the sentence, since the data path follows in full on its
  // own line.
  const std::string index = std::filesystem::path(indexPath).filename().string();
  return WithPath("The index file " + index + " is missing beside this file.", dataPath);
}

std::string HeaderDamaged(const std::string& path, const std::string& what) {
  return WithPath("The header of this file is damaged: " + what + ".", path);
}

std::string EndsEarly(const std::string& path, const std::string& where) {
  return WithPath("The recording ends early at " + where + ": the rest of the file cannot be read.", path);
}

// A folder opens read-only but cannot be read: reading one byte tells.
std::string UnreadableReason(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    return SystemText(errno);
  }
  char byte = 0;
  const ssize_t got = ::read(fd, &byte, 1);
  // errno is saved before close, which may overwrite it.
  const int error = errno;
  ::close(fd);
  // An empty reason when the read succeeds, including a read of 0 bytes at the end of an empty
  // file.
  return got < 0 ? SystemText(error) : std::string();
}

}  // namespace orvanto::playback::problem
