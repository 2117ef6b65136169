#pragma once
// The 52-byte header at the start of every in-memory GOP image.

#include <cstdint>
#include <type_traits>

#include "stream/CDataHdr.h"
#include "stream/GopHdrLayout.h"
#include "stream/GopLayout.h"

struct CGopHdr : GopHdrLayout {
  CGopHdr() { size = gop_layout::kPayloadStart; }  // an empty GOP is its header area

  // Accounts one frame: channel, counts, times, size, resolution and rate.
  void update(const CDataHdr& hdr);
  int videoCount() const;
  int frameCount() const;
  void print() const;
};

static_assert(sizeof(CGopHdr) == 52 && std::is_trivially_copyable_v<CGopHdr>);
