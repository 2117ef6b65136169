/*
 * Wraps a POSIX descriptor. OpenFlags translates the class's own flag set into O_* values; the
 * Open overloads store a descriptor only when the open succeeds, and OpenRegular goes through
 * OpenRegularFile and records a SourceFileMark that Close releases. Reads, writes and seeks turn
 * any negative system result into -1.
 */
#include "foundation/DescriptorFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <utility>

#include "foundation/RegularFile.h"

namespace orvanto::foundation {

namespace {

int OpenFlags(int flags) {
  // Read-write wins when both it and write-only are set; with neither, the file opens read-only.
  int result = O_RDONLY;
  if (flags & DescriptorFile::kReadWrite) {
    result = O_RDWR;
  } else if (flags & DescriptorFile::kWriteOnly) {
    result = O_WRONLY;
  }
  if (flags & DescriptorFile::kAppend) {
    result |= O_APPEND;
  }
  if (flags & DescriptorFile::kTruncate) {
    result |= O_TRUNC;
  }
  if (flags & DescriptorFile::kCreate) {
    result |= O_CREAT;
  }
  // kBinary: there is no text mode to leave.
  return result;
}

}  // namespace

DescriptorFile::DescriptorFile(std::string path) : path_(std::move(path)) {}

DescriptorFile::~DescriptorFile() { Close(); }

int DescriptorFile::Open(const std::string& path, int flags) {
  // An open file keeps its old path; the new one is ignored.
  if (IsOpen()) {
    return descriptor_;
  }
  path_ = path;
  return Open(flags);
}

int DescriptorFile::Open(int flags) {
  if (IsOpen()) {
    return descriptor_;
  }
  // The 0644 mode matters only when O_CREAT creates the file, and the umask still applies.
  const int descriptor = ::open(path_.c_str(), OpenFlags(flags), 0644);
  if (descriptor >= 0) {
    descriptor_ = descriptor;
  }
  // The raw result is returned, so a failure reaches the caller while descriptor_ stays -1.
  return descriptor;
}

int DescriptorFile::OpenRegular(const std::string& path, std::string& problem) {
  if (IsOpen()) {
    return descriptor_;
  }
  path_ = path;
  const int descriptor = OpenRegularFile(path, problem);
  if (descriptor >= 0) {
    descriptor_ = descriptor;
    source_ = SourceFileMark(descriptor, path);
  }
  return descriptor;
}

int64_t DescriptorFile::SeekTo(int32_t position) { return SeekTo64(position); }

int64_t DescriptorFile::SeekTo64(int64_t position) {
  const off_t result = ::lseek(descriptor_, static_cast<off_t>(position), SEEK_SET);
  return result < 0 ? -1 : static_cast<int64_t>(result);
}

int64_t DescriptorFile::ReadBytes(void* buffer, size_t count) {
  const ssize_t result = ::read(descriptor_, buffer, count);
  return result < 0 ? -1 : static_cast<int64_t>(result);
}

int64_t DescriptorFile::WriteBytes(const void* buffer, size_t count) {
  const ssize_t result = ::write(descriptor_, buffer, count);
  return result < 0 ? -1 : static_cast<int64_t>(result);
}

bool DescriptorFile::ReadLine(std::string& text) {
  text.clear();
  char byte = 0;
  // Reads one byte per system call; a newline is kept at the end of the text.
  while (::read(descriptor_, &byte, 1) == 1) {
    text.push_back(byte);
    if (byte == '\n') {
      return true;
    }
  }
  // A last line without a newline still counts; false only when nothing was read.
  return !text.empty();
}

void DescriptorFile::Close() {
  if (IsOpen()) {
    ::close(descriptor_);
  }
  // descriptor_ is reset in every case, so a second Close, as the destructor makes after an
  // explicit one, closes nothing.
  descriptor_ = -1;
  source_.Release();
}

}  // namespace orvanto::foundation
