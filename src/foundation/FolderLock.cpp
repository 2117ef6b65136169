/*
 * Holds an exclusive flock on a folder's own descriptor for the object's life. Take refuses only
 * when another holder already has the lock; a folder that cannot be opened or locked is logged and
 * let through.
 */
#include "foundation/FolderLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "foundation/Diagnostics.h"
#include "foundation/RegularFile.h"

namespace orvanto::foundation {

FolderLock::~FolderLock() {
  if (descriptor_ >= 0) {
    ::close(descriptor_);  // releases the lock
  }
}

bool FolderLock::Take(const std::string& folder, std::string& reason) {
  const int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (descriptor < 0) {
    // Nothing can be written there either: the job's own first file says what is wrong.
    diag::Write("FolderLock::Take cannot open '%s': %s\n", folder.c_str(), SystemError(errno).c_str());
    return true;
  }
  // LOCK_NB makes a held lock return EWOULDBLOCK at once instead of waiting for its holder.
  if (::flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
    const int error = errno;
    if (error == EWOULDBLOCK) {
      ::close(descriptor);
      reason = "'" + folder + "' is in use by another export or copy; wait for it to end or choose another folder";
      return false;
    }
    diag::Write("FolderLock::Take cannot lock '%s': %s; going on without\n", folder.c_str(), SystemError(error).c_str());
  }
  if (descriptor_ >= 0) {
    ::close(descriptor_);
  }
  // The descriptor is kept even when unlocked, so the destructor closes it either way.
  descriptor_ = descriptor;
  return true;
}

}  // namespace orvanto::foundation
