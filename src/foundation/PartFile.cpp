#include "foundation/PartFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <stdio.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <span>
#include <vector>

#include "foundation/FileStream.h"

namespace orvanto::foundation {

namespace {

std::string Failed(const std::string& what, const std::string& path) {
  return what + " '" + path + "': " + std::strerror(errno);
}

// Copies `from` into to.part and syncs it.
bool CopyToPart(const std::string& from, const std::string& to) {
  FileStream in;
  FileStream out;
  if (!in.Open(from, FileStream::kRead) || !out.Open(PartPath(to), FileStream::kCreate)) {
    return false;
  }
  std::vector<uint8_t> buffer(1 << 20);
  for (;;) {
    const int n = in.Read(buffer.data(), static_cast<int>(buffer.size()));
    if (n < 0) {
      return false;
    }
    if (n == 0) {
      break;
    }
    if (out.Write(buffer.data(), n) != n) {
      return false;
    }
  }
  return out.Sync() && out.Close();
}

}  // namespace

std::string PartPath(const std::string& path) { return path + ".part"; }

bool CommitPartFile(const std::string& path) {
  if (std::rename(PartPath(path).c_str(), path.c_str()) != 0) {
    return false;
  }
  // The rename itself is done; a folder that cannot be synced does not undo it.
  std::filesystem::path folder = std::filesystem::path(path).parent_path();
  std::string ignored;
  SyncFolder(folder.empty() ? std::string(".") : folder.string(), ignored);
  return true;
}

PartFile::PartFile(std::string finalPath) : finalPath_(std::move(finalPath)), partPath_(PartPath(finalPath_)) {}

PartFile::~PartFile() {
  if (fd_ >= 0) {
    ::close(fd_);
  }
}

bool PartFile::Create(std::string& reason) {
  fd_ = ::open(partPath_.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd_ < 0) {
    reason = Failed("cannot create", partPath_);
    return false;
  }
  return true;
}

bool PartFile::Write(std::span<const uint8_t> bytes, std::string& reason) {
  const uint64_t start = size_;
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n <= 0) {
      if (n == 0) {
        errno = ENOSPC;
      }
      reason = Failed("cannot write", partPath_);
      return false;
    }
    bytes = bytes.subspan(size_t(n));
    size_ += uint64_t(n);
  }
  ::sync_file_range(fd_, off_t(start), off_t(size_ - start), SYNC_FILE_RANGE_WRITE);
  return true;
}

bool PartFile::StillInFolder(std::string& reason) const {
  struct stat st {};
  if (::fstat(fd_, &st) != 0) {
    reason = Failed("cannot look at", partPath_);
    return false;
  }
  if (st.st_nlink == 0) {
    reason = "'" + partPath_ + "' was removed while it was written (is the folder gone?)";
    return false;
  }
  return true;
}

bool PartFile::Flush(std::string& reason) {
  if (::fsync(fd_) != 0) {
    reason = Failed("cannot flush", partPath_);
    return false;
  }
  // Clean pages only, so this is safe after the flush; the read-back then comes from the medium.
  ::posix_fadvise(fd_, 0, 0, POSIX_FADV_DONTNEED);
  ::posix_fadvise(fd_, 0, 0, POSIX_FADV_SEQUENTIAL);
  return true;
}

bool PartFile::ReadAt(uint64_t offset, std::span<uint8_t> bytes, std::string& reason) const {
  while (!bytes.empty()) {
    const ssize_t n = ::pread(fd_, bytes.data(), bytes.size(), off_t(offset));
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n <= 0) {
      if (n == 0) {
        reason = "'" + partPath_ + "' is shorter than what was written to it";
      } else {
        reason = Failed("cannot read back", partPath_);
      }
      return false;
    }
    bytes = bytes.subspan(size_t(n));
    offset += uint64_t(n);
  }
  return true;
}

bool PartFile::Close(std::string& reason) {
  const int fd = fd_;
  fd_ = -1;
  if (fd >= 0 && ::close(fd) != 0) {
    reason = Failed("cannot close", partPath_);
    return false;
  }
  return true;
}

bool PartFile::Commit(std::string& reason) {
  if (!Close(reason)) {
    return false;
  }
  if (::rename(partPath_.c_str(), finalPath_.c_str()) != 0) {
    reason = Failed("cannot rename into place", partPath_);
    return false;
  }
  return true;
}

void PartFile::Uncommit() { ::rename(finalPath_.c_str(), partPath_.c_str()); }

bool SyncFolder(const std::string& folder, std::string& reason) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0 || ::fsync(fd) != 0) {
    reason = Failed("cannot flush the folder", folder);
    if (fd >= 0) {
      ::close(fd);
    }
    return false;
  }
  ::close(fd);
  return true;
}

bool MoveAside(const std::string& path, const std::string& aside, std::string& reason) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) {
    if (errno == ENOENT) {
      return true;
    }
    reason = Failed("cannot look at", path);
    return false;
  }
  // Never over a file already moved aside under that name (two copies within one second).
  int rc = ::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE);
  if (rc != 0 && errno == EINVAL) {  // a file system without the flag
    struct stat existing {};
    if (::lstat(aside.c_str(), &existing) == 0) {
      errno = EEXIST;
    } else {
      rc = ::rename(path.c_str(), aside.c_str());
    }
  }
  if (rc != 0) {
    reason = Failed("cannot move the existing file aside to", aside);
    return false;
  }
  return true;
}

bool MoveFile(const std::string& from, const std::string& to) {
  if (std::rename(from.c_str(), to.c_str()) == 0) {
    return true;
  }
  if (errno != EXDEV) {
    return false;
  }
  if (!CopyToPart(from, to) || !CommitPartFile(to)) {
    return false;
  }
  std::remove(from.c_str());
  return true;
}

bool WriteFileThroughPart(const std::string& path, std::string_view bytes, std::string& reason) {
  PartFile file(path);
  const std::filesystem::path folder = std::filesystem::path(path).parent_path();
  const auto data = std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  return file.Create(reason) && file.Write(data, reason) && file.Flush(reason) && file.Commit(reason) &&
         SyncFolder(folder.empty() ? std::string(".") : folder.string(), reason);
}

}  // namespace orvanto::foundation
