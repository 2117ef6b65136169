/*
 * Packs GOP images into the blocks of one group. Add turns the image into the version's layout,
 * Place picks the block and offset (opening a new block when the list or block is full), the image
 * is written at once, and Note widens the block's and the group's times, channels and events.
 * Block headers, GOP header lists and the index are written only by Finish, so it must follow the
 * last Add. ok_ latches the first failure: later writes are skipped, though placement and
 * bookkeeping continue. Torn GOPs are kept in torn_, outside every block list.
 */
#include "sample/BlockGroupWriter.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

#include "stream/GopConversion.h"

namespace orvanto::sample {
namespace {

// The stored image of a GOP in the version's layout, with its header.
template <class Tr>
std::pair<typename Tr::GopHdr, std::vector<uint8_t>> Stored(const GopImage& image) {
  if constexpr (Tr::kVersion == 4) {
    return {image.hdr, image.bytes};
  } else {
    GopImage3 v3 = ToVersion3Image(image);
    return {v3.hdr, std::move(v3.bytes)};
  }
}

}  // namespace

GopImage3 ToVersion3Image(const GopImage& image) {
  GopImage3 out;
  out.bytes = stream::version4ToVersion3Image(image.bytes);
  // The version 3 header is read from the front of the converted bytes.
  std::memcpy(&out.hdr, out.bytes.data(), sizeof out.hdr);
  return out;
}

template <class Tr>
BlockGroupWriter<Tr>::BlockGroupWriter(int fd, int64_t position, uint32_t blkGrpNo)
    : fd_(fd), position_(position), blocks_(1), index_(std::make_unique<recdb::BasicDataIdxBlk<Tr>>()) {
  // blocks_(1) makes block 0 exist from the start.
  group_.blkGrpNo = blkGrpNo;
  group_.used = 1;
}

// A short write counts as a full device; the first failure's reason is kept for the caller.
template <class Tr>
bool BlockGroupWriter<Tr>::WriteAt(int64_t pos, const void* data, size_t size) {
  const ssize_t written = ::pwrite(fd_, data, size, position_ + pos);
  if (written == ssize_t(size)) {
    return true;
  }
  // The first failure's errno is kept; a write shorter than asked is recorded as ENOSPC.
  writeError_ = writeError_ != 0 ? writeError_ : written < 0 ? errno : ENOSPC;
  return false;
}

template <class Tr>
void BlockGroupWriter<Tr>::Note(Block& block, const GopHdr& g) {
  auto& h = block.hdr;
  // A block's first GOP sets its start and later ones can only lower it; the group does the same
  // keyed on gopCount_. Channel bits use ch & 15.
  h.start = h.count == 0 || h.start > g.start ? g.start : h.start;
  h.end = h.end < g.end ? g.end : h.end;
  h.ch = uint16_t(h.ch | (1u << (g.ch & 15)));
  h.event = uint16_t(h.event | g.event);
  ++h.count;
  block.gops.push_back(g);
  group_.start = gopCount_ == 0 || group_.start > g.start ? g.start : group_.start;
  group_.end = group_.end < g.end ? g.end : group_.end;
  group_.ch = uint16_t(group_.ch | (1u << (g.ch & 15)));
  group_.event = uint16_t(group_.event | g.event);
  ++gopCount_;
}

template <class Tr>
bool BlockGroupWriter<Tr>::Place(GopHdr& hdr, size_t bytes) {
  // Images begin after the block header and room for all 64 GOP headers, however many the list
  // ends up holding.
  constexpr uint32_t kListEnd = sizeof(typename Tr::BlkHdr) + kListRoom * sizeof(GopHdr);
  Block* block = &blocks_.back();
  if (block->dataEnd == 0) {
    block->dataEnd = kListEnd;
  }
  // A new block opens when the list is full or the image would pass the block's end; once there
  // are kBlkCount blocks the group is full and nothing is placed.
  if (block->gops.size() == kListRoom || block->dataEnd + bytes > Tr::kBlkSize) {
    if (blocks_.size() == Tr::kBlkCount) {
      return false;
    }
    blocks_.emplace_back();
    block = &blocks_.back();
    block->dataEnd = kListEnd;
  }
  // The offset is relative to the block's first byte.
  hdr.offset = block->dataEnd;
  hdr.blkGrpNo = group_.blkGrpNo;
  hdr.blkNo = uint32_t(blocks_.size() - 1);
  return true;
}

template <class Tr>
bool BlockGroupWriter<Tr>::Add(const GopImage& image) {
  auto [hdr, bytes] = Stored<Tr>(image);
  // Checked before Place, so an oversized GOP takes no room.
  if (bytes.size() > Tr::kMaxGopSize) {
    oversized_ = true;
    return false;
  }
  if (!Place(hdr, bytes.size())) {
    return false;
  }
  Block& block = blocks_.back();
  // The header now carrying its place is copied back over the image's first bytes before writing.
  std::memcpy(bytes.data(), &hdr, sizeof hdr);
  ok_ = ok_ && WriteAt(int64_t(hdr.blkNo) * Tr::kBlkSize + block.dataEnd, bytes.data(), bytes.size());
  block.dataEnd += uint32_t(bytes.size());
  Note(block, hdr);
  return ok_;
}

template <class Tr>
bool BlockGroupWriter<Tr>::AddTorn(const GopImage& image) {
  auto [hdr, bytes] = Stored<Tr>(image);
  if (bytes.size() > Tr::kMaxGopSize || !Place(hdr, bytes.size())) {
    return false;
  }
  std::memcpy(bytes.data(), &hdr, sizeof hdr);
  // dataEnd is not advanced and Note is not called, so the next Add takes this same offset and
  // overwrites the half image.
  ok_ = ok_ && WriteAt(int64_t(hdr.blkNo) * Tr::kBlkSize + hdr.offset, bytes.data(), bytes.size() / 2);
  torn_.push_back({group_.blkGrpNo, hdr.blkNo, hdr.offset, uint32_t(bytes.size()), hdr.ch, hdr.start, hdr.end,
                   PlacedGop::State::kTorn});
  return ok_;
}

template <class Tr>
std::vector<PlacedGop> BlockGroupWriter<Tr>::Placed() const {
  std::vector<PlacedGop> placed;
  for (const Block& block : blocks_) {
    for (const GopHdr& g : block.gops) {
      // Size 0 marks a header without an image.
      if (g.size == 0) {
        continue;  // a header without an image
      }
      placed.push_back({group_.blkGrpNo, g.blkNo, g.offset, g.size, g.ch, g.start, g.end, PlacedGop::State::kListed});
    }
  }
  placed.insert(placed.end(), torn_.begin(), torn_.end());
  return placed;
}

template <class Tr>
uint32_t BlockGroupWriter<Tr>::WrittenEnd(uint32_t b) const {
  uint32_t end = b < blocks_.size() ? blocks_[b].dataEnd : 0;
  for (const PlacedGop& t : torn_) {
    // A torn GOP reaches half its size: 1000 bytes at offset 5000 end at 5500.
    end = t.block == b ? std::max(end, t.offset + t.size / 2) : end;
  }
  return end;
}

template <class Tr>
void BlockGroupWriter<Tr>::AddHeaderOnly(const GopHdr& hdr) {
  // Header-only GOPs enter block 0's list and the group's range but move no dataEnd.
  Note(blocks_.front(), hdr);
}

template <class Tr>
bool BlockGroupWriter<Tr>::Finish() {
  // Every block header gets a copy of this final group header, which is why they are written only
  // here.
  group_.count = uint32_t(blocks_.size());
  for (uint32_t b = 0; b < blocks_.size(); ++b) {
    auto& h = blocks_[b].hdr;
    h.setUsed(1);
    if constexpr (Tr::kVersion == 3) {
      h.blkGrpNo = group_.blkGrpNo;
      h.blkNo = b;
    }
    h.grp = group_;
    const auto& gops = blocks_[b].gops;
    // Written from a byte copy: with ThreadSanitizer GCC takes &h for its first one-byte field and
    // warns of an overread.
    std::array<uint8_t, sizeof h> header;
    std::memcpy(header.data(), &h, sizeof h);
    // Each block starts with its header and the GOP header list follows directly after it.
    ok_ = ok_ && WriteAt(int64_t(b) * Tr::kBlkSize, header.data(), header.size()) &&
          WriteAt(int64_t(b) * Tr::kBlkSize + int64_t(sizeof h), gops.data(), gops.size() * sizeof(GopHdr));
  }
  index_->reset();
  if constexpr (Tr::kVersion == 4) {
    std::vector<GopHdr> all;
    for (const Block& block : blocks_) {
      all.insert(all.end(), block.gops.begin(), block.gops.end());
    }
    // Version 4 builds the index from all of the group's GOP headers in one call.
    ok_ = ok_ && index_->update(group_.blkGrpNo, all) == 0;
  } else {
    // The recorder adds each block to the index as it closes it.
    auto scratch = std::make_unique<recdb::BasicDataBlk<Tr>>();
    // Each block's header and list are copied into a scratch block image for the version 3 index
    // update.
    for (const Block& block : blocks_) {
      std::memcpy(scratch->data(), &block.hdr, sizeof block.hdr);
      std::memcpy(scratch->data() + sizeof block.hdr, block.gops.data(), block.gops.size() * sizeof(GopHdr));
      ok_ = ok_ && index_->update(-1, group_.blkGrpNo, *scratch) == 0;
    }
  }
  return ok_;
}

template class BlockGroupWriter<recdb::V4>;
template class BlockGroupWriter<recdb::V3>;

}  // namespace orvanto::sample
