/*
 * Writes files so that a name never shows half a file. Bytes go to NAME.part, which is created
 * exclusively and never through a link; the file is synced, renamed over NAME, and then the folder
 * is synced. PartFile carries one output through Create, then Write or WriteAt, an optional Flush
 * and ReadAt to read the bytes back, and finally Finish or Commit, keeping the first failure's
 * words in error_. Creating, committing and moving first ask OpenSourceAt and refuse when it
 * reports a clash.
 */
#include "foundation/PartFile.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <utility>
#include <vector>

#include "foundation/FileStream.h"
#include "foundation/RegularFile.h"
#include "foundation/SourceFiles.h"

namespace orvanto::foundation {

namespace {

// How much is written before it is started on its way to the medium.
constexpr int64_t kWritebackStep = 1 << 20;

// Reads errno itself, so it must be called straight after the failing call.
std::string Failed(const std::string& what, const std::string& path) {
  return what + " '" + path + "': " + SystemError(errno);
}

std::string FolderOf(const std::string& path) {
  const std::filesystem::path folder = std::filesystem::path(path).parent_path();
  // A bare file name has an empty parent; "." lets SyncFolder open the current folder.
  return folder.empty() ? std::string(".") : folder.string();
}

// Copies `from` into to.part and syncs it.
bool CopyToPart(const std::string& from, const std::string& to) {
  FileStream in;
  FileStream out;
  if (!in.Open(from, FileStream::kRead) || !out.Open(PartPath(to), FileStream::kCreateFresh)) {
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
  // Synced before CommitPartFile renames it, so the rename only ever follows a copy already on the
  // medium.
  return out.Sync() && out.Close();
}

}  // namespace

std::string PartPath(const std::string& path) { return path + ".part"; }

std::string OutputClash(const std::string& path) {
  std::string clash = OpenSourceAt(path);
  // The .part name is checked too, since every write goes through it.
  return clash.empty() ? OpenSourceAt(PartPath(path)) : clash;
}

int CreateFresh(const std::string& path) {
  if (!OpenSourceAt(path).empty()) {
    errno = EBUSY;
    return -1;
  }
  struct stat st {};
  // Only a regular file is ours to remove: unlinking a name never touches another name of its file, and
  // whatever else stands there makes the exclusive creation fail.
  if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::unlink(path.c_str()) != 0 && errno != ENOENT) {
    return -1;
  }
  // O_EXCL with O_NOFOLLOW fails with EEXIST on anything still at the name, such as a link or a
  // folder.
  return ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
}

bool CommitPartFile(const std::string& path) {
  if (!OpenSourceAt(path).empty()) {
    errno = EBUSY;
    return false;
  }
  if (std::rename(PartPath(path).c_str(), path.c_str()) != 0) {
    return false;
  }
  // The rename itself is done; a folder that cannot be synced does not undo it.
  std::string ignored;
  // An fsync of the folder makes the new name itself durable.
  SyncFolder(FolderOf(path), ignored);
  return true;
}

PartFile::PartFile(std::string path) : path_(std::move(path)) {}

PartFile::~PartFile() {
  if (descriptor_ >= 0) {
    ::close(descriptor_);
  }
}

bool PartFile::Fail(const std::string& what, int error) { return FailWith(what + ": " + SystemError(error)); }

bool PartFile::FailWith(std::string words) {
  // Only the first failure is kept; later calls return false without changing the words.
  if (error_.empty()) {
    error_ = std::move(words);
    if (created_) {
      error_ += "; the partial file stays";
    }
  }
  return false;
}

bool PartFile::Create() {
  if (const std::string clash = OutputClash(path_); !clash.empty()) {
    return FailWith("cannot write '" + path_ + "': " + clash);
  }
  descriptor_ = CreateFresh(PartName());
  created_ = descriptor_ >= 0;
  // CreateFresh has already unlinked any regular file at the .part name, so EEXIST means a link or
  // some other entry stands there.
  if (!created_ && errno == EEXIST) {
    struct stat st {};
    const bool link = ::lstat(PartName().c_str(), &st) == 0 && S_ISLNK(st.st_mode);
    return FailWith("cannot create '" + PartName() + "': " + (link ? "a symbolic link" : "something other than a file") +
                    " is in its place (remove it first)");
  }
  return created_ || Fail("cannot create '" + PartName() + "'", errno);
}

bool PartFile::WriteFailed(int error) { return Fail("cannot write '" + PartName() + "'", error); }

bool PartFile::WriteAt(int64_t position, const void* data, size_t size) {
  if (!Usable()) {
    return false;
  }
  const auto* bytes = static_cast<const uint8_t*>(data);
  while (size > 0) {
    // pwrite leaves the file offset alone and may write less than asked, so the loop advances
    // bytes, size and position together.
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
  // Every 1 MiB of appended data is handed to write-back. With writes of 600 KiB and 500 KiB
  // starting from 0, the second makes end_ 1,126,400 and starts write-back of [0, 1,126,400).
  // WriteAt called on its own does not move end_.
  if (end_ - writtenBackTo_ >= kWritebackStep) {
    ::sync_file_range(descriptor_, writtenBackTo_, end_ - writtenBackTo_, SYNC_FILE_RANGE_WRITE);
    writtenBackTo_ = end_;
  }
  return true;
}

bool PartFile::Resize(int64_t size) {
  if (!Usable()) {
    return false;
  }
  // ftruncate both cuts and extends the file; an extended part reads as zeros.
  return ::ftruncate(descriptor_, static_cast<off_t>(size)) == 0 || WriteFailed(errno);
}

bool PartFile::StillInFolder() {
  if (!Usable()) {
    return false;
  }
  struct stat st {};
  if (::fstat(descriptor_, &st) != 0) {
    return Fail("cannot look at '" + PartName() + "'", errno);
  }
  // A link count of 0 means the .part name was removed while the descriptor stayed open, so later
  // writes would go to a file that no name reaches.
  return st.st_nlink > 0 || FailWith("'" + PartName() + "' was removed while it was written (is the folder gone?)");
}

bool PartFile::Flush() {
  if (!Usable()) {
    return false;
  }
  if (::fsync(descriptor_) != 0) {
    return WriteFailed(errno);
  }
  // Clean pages only, so this is safe after the sync; the read-back then comes from the medium.
  ::posix_fadvise(descriptor_, 0, 0, POSIX_FADV_DONTNEED);
  ::posix_fadvise(descriptor_, 0, 0, POSIX_FADV_SEQUENTIAL);
  return true;
}

bool PartFile::ReadAt(uint64_t offset, std::span<uint8_t> bytes) {
  if (!Usable()) {
    return false;
  }
  while (!bytes.empty()) {
    const ssize_t n = ::pread(descriptor_, bytes.data(), bytes.size(), static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) {
      continue;
    }
    // pread returns 0 at end of file, before every byte asked for has been read.
    if (n == 0) {
      return FailWith("'" + PartName() + "' is shorter than what was written to it");
    }
    if (n < 0) {
      return Fail("cannot read back '" + PartName() + "'", errno);
    }
    bytes = bytes.subspan(static_cast<size_t>(n));
    offset += static_cast<uint64_t>(n);
  }
  return true;
}

bool PartFile::Finish() {
  if (!Usable()) {
    return false;
  }
  if (::fsync(descriptor_) != 0) {
    return WriteFailed(errno);
  }
  // A failed close can be a delayed write error: the file is not complete.
  if (::close(std::exchange(descriptor_, -1)) != 0) {
    return WriteFailed(errno);
  }
  return true;
}

bool PartFile::Commit() {
  if (!Finish()) {
    return false;
  }
  // Checked again after Finish, since something may have opened the final name while the file was
  // being written.
  if (const std::string clash = OpenSourceAt(path_); !clash.empty()) {
    return FailWith("cannot rename '" + PartName() + "' to '" + path_ + "': " + clash);
  }
  if (!CommitPartFile(path_)) {
    return Fail("cannot rename '" + PartName() + "' to '" + path_ + "'", errno);
  }
  return true;
}

// Renames NAME back to NAME.part; the result is not checked.
void PartFile::Uncommit() { ::rename(path_.c_str(), PartName().c_str()); }

bool SyncFolder(const std::string& folder, std::string& reason) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // An fsync on the folder's descriptor makes its entries, such as a rename, durable.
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
  if (const std::string clash = OpenSourceAt(path); !clash.empty()) {
    reason = "cannot move '" + path + "' aside: " + clash;
    return false;
  }
  struct stat st {};
  // A path that does not exist has nothing to move and counts as success.
  if (::lstat(path.c_str(), &st) != 0) {
    if (errno == ENOENT) {
      return true;
    }
    reason = Failed("cannot look at", path);
    return false;
  }
  // Never over a file already moved aside under that name (two copies within one second).
  int rc = ::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE);
  // EINVAL means this file system does not take RENAME_NOREPLACE, so a lookup at aside does that
  // check before a plain rename.
  if (rc != 0 && errno == EINVAL) {  // a file system without the flag
    struct stat existing {};
    if (::lstat(aside.c_str(), &existing) == 0) {
      // rc stays non-zero, so the EEXIST set here is what the reason reports.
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
  if (!OpenSourceAt(to).empty()) {
    return false;
  }
  if (std::rename(from.c_str(), to.c_str()) == 0) {
    return true;
  }
  // EXDEV means the two names are on different file systems, so the file is copied through to.part
  // and committed instead.
  if (errno != EXDEV) {
    return false;
  }
  if (!CopyToPart(from, to) || !CommitPartFile(to)) {
    return false;
  }
  // The source is removed only after the copy has been committed under its new name.
  std::remove(from.c_str());
  return true;
}

namespace {

// The bytes as NAME.part, complete and synced, and renamed to NAME when asked.
bool WriteWhole(const std::string& path, std::string_view bytes, bool rename, std::string& reason) {
  PartFile file(path);
  // Each step runs only when the one before it succeeded, so Error holds the first failure.
  if (file.Create() && file.Write(bytes.data(), bytes.size()) && (rename ? file.Commit() : file.Finish())) {
    return true;
  }
  reason = file.Error();
  return false;
}

}  // namespace

bool WriteFileThroughPart(const std::string& path, std::string_view bytes, std::string& reason) {
  return WriteWhole(path, bytes, true, reason);
}

bool WritePartFile(const std::string& path, std::string_view bytes, std::string& reason) {
  return WriteWhole(path, bytes, false, reason);
}

}  // namespace orvanto::foundation
