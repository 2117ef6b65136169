#pragma once
// One GOP in memory: a GopHeader, 30 frame header slots of 40 bytes, then the payloads without gaps.
// The buffer always holds the whole header area, also when the capacity is smaller; payloads fit
// within the capacity only.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "stream/FrameHeader.h"
#include "stream/GopHeader.h"

namespace orvanto::stream {

class Gop {
 public:
  explicit Gop(uint32_t capacity);
  Gop(const Gop&) = delete;
  Gop& operator=(const Gop&) = delete;

  // Appends one frame: 0, or -1 with the buffer, positions and header unchanged.
  int add(const FrameHeader& hdr, std::span<const uint8_t> payload);
  int add(const FrameHeader& hdr, const uint8_t* payload);  // reads hdr.size bytes
  // The checks of add, then the header's accounting of the frame: 0 or -1.
  int update(const FrameHeader& hdr);

  GopHeader& hdr() { return *header_; }
  const GopHeader& hdr() const { return *header_; }
  // Frame header slot i; a zero header for a slot outside the 30.
  FrameHeader frameHdr(int i) const;
  // 1252 plus the sizes of frames 0..n-1 (n limited to the 30 slots), in 64 bits.
  uint64_t dataOffset(int n) const;
  // Frame i's payload, or an empty span when it does not lie within the capacity.
  std::span<const uint8_t> payload(int i) const;
  uint32_t used() const { return dataPos_; }
  uint32_t capacity() const { return capacity_; }
  // The whole buffer (header area included), for the conversions that fill it.
  std::span<uint8_t> bytes() { return {buffer_.get(), bufferSize_}; }
  std::span<const uint8_t> bytes() const { return {buffer_.get(), bufferSize_}; }
  void print() const;

 private:
  uint32_t capacity_;
  size_t bufferSize_;
  std::unique_ptr<uint8_t[]> buffer_;
  GopHeader* header_;  // lives at the start of buffer_
  uint32_t hdrPos_ = gop_layout::kHeaderSize;
  uint32_t dataPos_ = gop_layout::kPayloadStart;
};

}  // namespace orvanto::stream
