#pragma once
// A fuzz input as a file the code under test may only read: a memfd holding part of a sparse image, sealed
// against writing, growing and shrinking, and watched. Sources are opened read-only; a descriptor opened
// writable onto the file (whether or not a write went through it) fails the run when it is closed.

#include <sys/inotify.h>
#include <sys/mman.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "SparseImage.h"

namespace orvanto::fuzz {

class ReadOnlyFile {
 public:
  // The bytes [from, to) of the image, as a file of its own.
  ReadOnlyFile(const SparseImage& image, uint64_t from, uint64_t to) {
    fd_ = ::memfd_create("fuzz-input", MFD_ALLOW_SEALING | MFD_CLOEXEC);
    if (fd_ < 0 || ::ftruncate(fd_, static_cast<off_t>(to - from)) != 0) {
      Abort("cannot make the input file");
    }
    for (const Chunk& chunk : image.chunks) {
      const uint64_t begin = std::max(chunk.position, from);
      const uint64_t end = std::min(chunk.position + chunk.bytes.size(), to);
      if (begin < end &&
          ::pwrite(fd_, chunk.bytes.data() + (begin - chunk.position), end - begin, static_cast<off_t>(begin - from)) !=
              static_cast<ssize_t>(end - begin)) {
        Abort("cannot fill the input file");
      }
    }
    if (::fcntl(fd_, F_ADD_SEALS, F_SEAL_WRITE | F_SEAL_GROW | F_SEAL_SHRINK | F_SEAL_SEAL) != 0) {
      Abort("cannot seal the input file");
    }
    path_ = "/proc/self/fd/" + std::to_string(fd_);
    watch_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (watch_ < 0 || ::inotify_add_watch(watch_, path_.c_str(), IN_CLOSE_WRITE | IN_MODIFY) < 0) {
      Abort("cannot watch the input file");
    }
  }

  // Checks the watch before our own (writable) descriptor closes.
  ~ReadOnlyFile() {
    char events[4096];
    if (::read(watch_, events, sizeof events) > 0) {
      Abort("the input was opened for writing or written: sources must be opened read-only");
    }
    ::close(watch_);
    ::close(fd_);
  }
  ReadOnlyFile(const ReadOnlyFile&) = delete;
  ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

  const std::string& Path() const { return path_; }

 private:
  [[noreturn]] static void Abort(const char* what) {
    std::fprintf(stderr, "fuzz harness: %s\n", what);
    std::abort();
  }

  int fd_ = -1;
  int watch_ = -1;
  std::string path_;
};

}  // namespace orvanto::fuzz
