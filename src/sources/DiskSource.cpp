#include "sources/DiskSource.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "recdb/VersionProbe.h"
#include "sources/BlockReading.h"
#include "sources/SourceProblem.h"
#include "stream/ChannelCount.h"

namespace orvanto::sources {

namespace {

template <class Tr>
int BlockNumberOfLast(const typename Tr::BlkGrpHdr& g) {
  return static_cast<int>(g.count) - 1;  // -1 for a group without blocks: no such block is ever read
}

}  // namespace

DiskSource::DiskSource(std::string path, int32_t blkGrpNo, int32_t blkNo, int presetChannels)
    : path_(std::move(path)),
      chosen_{static_cast<uint32_t>(blkGrpNo), static_cast<uint32_t>(blkNo)},
      held_(std::in_place_type<Held<recdb::V3>>, path_),
      channels_(presetChannels) {}

std::string DiskSource::Name() const { return std::filesystem::path(path_).filename().string(); }

bool DiskSource::IsOpen() const {
  return std::visit([](const auto& held) { return held.disk.isOpen(); }, held_);
}

UserMessage DiskSource::OpenFailedMessage() const {
  char text[600];
  std::snprintf(text, sizeof text, "CDBSearchCtrl::DBDiskOpen() Failed to open '%s'\n", path_.c_str());
  return {0, text, {}};
}

std::optional<UserMessage> DiskSource::ReadFailureMessage() const { return UserMessage{0, "Failed to read", path_}; }

// The earliest start of the used blocks of a group (nothing when none can be read).
template <class Tr>
std::optional<uint32_t> FirstStartIn(recdb::BasicDisk<Tr>& disk, const typename Tr::BlkGrpHdr& group) {
  std::optional<uint32_t> first;
  for (int b = 0; b <= BlockNumberOfLast<Tr>(group) && b < static_cast<int>(Tr::kBlkCount); ++b) {
    typename Tr::BlkHdr hdr;
    if (disk.readDataBlkHdr(group.blkGrpNo, static_cast<uint32_t>(b), hdr) == 0 && UsedMarkOf(hdr) == 1) {
      first = std::min(first.value_or(hdr.start), hdr.start);
    }
  }
  return first;
}

// The range, the channel count and the positions of one database version. In both versions the range is
// the whole disk, from its oldest group's first recorded frame to its newest group's last; playing starts
// at the chosen block.
template <class Tr>
std::optional<OpenedRecording> DiskSource::OpenVersion(recdb::BasicDisk<Tr>& disk, OpenFailure& failure) {
  const auto fail = [&] {
    disk.close();
    failure.notices.push_back(OpenFailedMessage());
    return std::nullopt;
  };
  const uint32_t groupCount = disk.masterIdx().totalBlkGrpCount;
  if (chosen_.group >= groupCount || chosen_.block >= Tr::kBlkCount) {
    disk.close();
    failure.detail = problem::NotOnDisk(path_, chosen_.group, chosen_.block, groupCount, Tr::kBlkCount);
    return std::nullopt;
  }
  std::vector<typename Tr::BlkGrpHdr> groups;
  if (disk.readBlkGrpHdrList(groups) < 0 || groups.empty()) {
    return fail();
  }
  const auto& oldest = groups.front();
  const auto& newest = groups.back();
  const bool v4 = Tr::kVersion == 4;
  typename Tr::BlkHdr chosen;
  if (disk.readDataBlkHdr(chosen_.group, chosen_.block, chosen) < 0) {
    return fail();
  }
  // Version 4 ends with the last written block of its newest group.
  typename Tr::BlkHdr last;
  if (v4 && disk.readDataBlkHdr(newest.blkGrpNo, static_cast<uint32_t>(BlockNumberOfLast<Tr>(newest)), last) < 0) {
    return fail();
  }
  channels_ = stream::ChannelCountOfGroups(groups, channels_);
  groupCount_ = groupCount;
  start_ = {oldest.blkGrpNo, 0};
  end_ = {newest.blkGrpNo, static_cast<uint32_t>(BlockNumberOfLast<Tr>(newest))};
  cursor_ = chosen_;
  exhausted_ = false;
  OpenedRecording opened;
  opened.channelCount = channels_;
  // A chosen block that holds recordings is always in the range, even where the oldest group's blocks
  // cannot be read.
  uint32_t start = FirstStartIn(disk, oldest).value_or(oldest.start);
  if (UsedMarkOf(chosen) == 1) {
    start = std::min(start, chosen.start);
  }
  opened.first = foundation::DateTime(static_cast<int32_t>(start), 0);
  opened.last = foundation::DateTime(static_cast<int32_t>(v4 ? last.end : newest.end), 0);
  opened.lastPresented = foundation::DateTime(static_cast<int32_t>(chosen.start), 0);
  return opened;
}

// The master index tells the version; the disk is then opened as that version alone.
std::optional<OpenedRecording> DiskSource::Open(OpenFailure& failure) {
  const recdb::DiskProbe probe = recdb::ProbeDisk(path_);
  HoldVersion(held_, probe.version, path_);
  if (!probe.found) {
    failure.detail = path_ + ": no recorder database can be read there";
    return std::nullopt;
  }
  return std::visit(
      [&]<class Tr>(Held<Tr>& held) -> std::optional<OpenedRecording> {
        if (held.disk.open() == -1) {
          failure.detail = path_ + (Tr::kVersion == 4 ? ": the version 4 database cannot be read"
                                                      : ": no recorder database can be read there");
          return std::nullopt;
        }
        return OpenVersion(held.disk, failure);
      },
      held_);
}

// ---- reading ----

// One whole data block under the cursor: its GOPs from t on (forward) or up to t (backward). 1 when it
// holds nothing to read, -1 when it cannot be read.
template <class Tr>
int DiskSource::ReadBlock(Held<Tr>& held, const foundation::DateTime& t, bool backward, GopSink& sink) {
  if (backward && t.Seconds() == 0) {
    return 1;
  }
  if (!held.block) {
    held.block = std::make_unique<recdb::BasicDataBlk<Tr>>();
  }
  if (held.disk.readDataBlk(cursor_.group, cursor_.block, *held.block) < 0) {
    return -1;
  }
  // The ring passes blocks past a group's last: a blank one there is no damage.
  return QueueBlockGops(*held.block, t, backward, sink, DiskBlockOrigin(held.disk, cursor_.group, cursor_.block),
                        std::nullopt);
}

// One block on along the ring of groups; reading stops once the end (or, backward, the start) was read.
void DiskSource::Advance(bool backward, uint32_t blocksPerGroup) {
  if (!backward) {
    if (cursor_ == end_) {
      exhausted_ = true;
    } else if (cursor_.block + 1 >= blocksPerGroup) {
      cursor_ = {NextGroup(cursor_.group), 0};
    } else {
      ++cursor_.block;
    }
    return;
  }
  if (cursor_ == BlockPosition{start_.group, 0}) {
    exhausted_ = true;
  } else if (cursor_.block == 0) {
    cursor_ = {cursor_.group == 0 ? groupCount_ - 1 : cursor_.group - 1, blocksPerGroup - 1};
  } else {
    --cursor_.block;
  }
}

ReadResult DiskSource::Read(const ReadRequest& request, GopSink& sink) {
  if (exhausted_ || EndOfData()) {
    return ReadResult::kNothingLeft;
  }
  return std::visit(
      [&]<class Tr>(Held<Tr>& held) {
        if (ReadBlock(held, request.position, request.backward, sink) == -1) {
          return ReadResult::kFailed;
        }
        Advance(request.backward, Tr::kBlkCount);
        return ReadResult::kRead;
      },
      held_);
}

// ---- seeking ----

// The ring of groups from the start position's to the end position's; in the first group whose end
// reaches t, the first block whose end does. A time of 0 means the end of the first group walked.
template <class Tr>
SeekTarget DiskSource::LocateIn(recdb::BasicDisk<Tr>& disk, foundation::DateTime t) {
  uint32_t g = start_.group;
  for (uint32_t walked = 0; walked < groupCount_; ++walked, g = NextGroup(g)) {
    typename Tr::BlkGrpHdr group;
    if (disk.readBlkGrpHdr(g, group) < 0) {
      break;
    }
    if (t.Seconds() == 0) {
      t = foundation::DateTime(static_cast<int32_t>(group.end), 0);
    }
    if (group.used == 1 && static_cast<int64_t>(group.end) >= t.Seconds()) {
      for (uint32_t b = 0; b < Tr::kBlkCount; ++b) {
        typename Tr::BlkHdr hdr;
        if (disk.readDataBlkHdr(g, b, hdr) < 0 || UsedMarkOf(hdr) != 1) {
          break;
        }
        if (static_cast<int64_t>(hdr.end) >= t.Seconds()) {
          cursor_ = {g, b};
          exhausted_ = false;
          // Playing on from here (a reposition right after the seek) starts at t too.
          return {true, t, t, false, true};
        }
      }
      break;
    }
    if (g == end_.group) {
      break;
    }
  }
  cursor_ = start_;
  return {};
}

SeekTarget DiskSource::Locate(const foundation::DateTime& t, bool /*backward*/) {
  return std::visit([&](auto& held) { return LocateIn(held.disk, t); }, held_);
}

}  // namespace orvanto::sources
