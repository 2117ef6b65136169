#pragma once
// A byte buffer with an append position, the home of an index block.

#include <cstdint>
#include <memory>

namespace orvanto::recdb {

class DBBlk {
 public:
  explicit DBBlk(uint32_t capacity);

  void clear() {
    position_ = 0;
    full_ = 0;
  }
  // Appends and returns length; -1 when the bytes would reach the capacity (which is never filled).
  int write(const void* data, uint32_t length);

  bool valid() const { return buffer_ != nullptr; }
  uint8_t* buffer() { return buffer_.get(); }
  const uint8_t* buffer() const { return buffer_.get(); }
  uint32_t capacity() const { return capacity_; }
  uint32_t position() const { return position_; }
  void setPosition(uint32_t position) { position_ = position; }
  bool full() const { return full_ != 0; }

 private:
  std::unique_ptr<uint8_t[]> buffer_;
  uint32_t capacity_ = 0;
  uint32_t position_ = 0;
  uint8_t full_ = 0;
};

}  // namespace orvanto::recdb
