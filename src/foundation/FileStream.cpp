#include "foundation/FileStream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>

#include "foundation/PartFile.h"

namespace orvanto::foundation {

namespace {

// Writes all bytes (a descriptor may take fewer per call); false on error, with errno set.
bool WriteAll(int descriptor, const uint8_t* data, size_t count) {
  while (count > 0) {
    const ssize_t written = ::write(descriptor, data, count);
    if (written < 0 && errno == EINTR) {
      continue;
    }
    if (written <= 0) {
      if (written == 0) {
        errno = ENOSPC;  // a write that takes nothing: the medium has no room left
      }
      return false;
    }
    data += written;
    count -= static_cast<size_t>(written);
  }
  return true;
}

}  // namespace

FileStream::FileStream(int bufferCapacity) {
  flags_ = kRead;
  if (bufferCapacity > 0) {
    buffer_.reset(new (std::nothrow) uint8_t[static_cast<size_t>(bufferCapacity)]);
    capacity_ = buffer_ ? bufferCapacity : 0;
  }
}

// Closing here keeps the buffered bytes and the descriptor from being lost with the object.
FileStream::~FileStream() {
  if (IsOpen()) {
    Close();
  }
}

// Keeps the first failure's error number; returns false.
bool FileStream::Failed(int error) {
  if (error_ == 0) {
    error_ = error != 0 ? error : EIO;
  }
  return false;
}

bool FileStream::Open(const std::string& path, int flags) {
  if (IsOpen()) {
    Close();
  }
  error_ = 0;
  if (flags & kRead) {
    descriptor_ = ::open(path.c_str(), O_RDONLY);
  } else if (flags & kCreate) {
    descriptor_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
  } else if (flags & kCreateFresh) {
    descriptor_ = CreateFresh(path);
  }
  flags_ = flags;
  return IsOpen() || Failed(errno);
}

// False when the buffered bytes could not be written or the system reports a failed close (a
// delayed write error): the caller must not take the file for complete.
bool FileStream::Close() {
  bool closed = Flush();
  if (IsOpen() && ::close(descriptor_) != 0) {
    closed = Failed(errno);
  }
  descriptor_ = -1;
  return closed;
}

bool FileStream::Sync() {
  return Flush() && IsOpen() && (::fsync(descriptor_) == 0 || Failed(errno));
}

void FileStream::StartWriteBack(int64_t offset, int64_t length) {
  if (IsOpen() && length > 0) {
    ::sync_file_range(descriptor_, static_cast<off64_t>(offset), static_cast<off64_t>(length), SYNC_FILE_RANGE_WRITE);
  }
}

int FileStream::Read(void* buffer, int count) {
  if (count <= 0) {
    return 0;
  }
  const ssize_t result = ::read(descriptor_, buffer, static_cast<size_t>(count));
  return result > 0 ? static_cast<int>(result) : 0;
}

int FileStream::Write(const void* data, int count) {
  if (count < 0) {
    return 0;
  }
  const auto* bytes = static_cast<const uint8_t*>(data);
  if (capacity_ == 0 || int64_t{fill_} + count >= capacity_) {
    if (!Flush()) {
      return 0;
    }
    if (capacity_ == 0 || count > capacity_) {
      return WriteAll(descriptor_, bytes, static_cast<size_t>(count)) || Failed(errno) ? count : 0;
    }
  }
  std::memcpy(buffer_.get() + fill_, bytes, static_cast<size_t>(count));
  fill_ += count;
  return count;
}

bool FileStream::Flush() {
  bool written = true;
  if (capacity_ != 0 && fill_ != 0) {
    written = WriteAll(descriptor_, buffer_.get(), static_cast<size_t>(fill_)) || Failed(errno);
  }
  fill_ = 0;
  return written;
}

int64_t FileStream::Size() {
  Flush();
  struct stat status {};
  if (::fstat(descriptor_, &status) != 0) {
    return 0;
  }
  return static_cast<int64_t>(status.st_size);
}

int FileStream::Seek(int64_t offset, Origin origin) {
  const bool flushed = Flush();
  const int whence = origin == kCurrent ? SEEK_CUR : origin == kEnd ? SEEK_END : SEEK_SET;
  const bool moved = ::lseek(descriptor_, static_cast<off_t>(offset), whence) >= 0 || Failed(errno);
  return flushed && moved ? 0 : -1;
}

}  // namespace orvanto::foundation
