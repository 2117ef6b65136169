#pragma once
// Queueing the GOPs of one recorder data block: what a `.dat` pair and a recorder disk share.

#include <algorithm>

#include "foundation/DateTime.h"
#include "playback/RecordingSource.h"
#include "recdb/DBDataBlk.h"
#include "recdb/DBDisk.h"

namespace orvanto::playback {

// The GOP image kind of a database version.
template <class Tr>
constexpr GopImageKind ImageKindOf() {
  return Tr::kVersion == 3 ? GopImageKind::kVersion3 : GopImageKind::kVersion4;
}

// Where data block b of group g lies on the disk.
template <class Tr>
GopOrigin DiskBlockOrigin(const recdb::BasicDisk<Tr>& disk, uint32_t g, uint32_t b) {
  return {disk.base() + disk.masterIdx().dataBlkPos(g, b), static_cast<int32_t>(g), static_cast<int32_t>(b)};
}

// Queues the GOPs of a block that was read whole: from time t on (forward) or up to t (backward), in the
// playing direction. 1 when the block holds nothing to read, else 0. A GOP the sink refuses is skipped.
// blockOrigin tells where the block lies; each GOP's origin adds its place in the block.
template <class Tr>
int QueueBlockGops(const recdb::BasicDataBlk<Tr>& block, const foundation::DateTime& t, bool backward,
                   GopSink& sink, const GopOrigin& blockOrigin) {
  if (block.hdr().count == 0) {
    return 1;
  }
  auto gops = block.gopHdrList();
  if (backward) {
    std::reverse(gops.begin(), gops.end());
  }
  for (const auto& hdr : gops) {
    const foundation::DateTime start(static_cast<int32_t>(hdr.start), 0);
    if (backward ? start <= t : start >= t) {
      GopOrigin origin = blockOrigin;
      origin.offset = blockOrigin.offset < 0 ? -1 : blockOrigin.offset + hdr.offset;
      sink.AddGop(block.gopImage(hdr), ImageKindOf<Tr>(), origin);
    }
  }
  return 0;
}

}  // namespace orvanto::playback
