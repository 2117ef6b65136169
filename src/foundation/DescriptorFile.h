#pragma once
// A file addressed through a POSIX descriptor. The flag values are those of the recorder software's
// own flag set (they happen to equal Linux's O_* values); text mode and binary mode are the same here.

#include <cstddef>
#include <cstdint>
#include <string>

#include "foundation/SourceFiles.h"

namespace orvanto::foundation {

class DescriptorFile {
 public:
  enum Flag : int {
    kReadOnly = 0,
    kWriteOnly = 0x1,
    kReadWrite = 0x2,
    kCreate = 0x40,
    kTruncate = 0x200,
    kAppend = 0x400,
    kBinary = 0x8000,  // no newline translation
  };

  explicit DescriptorFile(std::string path = {});
  ~DescriptorFile();
  DescriptorFile(const DescriptorFile&) = delete;
  DescriptorFile& operator=(const DescriptorFile&) = delete;

  // Returns the descriptor (negative on failure). On an open file: the current descriptor, nothing else.
  int Open(const std::string& path, int flags);
  int Open(int flags);
  // Opens a recording read-only, a regular file only (see foundation/RegularFile.h), and marks it as open
  // (foundation/SourceFiles.h) until it is closed. The descriptor, or -1 with the reason in `problem`. On
  // an open file: the current descriptor, nothing else.
  int OpenRegular(const std::string& path, std::string& problem);

  int64_t SeekTo(int32_t position);    // from the start; new position or -1
  int64_t SeekTo64(int64_t position);  // from the start; new position or -1
  int64_t ReadBytes(void* buffer, size_t count);  // bytes read, 0 at end of file, -1 on error
  int64_t WriteBytes(const void* buffer, size_t count);  // bytes written, -1 on error
  bool ReadLine(std::string& text);

  bool IsOpen() const { return descriptor_ != -1; }
  void Close();

  int Descriptor() const { return descriptor_; }
  const std::string& Path() const { return path_; }

 private:
  int descriptor_ = -1;
  std::string path_;
  SourceFileMark source_;
};

}  // namespace orvanto::foundation
