#include "foundation/PartFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "foundation/FileStream.h"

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

bool WriteFileThroughPart(const std::string& path, std::string_view bytes) {
  FileStream file;
  if (!file.Open(PartPath(path), FileStream::kCreate)) {
    return false;
  }
  bool written = true;
  for (size_t at = 0; written && at < bytes.size();) {
    const int piece = static_cast<int>(std::min<size_t>(bytes.size() - at, 1 << 30));
    written = file.Write(bytes.data() + at, piece) == piece;
    at += static_cast<size_t>(piece);
  }
  written = written && file.Sync() && file.Size() == static_cast<int64_t>(bytes.size());
  return file.Close() && written && CommitPartFile(path);
}

}  // namespace orvanto::foundation
