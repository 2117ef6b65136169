#pragma once
// Queueing the GOPs of one recorder data block: what a `.dat` pair and a recorder disk share.

#include <algorithm>
#include <string>
#include <vector>

#include "foundation/DateTime.h"
#include "recdb/DBDataBlk.h"
#include "recdb/DBDisk.h"
#include "sources/EitherVersion.h"
#include "sources/GopListCheck.h"
#include "sources/RecordingSource.h"

namespace orvanto::sources {

// A block header's "used" mark: a field in version 3, the low nibble of a byte in version 4.
template <class BlkHdr>
int UsedMarkOf(const BlkHdr& hdr) {
  if constexpr (requires { hdr.used(); }) {
    return hdr.used();
  } else {
    return hdr.used;
  }
}

// Where data block b of group g lies on the disk.
template <class Tr>
GopOrigin DiskBlockOrigin(const recdb::BasicDisk<Tr>& disk, uint32_t g, uint32_t b) {
  return {disk.base() + disk.masterIdx().dataBlkPos(g, b), static_cast<int32_t>(g), static_cast<int32_t>(b)};
}

// A block's header spans its GOPs: its start is the earliest GOP's, its end the latest's. Where they differ
// the header or the list was damaged or altered, and the list may have lost GOPs (a lower count hides them).
template <class BlkHdr, class GopHdr>
std::string BlockListDisagreement(const BlkHdr& hdr, const std::vector<GopHdr>& gops) {
  const auto earliest = std::min_element(gops.begin(), gops.end(), [](const GopHdr& a, const GopHdr& b) {
    return static_cast<int32_t>(a.start) < static_cast<int32_t>(b.start);
  });
  const auto latest = std::max_element(gops.begin(), gops.end(), [](const GopHdr& a, const GopHdr& b) {
    return static_cast<int32_t>(a.end) < static_cast<int32_t>(b.end);
  });
  if (gops.empty() || (earliest->start == hdr.start && latest->end == hdr.end)) {
    return {};
  }
  return "its header says seconds " + std::to_string(hdr.start) + " to " + std::to_string(hdr.end) + ", its " +
         std::to_string(gops.size()) + " GOPs " + std::to_string(earliest->start) + " to " + std::to_string(latest->end);
}

// Queues the GOPs of a block that was read whole: from time t on (forward) or up to t (backward), in the
// playing direction. 1 when the block holds nothing to read, else 0. A GOP the sink refuses is skipped.
// blockOrigin tells where the block lies; each GOP's origin adds its place in the block.
//
// What does not fit is told to the sink (and playback goes on): a block that its group counts in use
// (inUseGroup: the group's [start, end] seconds) with a blank header, a GOP list cut short by an entry
// outside the block, and a GOP whose entry disagrees with its own header (it is still queued when
// wanted: what the sink makes of it is the sink's).
template <class Tr>
int QueueBlockGops(const recdb::BasicDataBlk<Tr>& block, const foundation::DateTime& t, bool backward,
                   GopSink& sink, const GopOrigin& blockOrigin,
                   std::optional<std::pair<uint32_t, uint32_t>> inUseGroup) {
  const auto blockHdr = block.hdr();
  if (inUseGroup && UsedMarkOf(blockHdr) != 1) {
    sink.Damaged({blockOrigin, -1, {*inUseGroup}, "its group counts it in use, but its header is blank (it holds no GOP list)"});
    return 1;
  }
  if (blockHdr.count == 0) {
    return 1;
  }
  auto gops = block.gopHdrList();
  if (gops.size() < blockHdr.count) {
    sink.Damaged({blockOrigin, -1, {{blockHdr.start, blockHdr.end}},
                  "GOP header " + std::to_string(gops.size() + 1) + " of its " + std::to_string(blockHdr.count) +
                      " points outside the block: the GOPs from there on cannot be found"});
  } else if (const std::string disagreement = BlockListDisagreement(blockHdr, gops); !disagreement.empty()) {
    sink.Damaged({blockOrigin, -1, {{blockHdr.start, blockHdr.end}}, disagreement});
  }
  if (backward) {
    std::reverse(gops.begin(), gops.end());
  }
  for (const auto& hdr : gops) {
    GopOrigin origin = blockOrigin;
    origin.offset = blockOrigin.offset < 0 ? -1 : blockOrigin.offset + hdr.offset;
    const std::span<const uint8_t> image = block.gopImage(hdr);
    if (const std::optional<SourceDamage> damage = ListEntryDamage(hdr, image, origin)) {
      sink.Damaged(*damage);
    }
    const foundation::DateTime start(static_cast<int32_t>(hdr.start), 0);
    if (backward ? start <= t : start >= t) {
      sink.AddGop(image, ImageKindOf<Tr>(), origin);
    }
  }
  return 0;
}

}  // namespace orvanto::sources
