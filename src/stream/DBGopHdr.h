#pragma once
// The stored GOP headers: version 4 (512 bytes, GopHeader's first 52 bytes) and version 3 (52 bytes,
// the same fields in another order).

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "stream/GopHeaderLayout.h"

namespace orvanto::stream {
namespace v4 {

struct DBGopHdr : GopHeaderLayout {
  uint8_t unread[460] = {};  // the rest of the 512-byte record

  int videoCount() const;
  int frameCount() const;
  void print() const;
};

static_assert(sizeof(DBGopHdr) == 512 && std::is_trivially_copyable_v<DBGopHdr>);

}  // namespace v4

namespace v3 {

struct DBGopHdr {
  uint8_t ch = 0;
  uint8_t res = 0;
  uint16_t event = 0;
  uint16_t framerate = 0;
  uint8_t reserved[2] = {};
  uint32_t start = 0;
  uint32_t end = 0;
  uint32_t startTs = 0;
  uint32_t endTs = 0;
  uint8_t I = 0;
  uint8_t P = 0;
  uint8_t B = 0;
  uint8_t A = 0;
  uint32_t size = 0;
  uint32_t diskNo = 0;
  uint32_t blkGrpNo = 0;
  uint32_t blkNo = 0;
  uint32_t offset = 0;
  uint16_t interval = 0;
  uint8_t completed = 0;
  uint8_t hasAudio = 0;

  int videoCount() const;
  int frameCount() const;
  void print() const;
};

static_assert(sizeof(DBGopHdr) == 52 && std::is_trivially_copyable_v<DBGopHdr>);
static_assert(offsetof(DBGopHdr, event) == 2 && offsetof(DBGopHdr, framerate) == 4 && offsetof(DBGopHdr, start) == 8);
static_assert(offsetof(DBGopHdr, startTs) == 16 && offsetof(DBGopHdr, I) == 24 && offsetof(DBGopHdr, size) == 28);
static_assert(offsetof(DBGopHdr, offset) == 44 && offsetof(DBGopHdr, interval) == 48);
static_assert(offsetof(DBGopHdr, completed) == 50 && offsetof(DBGopHdr, hasAudio) == 51);

}  // namespace v3
}  // namespace orvanto::stream
