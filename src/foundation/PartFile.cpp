#include "foundation/PartFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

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

}  // namespace orvanto::foundation
