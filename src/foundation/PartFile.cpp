#include "foundation/PartFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <utility>

#include "foundation/RegularFile.h"

namespace orvanto::foundation {

std::string PartPath(const std::string& path) { return path + ".part"; }

bool CommitPartFile(const std::string& path) {
  if (std::rename(PartPath(path).c_str(), path.c_str()) != 0) {
    return false;
  }
  // The rename itself is done; a folder that cannot be synced does not undo it.
  std::filesystem::path folder = std::filesystem::path(path).parent_path();
  if (folder.empty()) {
    folder = ".";
  }
  const int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
  if (descriptor >= 0) {
    ::fsync(descriptor);
    ::close(descriptor);
  }
  return true;
}

PartFile::PartFile(std::string path) : path_(std::move(path)) {}

PartFile::~PartFile() {
  if (descriptor_ >= 0) {
    ::close(descriptor_);
  }
}

bool PartFile::Fail(const std::string& what, int error) {
  if (error_.empty()) {
    error_ = what + ": " + SystemError(error);
    if (created_) {
      error_ += "; the partial file stays";
    }
  }
  return false;
}

bool PartFile::Create() {
  descriptor_ = ::open(PartPath(path_).c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  created_ = descriptor_ >= 0;
  return created_ || Fail("cannot create '" + PartPath(path_) + "'", errno);
}

bool PartFile::WriteFailed(int error) { return Fail("cannot write '" + PartPath(path_) + "'", error); }

bool PartFile::WriteAt(int64_t position, const void* data, size_t size) {
  if (!Ok() || descriptor_ < 0) {
    return false;
  }
  const auto* bytes = static_cast<const uint8_t*>(data);
  while (size > 0) {
    const ssize_t written = ::pwrite(descriptor_, bytes, size, static_cast<off_t>(position));
    if (written < 0 && errno == EINTR) {
      continue;
    }
    if (written <= 0) {
      return WriteFailed(written < 0 ? errno : ENOSPC);  // nothing written: the device is full
    }
    bytes += written;
    size -= static_cast<size_t>(written);
    position += written;
  }
  return true;
}

bool PartFile::Write(const void* data, size_t size) {
  if (!WriteAt(end_, data, size)) {
    return false;
  }
  end_ += static_cast<int64_t>(size);
  return true;
}

bool PartFile::Resize(int64_t size) {
  if (!Ok() || descriptor_ < 0) {
    return false;
  }
  return ::ftruncate(descriptor_, static_cast<off_t>(size)) == 0 || WriteFailed(errno);
}

bool PartFile::Commit() {
  if (!Ok() || descriptor_ < 0) {
    return false;
  }
  if (::fsync(descriptor_) != 0) {
    return WriteFailed(errno);
  }
  // A failed close can be a delayed write error: the file is not complete.
  if (::close(std::exchange(descriptor_, -1)) != 0) {
    return WriteFailed(errno);
  }
  if (!CommitPartFile(path_)) {
    return Fail("cannot rename '" + PartPath(path_) + "' to '" + path_ + "'", errno);
  }
  return true;
}

}  // namespace orvanto::foundation
