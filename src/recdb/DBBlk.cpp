/*
 * Allocates a zeroed buffer without throwing, leaving capacity 0 when that fails, and appends
 * bytes to it until a write would fill it.
 */
#include "recdb/DBBlk.h"

#include <cstring>
#include <new>

#include "foundation/Diagnostics.h"

namespace orvanto::recdb {

DBBlk::DBBlk(uint32_t capacity) : buffer_(new (std::nothrow) uint8_t[capacity]()), capacity_(capacity) {
  if (!buffer_) {
    foundation::diag::Write("DBBlk::DBBlk failed to alloc %d bytes\n", int(capacity));
    capacity_ = 0;
  }
  clear();
}

int DBBlk::write(const void* data, uint32_t length) {
  // The test is strict, so the last byte is never written: with capacity 100 and position 90, a
  // 10-byte write fails and sets full.
  if (buffer_ && uint64_t(position_) + length < capacity_) {
    std::memcpy(buffer_.get() + position_, data, length);
    position_ += length;
    return int(length);
  }
  full_ = 1;
  foundation::diag::Write("DBBlk::write buffer full %d of %d  dataSize:%d\n", int(position_), int(capacity_), int(length));
  return -1;
}

}  // namespace orvanto::recdb
