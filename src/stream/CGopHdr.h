#pragma once
// The 52-byte header at the start of every in-memory GOP image.

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "stream/CDataHdr.h"
#include "stream/GopLayout.h"

struct CGopHdr {
  uint16_t event = 0;
  uint16_t framerate = 0;
  uint32_t start = 0;
  uint32_t end = 0;
  uint32_t startTs = 0;
  uint32_t endTs = 0;
  uint8_t I = 0;
  uint8_t P = 0;
  uint8_t B = 0;
  uint8_t A = 0;
  uint32_t size = gop_layout::kPayloadStart;  // an empty GOP is its header area
  uint32_t diskNo = 0;
  uint32_t blkGrpNo = 0;
  uint32_t blkNo = 0;
  uint32_t offset = 0;
  uint16_t interval = 0;
  uint8_t completed = 0;
  uint8_t hasAudio = 0;
  uint8_t ch = 0;
  uint8_t res = 0;
  uint8_t reserved[2] = {};

  // Accounts one frame: channel, counts, times, size, resolution and rate.
  void update(const CDataHdr& hdr);
  int videoCount() const;
  int frameCount() const;
  void print() const;
};

static_assert(sizeof(CGopHdr) == 52 && std::is_trivially_copyable_v<CGopHdr>);
static_assert(offsetof(CGopHdr, start) == 4 && offsetof(CGopHdr, startTs) == 12 && offsetof(CGopHdr, endTs) == 16);
static_assert(offsetof(CGopHdr, I) == 20 && offsetof(CGopHdr, A) == 23 && offsetof(CGopHdr, size) == 24);
static_assert(offsetof(CGopHdr, diskNo) == 28 && offsetof(CGopHdr, offset) == 40);
static_assert(offsetof(CGopHdr, interval) == 44 && offsetof(CGopHdr, completed) == 46);
static_assert(offsetof(CGopHdr, ch) == 48 && offsetof(CGopHdr, res) == 49 && offsetof(CGopHdr, reserved) == 50);
