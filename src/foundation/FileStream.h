#pragma once
// A file stream over a POSIX descriptor with an optional write buffer: small writes gather in the
// buffer, and Close, Size and Seek flush it first so the file holds every accepted byte before a seek.
// A write larger than the buffer goes straight to the file after the buffered bytes. Failures are
// reported: Write returns 0, Flush, Sync and Close false, Seek -1 (also when the flush before it failed);
// Error keeps the system's error number of the first, for the words that tell the person why.

#include <cstdint>
#include <memory>
#include <string>

#include "foundation/ByteStream.h"

namespace orvanto::foundation {

class FileStream : public ByteStream {
 public:
  enum OpenFlag : int {
    kRead = 0x1,    // an existing file, read only
    kCreate = 0x2,       // create or truncate, read and write
    kCreateFresh = 0x4,  // a new file, read and write, never through a link (foundation::CreateFresh)
  };

  explicit FileStream(int bufferCapacity = 0);
  ~FileStream() override;
  FileStream(const FileStream&) = delete;
  FileStream& operator=(const FileStream&) = delete;

  bool Open(const std::string& path, int flags) override;
  bool Close() override;
  bool IsOpen() const override { return descriptor_ >= 0; }
  int Read(void* buffer, int count) override;
  int Write(const void* data, int count) override;
  bool Flush() override;
  // Flush, then ask the system to put the file's bytes on the disk (fsync); false when either fails.
  bool Sync();
  // Asks the system to start putting [offset, offset + length) on the disk without waiting, so that a
  // large file's Sync has little left to do. Bytes still in the buffer are not touched.
  void StartWriteBack(int64_t offset, int64_t length);
  int64_t Size() override;
  int Seek(int64_t offset, Origin origin) override;

  // The error number of the first failure since Open (0: none).
  int Error() const { return error_; }

  int BufferCapacity() const { return capacity_; }
  int BufferFill() const { return fill_; }

 private:
  bool Failed(int error);

  int descriptor_ = -1;
  int error_ = 0;
  std::unique_ptr<uint8_t[]> buffer_;
  int capacity_ = 0;
  int fill_ = 0;
};

}  // namespace orvanto::foundation
