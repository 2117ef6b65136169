/*
 * Opens the path read-only without waiting, checks through the open descriptor that it is a
 * regular file, then lets reads wait again. Each failure closes the descriptor and puts the reason
 * in words in `problem`: the system's text for errno from SystemError, or the kind of file named
 * by KindOf.
 */
#include "foundation/RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace orvanto::foundation {

namespace {

const char* KindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISSOCK(mode)) return "a socket";
  return "another kind of file";
}

}  // namespace

std::string SystemError(int error) { return std::generic_category().message(error); }

int OpenRegularFile(const std::string& path, std::string& problem) {
  const int descriptor = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (descriptor < 0) {
    problem = SystemError(errno);
    return -1;
  }
  struct stat status {};
  // Checking the open descriptor rather than the path means the kind checked is that of the file
  // actually opened.
  if (::fstat(descriptor, &status) != 0) {
    problem = SystemError(errno);
  } else if (!S_ISREG(status.st_mode)) {
    problem = std::string(KindOf(status.st_mode)) + ", not a regular file";
  } else if (::fcntl(descriptor, F_SETFL, O_RDONLY) != 0) {  // reads wait again
    problem = SystemError(errno);
  } else {
    return descriptor;
  }
  ::close(descriptor);
  return -1;
}

}  // namespace orvanto::foundation
