#pragma once
// One job at a time writes into a folder: an export or a copy holds an exclusive lock (flock) on the
// folder itself while it runs, so that a second job into the same folder, in this process or another, is
// refused instead of mixing its files in. The lock ends with the holder (or its process) and leaves
// nothing in the folder.

#include <string>

namespace orvanto::foundation {

class FolderLock {
 public:
  FolderLock() = default;
  ~FolderLock();
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

  // Takes the lock of the folder without waiting; false with the reason in words when another job holds
  // it. A folder that cannot be opened (the job's first file then fails with its own words) or a file
  // system that keeps no such locks (some network ones) lets the job go on unlocked, with a diagnostic line.
  bool Take(const std::string& folder, std::string& reason);

 private:
  int descriptor_ = -1;
};

}  // namespace orvanto::foundation
