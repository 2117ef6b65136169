/*
 * Keeps one registry for the whole process of files open as recordings, each entry under its own
 * id with device, inode and the path used to open it. A SourceFileMark adds an entry from fstat of
 * its descriptor, and removes it on Release, on destruction, or when another mark is moved onto
 * it. A move hands over the id and leaves the source mark at 0. OpenSourceAt stats a path,
 * following links, and finds the recording behind it by that pair.
 */
#include "foundation/SourceFiles.h"

#include <sys/stat.h>

#include <map>
#include <mutex>
#include <utility>

namespace orvanto::foundation {

namespace {

struct OpenSource {
  dev_t device = 0;
  ino_t inode = 0;
  std::string path;
};

// Several marks may name one file (a recording opened twice); each is released on its own.
class OpenSources {
 public:
  unsigned long long Add(OpenSource source) {
    std::lock_guard lock(mutex_);
    // Ids start at 1, so 0 stays free to mean a mark that names nothing.
    const unsigned long long id = ++lastId_;
    sources_.emplace(id, std::move(source));
    return id;
  }
  void Remove(unsigned long long id) {
    std::lock_guard lock(mutex_);
    sources_.erase(id);
  }
  // The path the file was opened by, empty when it is not open as a recording.
  std::string PathOf(dev_t device, ino_t inode) const {
    std::lock_guard lock(mutex_);
    for (const auto& [id, source] : sources_) {
      if (source.device == device && source.inode == inode) {
        return source.path;
      }
    }
    return {};
  }

 private:
  mutable std::mutex mutex_;
  std::map<unsigned long long, OpenSource> sources_;
  unsigned long long lastId_ = 0;
};

OpenSources& Sources() {
  static OpenSources sources;
  return sources;
}

}  // namespace

SourceFileMark::SourceFileMark(int descriptor, std::string path) {
  struct stat status {};
  // With a negative descriptor or a failed fstat nothing is added and id_ stays 0, so Release
  // later does nothing.
  if (descriptor >= 0 && ::fstat(descriptor, &status) == 0) {
    id_ = Sources().Add({status.st_dev, status.st_ino, std::move(path)});
  }
}

SourceFileMark::SourceFileMark(SourceFileMark&& other) noexcept : id_(std::exchange(other.id_, 0)) {}

SourceFileMark& SourceFileMark::operator=(SourceFileMark&& other) noexcept {
  if (this != &other) {
    Release();
    id_ = std::exchange(other.id_, 0);
  }
  return *this;
}

void SourceFileMark::Release() {
  if (id_ != 0) {
    Sources().Remove(std::exchange(id_, 0));
  }
}

std::string OpenSourceAt(const std::string& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) {
    return {};
  }
  const std::string source = Sources().PathOf(status.st_dev, status.st_ino);
  if (source.empty()) {
    return {};
  }
  // The same spelling gives the short message; any other path reaching the same file names both
  // paths.
  return source == path ? "'" + path + "' is the recording being read"
                        : "'" + path + "' is the recording '" + source + "', which is being read";
}

}  // namespace orvanto::foundation
