/*
 * Open checks the drive and probes its master index for the version and base, then opens it.
 * Prepare, for that version's layout, measures the data area against the disk and fills reach_
 * from the block-group header table. Scan then reads each selected group in kReadSize reads and
 * hands each block to ScanBlock. ScanBlock marks each GOP the recogniser accepts as indexed when
 * reach_ and the block's GOP header list name it. A failed read is retried block by block, and a
 * short read records where the disk ends and stops the scan.
 */
#include "recovery/DiskScanner.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "foundation/RegularFile.h"
#include "recdb/DBDataBlk.h"
#include "recdb/DBDisk.h"
#include "recdb/DiskIO.h"
#include "recdb/VersionProbe.h"

namespace orvanto::recovery {
namespace {

// Reads of this size are sequential and large enough for any disk's read-ahead; a whole number of data
// blocks of either version.
constexpr size_t kReadSize = size_t{4} << 20;
// So that no read splits a data block of either version.
static_assert(kReadSize % recdb::V4::kBlkSize == 0 && kReadSize % recdb::V3::kBlkSize == 0);

// The block-group header table is read in runs of this size.
constexpr size_t kTableRun = size_t{512} << 10;

}  // namespace

bool GroupSelection::Contains(uint32_t g) const {
  // An empty selection holds every group; both ends count, so the range 3..5 holds 3, 4 and 5.
  return ranges.empty() || std::any_of(ranges.begin(), ranges.end(), [g](const auto& r) { return g >= r.first && g <= r.second; });
}

bool GroupSelection::ContainsAnyFrom(uint32_t g) const {
  // True when some range ends at or after g, that is, when the selection holds g or a later group.
  return ranges.empty() || std::any_of(ranges.begin(), ranges.end(), [g](const auto& r) { return r.second >= g; });
}

DiskScanner::DiskScanner() = default;

DiskScanner::~DiskScanner() {
  // fd_ stays -1 when Open returned before opening the drive.
  if (fd_ >= 0) {
    ::close(fd_);
  }
}

bool DiskScanner::Open(const std::string& path, std::string& error) {
  path_ = path;
  if (const std::string problem = recdb::DriveProblem(path); !problem.empty()) {
    error = "'" + path + "' " + problem;
    return false;
  }
  const recdb::DiskProbe probe = recdb::ProbeDisk(path);
  master_ = probe.master;
  base_ = probe.base;
  if (!probe.found) {
    error = "'" + path + "' holds no master index with the recorder's signature (--verbose shows the reader's "
            "lines): without it the data blocks cannot be found";
    return false;
  }
  version_ = probe.version;
  if (version_ != 3 && version_ != 4) {
    error = "'" + path + "' holds a database of version " + std::to_string(version_) + ", neither 3 nor 4";
    return false;
  }
  fd_ = recdb::OpenDrive(path, false);
  if (fd_ < 0) {
    error = "'" + path + "' cannot be opened: " + foundation::SystemError(errno);
    return false;
  }
  ::posix_fadvise(fd_, 0, 0, POSIX_FADV_SEQUENTIAL);
  return version_ == 4 ? Prepare<recdb::V4>(error) : Prepare<recdb::V3>(error);
}

// Where the data area lies, how much of it the disk holds, and how far the group headers reach.
template <class Tr>
bool DiskScanner::Prepare(std::string& error) {
  recdb::BasicMasterIdx<Tr> grid;
  // Copies the master index into the version's index type, whose methods give the data area's
  // position and each group header's position.
  static_cast<recdb::MasterIdxRecord&>(grid) = master_;
  const uint32_t total = master_.totalBlkGrpCount;
  dataArea_ = grid.dataAreaPos();
  diskBytes_ = recdb::DeviceSize(fd_);
  const int64_t dataStart = base_ + dataArea_;
  // When DeviceSize gives a negative value, the disk's end is taken from the database size in the
  // index.
  const int64_t end = diskBytes_ < 0 ? base_ + grid.databaseSize() : diskBytes_;
  if (total == 0) {
    error = "'" + path_ + "': its master index counts no block groups";
    return false;
  }
  if (end <= dataStart) {
    error = "'" + path_ + "' ends at byte " + std::to_string(end) + ", before its first data block (byte " +
            std::to_string(dataStart) + ", behind the index blocks of the " + std::to_string(total) +
            " groups its master index counts)";
    return false;
  }
  // Counts groups whose start lies before the end, rounding up: 2.5 groups' worth of bytes after
  // dataStart gives 3, the last one partial; the count is then capped at what the index counts.
  const int64_t onDisk = (end - dataStart + int64_t(recdb::kBlkGrpSize) - 1) / int64_t(recdb::kBlkGrpSize);
  groupsOnDisk_ = uint32_t(std::min<int64_t>(onDisk, total));
  // A zero in reach_ means the headers count none of the group's blocks; groups past the disk get
  // no entry.
  reach_.assign(groupsOnDisk_, 0);

  using Hdr = typename Tr::BlkGrpHdr;
  std::vector<Hdr> run(kTableRun / sizeof(Hdr));
  for (uint32_t first = 0; first < total; first += uint32_t(run.size())) {
    // The last run asks only for the headers left, so total - first may be less than a full run.
    const size_t want = std::min<size_t>(run.size(), total - first) * sizeof(Hdr);
    const int64_t got = recdb::ReadAt(fd_, base_ + grid.blkGrpHdrPos(first), run.data(), want);
    // What cannot be read reaches nothing: its groups' GOPs count as recovered.
    for (size_t j = 0; got > 0 && j < size_t(got) / sizeof(Hdr); ++j) {
      const Hdr& h = run[j];
      if (h.used == 1 && h.blkGrpNo < groupsOnDisk_) {
        // Only used headers of groups on the disk count. A count above kBlkCount is clamped, and
        // where two headers name one group the larger count wins.
        reach_[h.blkGrpNo] = uint8_t(std::max<uint32_t>(reach_[h.blkGrpNo], std::min(h.count, Tr::kBlkCount)));
      }
    }
    // A short or failed read ends the table; groups whose headers were not read keep reach 0.
    if (got < int64_t(want)) {
      break;
    }
  }
  buffer_ = std::make_unique<uint8_t[]>(kReadSize);
  return true;
}

uint64_t DiskScanner::BytesToScan(const GroupSelection& groups) const {
  uint64_t bytes = 0;
  for (uint32_t g = 0; g < groupsOnDisk_; ++g) {
    if (groups.Contains(g)) {
      const int64_t start = base_ + dataArea_ + int64_t(g) * int64_t(recdb::kBlkGrpSize);
      // With no device size every group counts whole; otherwise the group the disk ends in counts
      // only up to the end, and a group starting past it counts 0 through the clamp.
      const int64_t left = diskBytes_ < 0 ? int64_t(recdb::kBlkGrpSize) : diskBytes_ - start;
      bytes += uint64_t(std::clamp<int64_t>(left, 0, int64_t(recdb::kBlkGrpSize)));
    }
  }
  return bytes;
}

ScanSummary DiskScanner::Scan(const GroupSelection& groups, Handler& handler) {
  return version_ == 4 ? ScanAs<recdb::V4>(groups, handler) : ScanAs<recdb::V3>(groups, handler);
}

template <class Tr>
ScanSummary DiskScanner::ScanAs(const GroupSelection& groups, Handler& handler) {
  constexpr uint32_t kBlocksPerRead = uint32_t(kReadSize / Tr::kBlkSize);
  ScanSummary summary;
  // At least 1, so an empty selection never divides progress by zero.
  const double total = double(std::max<uint64_t>(1, BytesToScan(groups)));
  // Scans the blocks of one read; false where the disk ended inside them.
  const auto scanRead = [&](uint32_t g, uint32_t b, int64_t pos, uint8_t* bytes, size_t want, int64_t got) {
    // The last piece of a short read may be less than a block; ScanBlock still gets it, and a GOP
    // running past it is marked cut off.
    for (size_t at = 0; at < size_t(got); at += Tr::kBlkSize) {
      const size_t length = std::min<size_t>(Tr::kBlkSize, size_t(got) - at);
      ScanBlock<Tr>(g, b + uint32_t(at / Tr::kBlkSize), {bytes + at, length}, pos + int64_t(at), handler);
    }
    summary.bytesRead += uint64_t(got);
    // A short read means the disk ends here. The summary records the end's offset, its group and
    // the first block not fully read, and the scan stops.
    if (got < int64_t(want)) {
      summary.endsAt = pos + got;
      summary.endsInGroup = g;
      summary.endsInBlock = b + uint32_t(got / Tr::kBlkSize);
      return false;
    }
    return true;
  };
  for (uint32_t g = 0; g < groupsOnDisk_; ++g) {
    if (!groups.Contains(g)) {
      continue;
    }
    ++summary.groupsScanned;
    for (uint32_t b = 0; b < Tr::kBlkCount; b += kBlocksPerRead) {
      // Stops are asked before each read, so the summary covers only whole reads done.
      if (handler.StopRequested()) {
        summary.stopped = true;
        return summary;
      }
      const int64_t pos = base_ + dataArea_ + int64_t(g) * int64_t(recdb::kBlkGrpSize) + int64_t(b) * Tr::kBlkSize;
      // The last read of a group takes only the blocks left in it.
      const size_t want = size_t(std::min(kBlocksPerRead, Tr::kBlkCount - b)) * Tr::kBlkSize;
      const int64_t got = recdb::ReadAt(fd_, pos, buffer_.get(), want);
      // A negative got means the read failed and the loop below retries it block by block.
      if (got >= 0 && !scanRead(g, b, pos, buffer_.get(), want, got)) {
        return summary;
      }
      // A read that failed is tried again block by block, so that only the blocks that cannot be read
      // are lost.
      for (uint32_t i = 0; got < 0 && i < want / Tr::kBlkSize; ++i) {
        const int64_t at = pos + int64_t(i) * Tr::kBlkSize;
        const int64_t one = recdb::ReadAt(fd_, at, buffer_.get(), Tr::kBlkSize);
        if (one < 0) {
          // errno is taken straight after the failing read, before anything else can change it.
          summary.unreadable.push_back({g, b + i, foundation::SystemError(errno)});
        } else if (!scanRead(g, b + i, at, buffer_.get(), Tr::kBlkSize, one)) {
          return summary;
        }
      }
      // Progress is bytes read over the bytes the selection covers, so unreadable blocks keep it
      // below 1.
      handler.Progress(double(summary.bytesRead) / total);
    }
  }
  // The disk may end right where a group it lacks would begin.
  if (groupsOnDisk_ < master_.totalBlkGrpCount && groups.ContainsAnyFrom(groupsOnDisk_)) {
    summary.endsAt = diskBytes_;
    summary.endsInGroup = groupsOnDisk_;
  }
  return summary;
}

template <class Tr>
void DiskScanner::ScanBlock(uint32_t g, uint32_t b, std::span<const uint8_t> bytes, int64_t diskOffset,
                            Handler& handler) {
  std::vector<uint32_t> listed;
  // Only blocks the group headers count have a list worth reading; for the others listed stays
  // empty, so each intact GOP in them counts as recovered.
  if (b < reach_[g]) {
    for (const auto& h : recdb::BasicDataBlk<Tr>::gopHdrList(bytes)) {
      listed.push_back(h.offset);
    }
  }
  using Recogniser = GopRecogniser<Tr>;
  // The search starts behind the block header; NextCandidate returns the block's size when no
  // candidate remains, which ends the loop.
  for (size_t p = sizeof(typename Tr::BlkHdr); (p = Recogniser::NextCandidate(bytes, p)) < bytes.size();) {
    // Passing the distance to the block's end lets the recogniser mark a GOP that runs past its
    // block as damaged.
    const Recognised r = Recogniser::At(bytes.subspan(p), Tr::kBlkSize - p);
    if (r.verdict == Verdict::kNone) {
      ++p;
      continue;
    }
    FoundGop gop;
    gop.diskOffset = diskOffset + int64_t(p);
    gop.group = g;
    gop.block = uint8_t(b);
    gop.offset = uint32_t(p);
    gop.size = r.size;
    gop.start = r.start;
    gop.end = r.end;
    gop.channel = r.channel;
    gop.frames = r.frames;
    gop.damage = r.damage;
    gop.damagedFrame = r.damagedFrame;
    // Damaged is chosen before the list is asked, so a damaged GOP is damaged even when listed;
    // otherwise a GOP whose offset the list names is indexed.
    gop.status = r.verdict == Verdict::kDamaged                              ? GopStatus::kDamaged
                 : std::find(listed.begin(), listed.end(), p) != listed.end() ? GopStatus::kIndexed
                                                                              : GopStatus::kRecovered;
    handler.Found(gop);
    // A damaged GOP's extent may hold intact older GOPs: the search goes on right behind its start.
    p += r.verdict == Verdict::kGop ? r.size : 1;
  }
}

}  // namespace orvanto::recovery
