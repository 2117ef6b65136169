#include "foundation/PartFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "foundation/FileStream.h"

namespace orvanto::foundation {

namespace {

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

}  // namespace orvanto::foundation
