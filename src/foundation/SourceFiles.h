#pragma once
// The files this process has open as recordings (backup files, .dat/.idx pairs, disks and disk images),
// known by device and inode, so that no output ever replaces, truncates or moves one aside: a name that
// reaches such a file through a hard link, a symbolic link or another spelling of its path is refused.
//
// Threads: any; the list is guarded by a lock of its own.

#include <string>

namespace orvanto::foundation {

// Marks the file behind a descriptor as an open recording for as long as the mark lives.
class SourceFileMark {
 public:
  SourceFileMark() = default;
  SourceFileMark(int descriptor, std::string path);
  ~SourceFileMark() { Release(); }
  SourceFileMark(SourceFileMark&& other) noexcept;
  SourceFileMark& operator=(SourceFileMark&& other) noexcept;
  SourceFileMark(const SourceFileMark&) = delete;
  SourceFileMark& operator=(const SourceFileMark&) = delete;

  void Release();

 private:
  unsigned long long id_ = 0;  // 0: marks nothing
};

// Why `path` must not be written, replaced or moved: it is (through any link) a file open as a recording,
// in words ("'out.bmp' is the recording 'in.backupdb', which is being read"). Empty when it is not, or
// when nothing is there.
std::string OpenSourceAt(const std::string& path);

}  // namespace orvanto::foundation
