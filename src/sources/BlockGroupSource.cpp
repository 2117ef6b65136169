/*
 * Reads a given list of block groups from a recorder disk, one whole data block per Read, moving a
 * (group, block) cursor with Step in either direction. The constructor ORs every group's channels
 * into the channel mask. Open opens the disk and puts the cursor on the first valid place. Read
 * moves the cursor before reading, so a block that cannot be read is kept in failed_ for
 * SkipUnreadable to report. Locate scans block headers forward from the start to set the cursor.
 */
#include "sources/BlockGroupSource.h"

#include <algorithm>

#include "sources/BlockReading.h"
#include "sources/SeekTrace.h"
#include "stream/ChannelCount.h"

namespace orvanto::sources {

template <class Tr>
BlockGroupSource<Tr>::BlockGroupSource(std::string diskPath, std::vector<BlkGrpHdr> groups)
    : disk_(std::move(diskPath), 0), groups_(std::move(groups)) {
  for (const BlkGrpHdr& g : groups_) {
    channelMask_ |= static_cast<uint16_t>(g.ch);
  }
}

template <class Tr>
GopImageKind BlockGroupSource<Tr>::Kind() const {
  return ImageKindOf<Tr>();
}

template <class Tr>
uint32_t BlockGroupSource<Tr>::BlockCount(size_t i) const {
  // Caps the group's stated count at Tr::kBlkCount. For example, a count of 300 against a grid of
  // 256 gives 256, so a damaged header cannot index past the grid.
  return std::min(groups_[i].count, Tr::kBlkCount);
}

template <class Tr>
typename BlockGroupSource<Tr>::Place BlockGroupSource<Tr>::Step(Place p, bool backward) const {
  if (!backward) {
    ++p.block;
    // Passes over groups whose count is zero. Past the last group, p.group equals groups_.size(),
    // which Valid rejects.
    while (p.group < groups_.size() && p.block >= BlockCount(p.group)) {
      ++p.group;
      p.block = 0;
    }
    return p;
  }
  while (p.block == 0) {
    if (p.group == 0) {
      // Before the first block: the same invalid place that forward stepping ends at.
      return {groups_.size(), 0};
    }
    --p.group;
    // One past the group's last block, decremented below; a zero count keeps the loop going to the
    // group before.
    p.block = BlockCount(p.group);
  }
  --p.block;
  return p;
}

template <class Tr>
GopOrigin BlockGroupSource<Tr>::OriginOf(const Place& p) const {
  return DiskBlockOrigin(disk_, groups_[p.group].blkGrpNo, p.block);
}

template <class Tr>
std::optional<OpenedRecording> BlockGroupSource<Tr>::Open(OpenFailure& /*failure*/) {
  disk_.close();
  if (groups_.empty() || disk_.open() != 0) {
    return std::nullopt;
  }
  cursor_ = {};
  // Group 0 may have no blocks to read, so the cursor steps on to the first valid place.
  if (!Valid(cursor_)) {
    cursor_ = Step(cursor_, false);
  }
  failed_.reset();
  OpenedRecording opened;
  opened.channelCount = stream::ChannelCountOf(channelMask_);
  opened.first = foundation::DateTime(static_cast<int32_t>(groups_.front().start), 0);
  uint32_t last = 0;
  for (const BlkGrpHdr& g : groups_) {
    last = std::max(last, g.end);
  }
  opened.last = foundation::DateTime(static_cast<int32_t>(last), 0);
  return opened;
}

template <class Tr>
ReadResult BlockGroupSource<Tr>::Read(const ReadRequest& request, GopSink& sink) {
  if (!Valid(cursor_)) {
    return ReadResult::kNothingLeft;
  }
  if (!block_) {
    block_ = std::make_unique<recdb::BasicDataBlk<Tr>>();
  }
  const Place at = cursor_;
  // Moved before the read, so a failed block does not stall the cursor on itself.
  cursor_ = Step(cursor_, request.backward);
  if (disk_.readDataBlk(groups_[at.group].blkGrpNo, at.block, *block_) != 0) {
    failed_ = at;
    return ReadResult::kFailed;
  }
  failed_.reset();
  const BlkGrpHdr& group = groups_[at.group];
  QueueBlockGops(*block_, request.position, request.backward, sink, OriginOf(at), std::pair(group.start, group.end));
  return ReadResult::kRead;
}

// A read always moves on a block, so the failed one is behind the cursor already.
template <class Tr>
std::optional<GopOrigin> BlockGroupSource<Tr>::SkipUnreadable(bool /*backward*/) {
  if (!failed_) {
    return std::nullopt;
  }
  const GopOrigin origin = OriginOf(*failed_);
  failed_.reset();
  return origin;
}

// The first block with GOPs whose end second is t's second or later. A block whose header cannot be read,
// or that its group counts in use but is blank, may hold t too: reading it then says what is wrong.
template <class Tr>
SeekTarget BlockGroupSource<Tr>::Locate(const foundation::DateTime& t, bool /*backward*/) {
  // Starts at the first valid place, as Open does, and always searches forward, whatever the
  // direction.
  for (Place p = Valid({}) ? Place{} : Step({}, false); Valid(p); p = Step(p, false)) {
    typename Tr::BlkHdr hdr;
    const bool readable = disk_.readDataBlkHdr(groups_[p.group].blkGrpNo, p.block, hdr) == 0;
    if (!readable || UsedMarkOf(hdr) != 1 || (hdr.count != 0 && t.Seconds() <= static_cast<int32_t>(hdr.end))) {
      cursor_ = p;
      failed_.reset();
      TraceSeek(t);
      return {true, t, std::nullopt, false};
    }
  }
  return {};
}

// Explicit instantiations for both disk versions, matching the extern declarations in the header.
template class BlockGroupSource<recdb::V4>;
template class BlockGroupSource<recdb::V3>;

}  // namespace orvanto::sources
