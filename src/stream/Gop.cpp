/*
 * Builds one GOP image in a single buffer: the header at the start, 30 frame slots, then the
 * payloads packed back to back. add first runs the checks in update, and only then copies the
 * frame's slot and payload. frameHdr, dataOffset and payload read the image back using the slot
 * sizes alone.
 */
#include "stream/Gop.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "foundation/Diagnostics.h"

namespace orvanto::stream {

using namespace gop_layout;

// The capacity counts from the start of the buffer, header area included. With a capacity of 1252,
// no payload bytes fit.
Gop::Gop(uint32_t capacity)
    : capacity_(capacity),
      bufferSize_(std::max(capacity, kPayloadStart)),
      buffer_(std::make_unique_for_overwrite<uint8_t[]>(bufferSize_)) {
  // The header area and all 30 slots start at zero, so an unfilled slot reads as a zero header of
  // size 0.
  std::memset(buffer_.get(), 0, kPayloadStart);
  // The header is built in place at the buffer's start, so the image's bytes are the header
  // itself.
  header_ = new (buffer_.get()) GopHeader();
}

int Gop::update(const FrameHeader& hdr) {
  // The sum is done in 64 bits so that a large hdr.size cannot wrap past the check.
  if (uint64_t{dataPos_} + hdr.size > capacity_) {
    foundation::diag::Write("Gop::update gop buffer full ch:%d dataPos:%d addLen:%d\n", hdr.ch, static_cast<int>(dataPos_),
                static_cast<int>(hdr.size));
    return -1;
  }
  // The video-count check comes before the header is updated, so a refused frame changes nothing.
  if (header_->videoCount() + 1 > static_cast<int>(kMaxVideo)) {
    hdr.print();
    foundation::diag::Write("Gop::update gop interval overflow videoCount:%d interval:%d\n", header_->videoCount(),
                static_cast<int>(kMaxVideo));
    print();
    return -1;
  }
  // Audio frames beside 30 video frames find no slot left.
  if (hdrPos_ + kSlotSize > kPayloadStart) {
    foundation::diag::Write("Gop::update gop header area full ch:%d frames:%d\n", hdr.ch, static_cast<int>(kSlots));
    return -1;
  }
  // The header changes only after all three checks pass. This is why a failed add leaves the GOP
  // as it was.
  header_->update(hdr);
  return 0;
}

int Gop::add(const FrameHeader& hdr, std::span<const uint8_t> payload) {
  if (payload.size() < hdr.size) {
    foundation::diag::Write("Gop::add payload shorter than size ch:%d size:%d given:%zu\n", hdr.ch,
                static_cast<int>(hdr.size), payload.size());
    return -1;
  }
  // update already counts the frame into the header, and the header slot and payload are written
  // below it.
  if (update(hdr) != 0) {
    return -1;
  }
  // The stored form goes into the slot and leaves its reserved bytes at zero.
  const DBDataHdr stored = hdr.toStored();
  std::memcpy(buffer_.get() + hdrPos_, &stored, sizeof stored);
  if (hdr.size > 0) {
    std::memcpy(buffer_.get() + dataPos_, payload.data(), hdr.size);
  }
  hdrPos_ += kSlotSize;
  dataPos_ += hdr.size;
  return 0;
}

int Gop::add(const FrameHeader& hdr, const uint8_t* payload) {
  // A null pointer gives an empty span. A frame of size 0 is then accepted, and any larger frame
  // is refused.
  return add(hdr, std::span<const uint8_t>(payload, payload ? hdr.size : 0));
}

FrameHeader Gop::frameHdr(int i) const {
  if (i < 0 || i >= static_cast<int>(kSlots)) {
    return FrameHeader();
  }
  DBDataHdr stored;
  // Slot i lies at kHeaderSize + 40 × i.
  std::memcpy(&stored, buffer_.get() + kHeaderSize + kSlotSize * static_cast<uint32_t>(i), sizeof stored);
  return FrameHeader(stored);
}

uint64_t Gop::dataOffset(int n) const {
  // Payloads are found by adding up slot sizes, not by the stored offset field. For example, with
  // sizes 1000 and 500, dataOffset(2) is 1252 + 1500 = 2752.
  uint64_t offset = kPayloadStart;
  const int last = std::min(n, static_cast<int>(kSlots));
  for (int i = 0; i < last; ++i) {
    offset += frameHdr(i).size;
  }
  return offset;
}

std::span<const uint8_t> Gop::payload(int i) const {
  if (i < 0 || i >= static_cast<int>(kSlots)) {
    return {};
  }
  const uint64_t start = dataOffset(i);
  const uint64_t size = frameHdr(i).size;
  // Checking against the capacity keeps the span inside the buffer, whose size is never less than
  // the capacity.
  if (start + size > capacity_) {
    return {};
  }
  return {buffer_.get() + start, static_cast<size_t>(size)};
}

void Gop::print() const {
  foundation::diag::Detail("Gop::print -----------------------------------------\n");
  header_->print();
  foundation::diag::Detail("Gop::print count:%d used:%d\n", header_->frameCount(), static_cast<int>(dataPos_));
  foundation::diag::Detail("------------------------------------------------------\n");
}

}  // namespace orvanto::stream
