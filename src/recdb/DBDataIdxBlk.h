#pragma once
// One group's data index block: the header and 20-byte entries in a 458,752-byte buffer, and the
// rule that builds it from GOP headers (an entry at the first GOP of every local minute a channel
// recorded, plus one for a GOP's end minute when the GOP crosses a minute boundary).

#include <cstring>
#include <span>
#include <vector>

#include "foundation/DateTime.h"
#include "foundation/Diagnostics.h"
#include "recdb/DBBlk.h"
#include "recdb/DBDataBlk.h"
#include "recdb/Version.h"

namespace orvanto::recdb {

template <class Tr>
class BasicDataIdxBlk {
 public:
  using IdxHdr = typename Tr::IdxHdr;
  using GopHdr = typename Tr::GopHdr;
  static constexpr uint32_t kHdrSize = sizeof(IdxHdr);
  static constexpr uint32_t kEntrySize = sizeof(DBDataIdxBlkData);
  // Entries that fit behind the header (22,912 in version 4; 22,933 in version 3).
  static constexpr uint32_t kMaxCount = (kDataIdxBlkSize - kHdrSize) / kEntrySize;

  BasicDataIdxBlk() : blk_(kDataIdxBlkSize) {
    if (!blk_.valid()) {
      foundation::diag::Write("DBDataIdxBlk::DBDataIdxBlk failed to alloc %d bytes\n", int(kDataIdxBlkSize));
    }
    reset();
  }

  void reset() {
    blk_.clear();
    const IdxHdr zero{};
    std::memset(blk_.buffer(), 0, kHdrSize);
    blk_.setPosition(0);
    blk_.write(&zero, kHdrSize);
  }

  IdxHdr hdr() const {
    IdxHdr h;
    std::memcpy(&h, blk_.buffer(), sizeof h);
    return h;
  }
  void setHdr(const IdxHdr& h) { std::memcpy(blk_.buffer(), &h, sizeof h); }
  uint32_t count() const { return hdr().count; }
  DBDataIdxBlkData entry(uint32_t i) const {
    DBDataIdxBlkData e;
    std::memcpy(&e, blk_.buffer() + kHdrSize + size_t(i) * kEntrySize, sizeof e);
    return e;
  }

  // Room for the entries behind the header, where a disk read puts them.
  uint8_t* entryArea() { return blk_.buffer() + kHdrSize; }
  // The header and entries as held, up to the position.
  std::span<const uint8_t> bytes() const { return {blk_.buffer(), blk_.position()}; }

  // Position behind the header's count of entries; false when that count does not fit.
  bool refresh() {
    const uint32_t n = count();
    if (n > kMaxCount) {
      return false;
    }
    blk_.setPosition(kHdrSize + n * kEntrySize);
    return true;
  }

  // Version 4: a fresh index of group g from all its GOP headers in block order.
  int update(uint32_t g, std::span<const GopHdr> gops) requires(Tr::kVersion == 4) {
    IdxHdr h = hdr();
    h.blkGrpNo = g;
    Tally tally{0, 0};
    for (const GopHdr& gop : gops) {
      if (indexGop(h, tally, gop, gop.blkNo) < 0) {
        return -1;
      }
      h.start = (h.start == 0 || int32_t(h.start) > int32_t(gop.start)) ? gop.start : h.start;
      h.end = (h.end == 0 || int32_t(h.end) < int32_t(gop.end)) ? gop.end : h.end;
    }
    return finish(h, tally);
  }

  // Version 3: adds one data block of group g to the index read from disk; filter -1 for all channels.
  int update(int filter, uint32_t g, const BasicDataBlk<Tr>& block) requires(Tr::kVersion == 3) {
    IdxHdr h = hdr();
    h.blkGrpNo = g;
    Tally tally{h.count, h.ch};
    const auto blkHdr = block.hdr();
    for (const GopHdr& gop : block.gopHdrList()) {
      if ((filter == -1 || filter == gop.ch) && indexGop(h, tally, gop, blkHdr.blkNo) < 0) {
        return -1;
      }
    }
    h.start = h.start == 0 ? blkHdr.start : h.start;
    h.end = blkHdr.end;
    return finish(h, tally);
  }

 private:
  struct Tally {
    uint32_t count;
    uint16_t bits;
  };

  static bool SameMinute(uint32_t a, uint32_t b) { return foundation::DateTime(int32_t(a), 0).SameMinute(foundation::DateTime(int32_t(b), 0), false); }
  static bool SameHour(uint32_t a, uint32_t b) { return foundation::DateTime(int32_t(a), 0).SameHour(foundation::DateTime(int32_t(b), 0), false); }

  int append(DBDataIdxBlkData& e) {
    if (blk_.write(&e, kEntrySize) < 0) {
      foundation::diag::Write("[CRITICAL]DBDataIdxBlk::update failed to update\n");
      return -1;
    }
    return 0;
  }

  // The entries of one GOP. A channel number beyond the 16 the header tracks is not indexed.
  int indexGop(IdxHdr& h, Tally& tally, const GopHdr& gop, uint32_t blkNo) {
    if (gop.ch >= 16 || SameMinute(h.oldTime[gop.ch], gop.start)) {
      return 0;
    }
    DBDataIdxBlkData e;
    e.ch = gop.ch;
    e.event = gop.event;
    e.time = gop.start;
    e.blkNo = blkNo;
    e.offset = gop.offset;
    if (append(e) < 0) {
      return -1;
    }
    const bool crosses = !SameMinute(gop.start, gop.end) && (!Tr::kEndEntryWithinHourOnly || SameHour(gop.start, gop.end));
    if (crosses) {
      ++tally.count;
      e.time = gop.end;
      if (append(e) < 0) {
        return -1;
      }
    }
    h.oldTime[gop.ch] = e.time;
    ++tally.count;
    tally.bits = uint16_t(tally.bits | (1u << gop.ch));
    h.event = uint16_t(h.event | gop.event);
    return 0;
  }

  int finish(IdxHdr& h, const Tally& tally) {
    h.used = 1;
    h.ch = tally.bits;
    h.count = tally.count;
    setHdr(h);
    return 0;
  }

  DBBlk blk_;
};

namespace v4 {
using DBDataIdxBlk = BasicDataIdxBlk<V4>;
}
namespace v3 {
using DBDataIdxBlk = BasicDataIdxBlk<V3>;
}

}  // namespace orvanto::recdb
