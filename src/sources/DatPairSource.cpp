#include "sources/DatPairSource.h"

#include <algorithm>
#include <filesystem>
#include <utility>

#include "recdb/VersionProbe.h"
#include "sources/BlockReading.h"
#include "sources/SeekTrace.h"
#include "sources/SourceProblem.h"
#include "stream/ChannelCount.h"

namespace orvanto::sources {

bool DatPairSource::IsOpen() const {
  return std::visit([](const auto& pair) { return pair.file.isOpen(); }, pair_);
}

std::string DatPairSource::Name() const { return std::filesystem::path(dataPath_).filename().string(); }

// The first block's header tells the version; the pair is then opened as that version alone.
bool DatPairSource::OpenEitherVersion() {
  const int version = recdb::ProbeDatVersion(dataPath_, indexPath_);
  HoldVersion(pair_, version);
  return version != 0 &&
         std::visit([&](auto& pair) { return pair.file.open(dataPath_, indexPath_, true) == 0; }, pair_);
}

// The group, from block 0's header and the group header copy it carries. The channel mask joins both: a
// channel that starts after block 0 is in the group's bits only. A group without blocks plays as
// nothing at all: it is reported as damage.
template <class Tr>
std::optional<OpenedRecording> DatPairSource::ReadGroup(Pair<Tr>& pair, std::string& damage) {
  typename Tr::BlkHdr hdr;
  if (pair.file.readDataBlkHdr(0, hdr) != 0) {
    damage = "its first block cannot be read";
    return std::nullopt;
  }
  if (hdr.grp.count == 0) {
    damage = "its block group holds no blocks";
    return std::nullopt;
  }
  channelMask_ = static_cast<uint16_t>(hdr.ch | hdr.grp.ch);
  // A count from the file never reaches past the group's blocks.
  blockCount_ = static_cast<int>(std::min(hdr.grp.count, Tr::kBlkCount));
  currentBlock_ = 0;
  OpenedRecording opened;
  opened.channelCount = stream::ChannelCountOf(channelMask_);
  opened.first = foundation::DateTime(static_cast<int32_t>(hdr.grp.start), 0);
  opened.last = foundation::DateTime(static_cast<int32_t>(hdr.grp.end), 0);
  groupSpan_ = {hdr.grp.start, hdr.grp.end};
  return opened;
}

std::optional<std::string> DatPairSource::CheckFiles() const {
  if (const std::string reason = problem::UnreadableReason(dataPath_); !reason.empty()) {
    return problem::CannotRead(dataPath_, reason);
  }
  std::error_code error;
  if (!std::filesystem::exists(indexPath_, error)) {
    return problem::IndexMissing(dataPath_, indexPath_);
  }
  if (const std::string reason = problem::UnreadableReason(indexPath_); !reason.empty()) {
    return problem::CannotRead(indexPath_, reason);
  }
  return std::nullopt;
}

std::optional<OpenedRecording> DatPairSource::Open(OpenFailure& failure) {
  pair_.emplace<Pair<recdb::V4>>();  // closes what was open
  endsEarly_.reset();
  if (const std::optional<std::string> detail = CheckFiles()) {
    failure.detail = *detail;
    return std::nullopt;
  }
  if (!OpenEitherVersion()) {
    pair_.emplace<Pair<recdb::V4>>();
    failure.detail = problem::NotARecording(dataPath_);
    return std::nullopt;
  }
  std::string damage;
  std::optional<OpenedRecording> opened = std::visit([&](auto& pair) { return ReadGroup(pair, damage); }, pair_);
  if (!opened) {
    std::visit([](auto& pair) { pair.file.close(); }, pair_);
    failure.detail = problem::HeaderDamaged(dataPath_, damage);
  }
  return opened;
}

// One whole data block: its GOPs from t on (forward) or up to t (backward). 1 when it holds nothing to
// read, -1 when it cannot be read.
template <class Tr>
int DatPairSource::ReadBlock(Pair<Tr>& pair, const foundation::DateTime& t, bool backward, GopSink& sink) {
  if (backward && t.Seconds() == 0) {
    return 1;
  }
  if (!pair.block) {
    pair.block = std::make_unique<recdb::BasicDataBlk<Tr>>();
  }
  if (pair.file.readDataBlk(currentBlock_, *pair.block) != 0) {
    return -1;
  }
  return QueueBlockGops(*pair.block, t, backward, sink, BlockOrigin<Tr>(currentBlock_), groupSpan_);
}

template <class Tr>
GopOrigin DatPairSource::BlockOrigin(int block) {
  return {int64_t{block} * Tr::kBlkSize, -1, block};
}

ReadResult DatPairSource::Read(const ReadRequest& request, GopSink& sink) {
  if (currentBlock_ >= blockCount_ || currentBlock_ < 0) {
    return ReadResult::kNothingLeft;
  }
  const int result =
      std::visit([&](auto& pair) { return ReadBlock(pair, request.position, request.backward, sink); }, pair_);
  failedBlock_ = result == -1 ? currentBlock_ : -1;
  if (result == -1 && !request.backward) {
    const std::string where = "block " + std::to_string(currentBlock_ + 1) + " of " + std::to_string(blockCount_);
    endsEarly_ = UserMessage{0, "Failed to read", problem::EndsEarly(dataPath_, where)};
    // Nothing further lies this way: the next read finds nothing left.
    currentBlock_ = blockCount_;
    return ReadResult::kEndsEarly;
  }
  // Backward, a block past the end of the data file is passed over.
  currentBlock_ += request.backward ? -1 : 1;
  return ReadResult::kRead;
}

// Blocks past the failed one may still be readable, though the read that failed took them for lost.
std::optional<GopOrigin> DatPairSource::SkipUnreadable(bool backward) {
  if (failedBlock_ < 0) {
    return std::nullopt;
  }
  const int block = std::exchange(failedBlock_, -1);
  currentBlock_ = block + (backward ? -1 : 1);
  return std::visit([&]<class Tr>(const Pair<Tr>&) { return BlockOrigin<Tr>(block); }, pair_);
}

// The first block with GOPs whose end second is t's second or later; a block whose header cannot be read
// may hold t too: reading it then says what is wrong.
template <class Tr>
bool DatPairSource::FindBlock(Pair<Tr>& pair, const foundation::DateTime& t) {
  for (currentBlock_ = 0; currentBlock_ < blockCount_; ++currentBlock_) {
    typename Tr::BlkHdr hdr;
    if (pair.file.readDataBlkHdr(currentBlock_, hdr) != 0) {
      return true;
    }
    if (hdr.count != 0 && t.Seconds() <= static_cast<int32_t>(hdr.end)) {
      return true;
    }
  }
  return false;
}

SeekTarget DatPairSource::Locate(const foundation::DateTime& t, bool /*backward*/) {
  const bool found = std::visit([&](auto& pair) { return FindBlock(pair, t); }, pair_);
  if (!found) {
    currentBlock_ = 0;
    return {};
  }
  TraceSeek(t);
  return {true, t, std::nullopt, false};
}

// The latest GOP start of the last block that holds GOPs and can be read.
template <class Tr>
std::optional<foundation::DateTime> DatPairSource::LastStartIn(Pair<Tr>& pair) {
  for (int b = blockCount_ - 1; b >= 0; --b) {
    typename Tr::BlkHdr hdr;
    if (pair.file.readDataBlkHdr(b, hdr) != 0 || hdr.count == 0) {
      continue;
    }
    if (!pair.block) {
      pair.block = std::make_unique<recdb::BasicDataBlk<Tr>>();
    }
    if (pair.file.readDataBlk(b, *pair.block) != 0) {
      continue;
    }
    std::optional<uint32_t> last;
    for (const auto& gop : pair.block->gopHdrList()) last = std::max(last.value_or(gop.start), gop.start);
    if (last) {
      return foundation::DateTime(static_cast<int32_t>(*last), 0);
    }
  }
  return std::nullopt;
}

std::optional<foundation::DateTime> DatPairSource::LastGopStart() {
  return std::visit([&](auto& pair) { return LastStartIn(pair); }, pair_);
}

}  // namespace orvanto::sources
