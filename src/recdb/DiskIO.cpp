/*
 * Low-level disk access on Linux descriptors. A path is checked and opened only as a regular file
 * or block device. Sizes come from BLKGETSIZE64 or st_size, and reads go through pread. The v4
 * reads and writes demand 512-byte-aligned positions, while v3 handles any position by working on
 * the whole sectors the span touches. Both bound each transfer by the disk's size when it is
 * known.
 */
#include "recdb/DiskIO.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include "foundation/Diagnostics.h"

namespace orvanto::recdb {
namespace {

// The unit of alignment for v4 positions and of the whole-sector transfers in v3.
constexpr int64_t kSector = 512;

// 1 and 2 map to SEEK_CUR and SEEK_END; any other value, 0 included, means SEEK_SET.
int Whence(int whence) { return whence == 1 ? SEEK_CUR : whence == 2 ? SEEK_END : SEEK_SET; }

// Seeks and checks that size bytes from there lie on the disk. Returns the position or -1.
int64_t SeekWithin(int fd, int64_t pos, int size, int whence, const char* op) {
  const int64_t at = lseek64(fd, pos, Whence(whence));
  if (at < 0) {
    foundation::diag::Write("%s failed to lseek64 pos:%lld errno:%d\n", op, static_cast<long long>(pos), errno);
    return -1;
  }
  const int64_t end = DeviceSize(fd);
  if (size < 0 || (end >= 0 && at + size > end)) {
    foundation::diag::Write("%s pos:%lld size:%d passes the end of the disk (%lld bytes)\n", op, static_cast<long long>(at), size,
                static_cast<long long>(end));
    return -1;
  }
  return at;
}

// EINTR is retried; an error or a zero-byte write gives -1, and otherwise the result is count.
int64_t WriteFully(int fd, const void* buf, size_t count) {
  size_t done = 0;
  while (done < count) {
    const ssize_t n = ::write(fd, static_cast<const uint8_t*>(buf) + done, count - done);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n <= 0) {
      return -1;
    }
    done += size_t(n);
  }
  return int64_t(done);
}

// An empty string means the kind is accepted; callers test its first character.
const char* KindProblem(mode_t mode) {
  if (S_ISREG(mode) || S_ISBLK(mode)) {
    return "";
  }
  return S_ISFIFO(mode)   ? "is a FIFO, not a disk image or block device"
         : S_ISDIR(mode)  ? "is a directory, not a disk image or block device"
         : S_ISCHR(mode)  ? "is a character device, not a disk image or block device"
         : S_ISSOCK(mode) ? "is a socket, not a disk image or block device"
                          : "is not a disk image or block device";
}

// close may change errno, so the caller's errno from the failed step is restored.
void CloseKeepingErrno(int fd) {
  const int saved = errno;
  if (fd >= 0) {
    ::close(fd);
  }
  errno = saved;
}

}  // namespace

std::string DriveProblem(const std::string& path) {
  struct stat st {};
  // Reports a failed stat with the system's error text, and otherwise the kind problem, which is
  // empty for an accepted path.
  if (::stat(path.c_str(), &st) != 0) {
    return std::string("cannot be opened: ") + std::strerror(errno);
  }
  return KindProblem(st.st_mode);
}

int OpenDrive(const std::string& path, bool readWrite) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    return -1;  // the caller names the path it could not open
  }
  // Opened non-blocking in case the path became a FIFO since the check; the kind is checked again on
  // the descriptor, which then blocks as usual.
  int fd = -1;
  // A path that stat shows is of the wrong kind is never opened; fd stays -1 and the check below
  // reports it.
  if (*KindProblem(st.st_mode) == '\0') {
    fd = ::open(path.c_str(), (readWrite ? O_RDWR : O_RDONLY) | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0 || fstat(fd, &st) != 0) {
      CloseKeepingErrno(fd);
      return -1;
    }
  }
  if (*KindProblem(st.st_mode) != '\0') {
    foundation::diag::Write("OpenDrive '%s' %s\n", path.c_str(), KindProblem(st.st_mode));
    CloseKeepingErrno(fd);
    // ENODEV is set after the close, so callers see it for a wrong kind.
    errno = ENODEV;
    return -1;
  }
  const int flags = fcntl(fd, F_GETFL);
  if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    CloseKeepingErrno(fd);
    return -1;
  }
  return fd;
}

// pread leaves the file offset alone. The result is the count read, which is smaller when the file
// ends first, or -1 on an error; EINTR is retried.
int64_t ReadAt(int fd, int64_t pos, void* buf, size_t size) {
  size_t done = 0;
  while (done < size) {
    const ssize_t n = ::pread(fd, static_cast<uint8_t*>(buf) + done, size - done, pos + int64_t(done));
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n < 0) {
      return -1;
    }
    if (n == 0) {
      break;
    }
    done += size_t(n);
  }
  return int64_t(done);
}

// -1 means the size is unknown, which the bound checks treat as no limit.
int64_t DeviceSize(int fd) {
  struct stat st {};
  if (fstat(fd, &st) != 0) {
    return -1;
  }
  if (S_ISBLK(st.st_mode)) {
    uint64_t bytes = 0;
    return ioctl(fd, BLKGETSIZE64, &bytes) == 0 ? int64_t(bytes) : -1;
  }
  return S_ISREG(st.st_mode) ? int64_t(st.st_size) : -1;
}

namespace v4 {

int Disk_Read(int fd, int64_t pos, void* buf, int size, int whence) {
  // Alignment is checked on pos as given, before whence is applied.
  if (pos % kSector != 0) {
    foundation::diag::Write("Disk_Read pos is not aligned 512\n");
    return -1;
  }
  const int64_t at = SeekWithin(fd, pos, size, whence, "Disk_Read");
  if (at < 0) {
    return -1;
  }
  if (ReadAt(fd, at, buf, size_t(size)) != size) {
    foundation::diag::Write("Disk_Read failed to read size:%d errno:%d\n", size, errno);
    return -1;
  }
  return size;
}

int Disk_Write(int fd, int64_t pos, const void* buf, int size, int whence) {
  if (pos % kSector != 0) {
    foundation::diag::Write("Disk_Write pos is not aligned 512\n");
    return -1;
  }
  // SeekWithin also moves the file offset, and WriteFully writes at that offset, so the two must
  // run in this order.
  if (SeekWithin(fd, pos, size, whence, "Disk_Write") < 0) {
    return -1;
  }
  if (WriteFully(fd, buf, size_t(size)) != size) {
    foundation::diag::Write("Disk_Write failed to write size:%d errno:%d\n", size, errno);
    return -1;
  }
  return size;
}

}  // namespace v4

namespace v3 {

int Disk_Read(int fd, int64_t pos, void* buf, int size, int whence) {
  // r is the offset inside the sector, between 0 and 511 even for a negative pos. For pos 1000 and
  // size 100: r is 488, the seek goes to 512, n is 1024 (two sectors), and the bytes are copied
  // from 488 into buf.
  const int64_t r = ((pos % kSector) + kSector) % kSector;
  if (size < 0 || lseek64(fd, pos - r, Whence(whence)) < 0) {
    return -1;
  }
  const int64_t at = lseek64(fd, 0, SEEK_CUR);
  const int64_t end = DeviceSize(fd);
  // Only the requested bytes are bounded here, not the rounded-up sectors.
  if (end >= 0 && at + r + size > end) {
    foundation::diag::Write("Disk_Read pos:%lld size:%d passes the end of the disk (%lld bytes)\n", static_cast<long long>(at + r),
                size, static_cast<long long>(end));
    return -1;
  }
  const size_t n = size_t((r + size + kSector - 1) / kSector * kSector);
  const auto sectors = std::make_unique<uint8_t[]>(n);
  // The disk may end inside the last sector; what was asked for must have arrived.
  if (ReadAt(fd, at, sectors.get(), n) < r + size) {
    return -1;
  }
  std::copy_n(sectors.get() + r, size, static_cast<uint8_t*>(buf));
  return size;
}

// The sectors the span touches are read, changed where it lies and written back whole.
int Disk_Write(int fd, int64_t pos, const void* buf, int size, int whence) {
  const int64_t r = ((pos % kSector) + kSector) % kSector;
  const int64_t n = (r + size + kSector - 1) / kSector * kSector;
  const int64_t at = size < 0 ? -1 : SeekWithin(fd, pos - r, int(n), whence, "Disk_Write");
  if (at < 0) {
    return -1;
  }
  const auto sectors = std::make_unique<uint8_t[]>(size_t(n));
  // The pread must return all n bytes; a short read stops before anything is written.
  if (::pread(fd, sectors.get(), size_t(n), at) != n) {
    foundation::diag::Write("Disk_Write failed to read size:%d errno:%d\n", int(n), errno);
    return -1;
  }
  std::copy_n(static_cast<const uint8_t*>(buf), size, sectors.get() + r);
  // The write goes to at, the start of the first sector that was read.
  if (::lseek64(fd, at, SEEK_SET) != at || WriteFully(fd, sectors.get(), size_t(n)) != n) {
    foundation::diag::Write("Disk_Write failed to write size:%d errno:%d\n", size, errno);
    return -1;
  }
  return size;
}

}  // namespace v3
}  // namespace orvanto::recdb
