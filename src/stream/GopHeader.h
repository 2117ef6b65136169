#pragma once
// The 52-byte header at the start of every in-memory GOP image.

#include <cstdint>
#include <type_traits>

#include "stream/FrameHeader.h"
#include "stream/GopHeaderLayout.h"
#include "stream/GopLayout.h"

namespace orvanto::stream {

struct GopHeader : GopHeaderLayout {
  GopHeader() { size = gop_layout::kPayloadStart; }  // an empty GOP is its header area

  // Accounts one frame: channel, counts, times, size, resolution and rate.
  void update(const FrameHeader& hdr);
  int videoCount() const;
  int frameCount() const;
  void print() const;
};

static_assert(sizeof(GopHeader) == 52 && std::is_trivially_copyable_v<GopHeader>);

}  // namespace orvanto::stream
