#pragma once
// An abstract byte stream. The base answers every operation with "nothing done".

#include <cstdint>
#include <string>

namespace orvanto::foundation {

class ByteStream {
 public:
  enum Origin : int { kBegin = 0, kCurrent = 1, kEnd = 2 };

  virtual ~ByteStream() = default;

  virtual bool Open(const std::string& /*path*/, int flags) {
    flags_ = flags;
    return false;
  }
  virtual bool Close() { return false; }
  virtual bool IsOpen() const { return false; }
  virtual int Flags() const { return flags_; }
  virtual int Read(void* /*buffer*/, int /*count*/) { return 0; }
  virtual int Write(const void* /*data*/, int /*count*/) { return 0; }
  virtual bool Flush() { return false; }
  virtual int64_t Size() { return 0; }
  virtual int Seek(int64_t /*offset*/, Origin /*origin*/) { return 0; }

 protected:
  int flags_ = 0;
};

}  // namespace orvanto::foundation
