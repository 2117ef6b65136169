#pragma once
// The 40-byte frame header every source delivers, and its stored twin as it lies in a GOP image.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "foundation/DateTime.h"

namespace orvanto::stream {

static_assert(std::endian::native == std::endian::little, "stored records are read as little-endian");

// Frame type bits; tested in the order I, P, audio.
inline constexpr uint8_t kFrameI = 0x01;
inline constexpr uint8_t kFrameP = 0x02;
inline constexpr uint8_t kFrameAudio = 0x10;

// The frame header exactly as stored (version 3 slot, or the first 40 bytes of a version 4 slot).
// A distinct, trivially copyable type: it is read from and written to bytes with memcpy.
struct DBDataHdr {
  uint8_t ch = 0;
  uint8_t type = 0;
  uint8_t res = 0;
  uint8_t ips = 0;
  uint16_t event = 0;
  uint16_t frameIdx = 0;
  uint32_t size = 0;
  int32_t offset = 0;
  int32_t timeSec = 0;
  int32_t timeUsec = 0;
  int32_t tz = 0;
  int32_t ts = 0;
  int32_t posOffset = 0;
  uint16_t codec = 0;
  uint8_t reserved[2] = {};
};

// The in-memory frame header: the stored layout with its operations. Copies carry the 14 fields only;
// the reserved bytes of a copy are zero.
struct FrameHeader : DBDataHdr {
  FrameHeader() = default;
  FrameHeader(const FrameHeader& other) : DBDataHdr() { CopyFields(other, *this); }
  FrameHeader& operator=(const FrameHeader& other) {
    CopyFields(other, *this);
    reserved[0] = reserved[1] = 0;
    return *this;
  }
  explicit FrameHeader(const DBDataHdr& stored) : DBDataHdr() { CopyFields(stored, *this); }
  DBDataHdr toStored() const {
    DBDataHdr stored;
    CopyFields(*this, stored);
    return stored;
  }

  // Picture size of the resolution code; 0 x 0 for an unknown code.
  void resolution(int& width, int& height) const;
  foundation::DateTime time() const { return foundation::DateTime(timeSec, timeUsec); }
  // Capture time at millisecond resolution, the key of frame ordering.
  int64_t timeMs() const { return int64_t{timeSec} * 1000 + timeUsec / 1000; }
  void print() const;

  friend bool operator<(const FrameHeader& a, const FrameHeader& b) { return a.timeMs() < b.timeMs(); }

  // The field-by-field copy shared by both header types; the reserved bytes are left alone.
  template <typename From, typename To>
  static void CopyFields(const From& from, To& to) {
    to.ch = from.ch;
    to.type = from.type;
    to.res = from.res;
    to.ips = from.ips;
    to.event = from.event;
    to.frameIdx = from.frameIdx;
    to.size = from.size;
    to.offset = from.offset;
    to.timeSec = from.timeSec;
    to.timeUsec = from.timeUsec;
    to.tz = from.tz;
    to.ts = from.ts;
    to.posOffset = from.posOffset;
    to.codec = from.codec;
  }
};

static_assert(sizeof(DBDataHdr) == 40 && sizeof(FrameHeader) == 40);
static_assert(std::is_trivially_copyable_v<DBDataHdr>);
static_assert(offsetof(DBDataHdr, event) == 4 && offsetof(DBDataHdr, frameIdx) == 6);
static_assert(offsetof(DBDataHdr, size) == 8 && offsetof(DBDataHdr, offset) == 12);
static_assert(offsetof(DBDataHdr, timeSec) == 16 && offsetof(DBDataHdr, timeUsec) == 20);
static_assert(offsetof(DBDataHdr, tz) == 24 && offsetof(DBDataHdr, ts) == 28);
static_assert(offsetof(DBDataHdr, posOffset) == 32 && offsetof(DBDataHdr, codec) == 36);
static_assert(offsetof(DBDataHdr, reserved) == 38);

}  // namespace orvanto::stream
