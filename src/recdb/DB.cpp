/*
 * Loads recorder disks into one database for both versions. Each disk is opened and its used
 * block-group headers are gathered into one sorted list. Every loaded disk is then reopened, and
 * the newest group's first data block header is read. That list then answers day coverage,
 * record-duration start and usage queries.
 */
#include "recdb/DB.h"

#include <algorithm>

#include "foundation/Diagnostics.h"

namespace orvanto::recdb {

template <class Tr>
void BasicDB<Tr>::closeDisks() {
  for (auto& disk : disks_) {
    disk->close();
  }
}

template <class Tr>
int BasicDB<Tr>::initialize(int, const std::vector<Disk>& disks) {
  const int rc = loadDiskList(disks);
  foundation::diag::Write("DB::initialize end\n");
  return rc < 0 ? rc : 0;
}

template <class Tr>
int BasicDB<Tr>::loadDiskList(const std::vector<Disk>& disks) {
  // A reload starts from nothing: earlier disks are closed and their headers dropped, so a second
  // call does not duplicate groups.
  closeDisks();
  disks_.clear();
  m_blkGrpHdrList.clear();
  for (const Disk& input : disks) {
    auto disk = std::make_unique<Disk>(input);
    const int rc = disk->open();
    if (rc < 0) {
      foundation::diag::Write("DB::loadDiskList failed to open '%s'\n", disk->path().c_str());
      // -2 from open marks a disk of the other version, which stops the whole load with -4; any
      // other open failure only skips that disk.
      if (rc == -2) {
        return -4;
      }
      continue;
    }
    // The index in disks_ is set before the headers are read, since readBlkGrpHdrList stamps it
    // into each header as diskNo and the newest header later indexes disks_ by it.
    disk->no = int(disks_.size());
    std::vector<BlkGrpHdr> list;
    if (disk->readBlkGrpHdrList(list) < 0) {
      foundation::diag::Write("DB::loadDiskList failed to readBlkGrpHdrList '%s'\n", disk->path().c_str());
      disk->close();
      continue;
    }
    m_blkGrpHdrList.insert(m_blkGrpHdrList.end(), list.begin(), list.end());
    disk->close();
    disks_.push_back(std::move(disk));
  }
  // Each disk was closed after its scan; all are reopened together, and one that fails now fails
  // the whole load with -1.
  for (auto& disk : disks_) {
    if (disk->open() < 0) {
      foundation::diag::Write("DB::loadDiskList failed to open '%s'\n", disk->path().c_str());
      return -1;
    }
  }
  if (disks_.empty()) {
    foundation::diag::Write("DB::loadDiskList disk not found\n");
    return -3;
  }
  foundation::diag::Write("m_blkGrpHdrList.size(): %d\n", int(m_blkGrpHdrList.size()));
  // A disk without recordings is loaded as it is: making a group on it would write to it.
  if (m_blkGrpHdrList.empty()) {
    foundation::diag::Write("DB::loadDiskList no recordings\n");
  } else {
    // After sorting, back() is the newest group; stable_sort keeps equal headers in disk order.
    std::stable_sort(m_blkGrpHdrList.begin(), m_blkGrpHdrList.end());
    const BlkGrpHdr newest = m_blkGrpHdrList.back();
    foundation::diag::Write("curDiskNo: %d\n", int(newest.diskNo));
    if (newest.diskNo >= disks_.size() || disks_[newest.diskNo]->openBlkGrp(newest) < 0) {
      foundation::diag::Write("DB::loadDiskList failed to openBlkGrp '%s'\n", disks_.front()->path().c_str());
      return -1;
    }
  }
  usage_ = usagePercent();
  foundation::diag::Write("DB::loadDiskList usage:%d%%\n", int(usage_));
  foundation::diag::Write("DB::loadDiskList end\n\n\n");
  return 0;
}

template <class Tr>
uint32_t BasicDB<Tr>::usagePercent() {
  uint32_t total = 0;
  for (const auto& disk : disks_) {
    total += disk->masterIdx().totalBlkGrpCount;
  }
  const uint32_t used = uint32_t(m_blkGrpHdrList.size());
  if constexpr (Tr::kVersion == 4) {
    foundation::diag::Write("DB::usage total: %d, used: %d\n", int(total), int(used));
  }
  // For example, 3 used of 400 total gives 300 / 400 = 0 percent by integer division; the 64-bit
  // product keeps used * 100 from overflowing.
  return total == 0 ? 0 : uint32_t(uint64_t(used) * 100 / total);
}

template <class Tr>
double BasicDB<Tr>::usage(bool cached) {
  return cached ? usage_ : usagePercent();
}

template <class Tr>
std::vector<typename Tr::BlkGrpHdr> BasicDB<Tr>::coveringBlkGrpHdrList(int year, int month, int day) const {
  std::vector<BlkGrpHdr> result;
  std::copy_if(m_blkGrpHdrList.begin(), m_blkGrpHdrList.end(), std::back_inserter(result),
               [&](const BlkGrpHdr& h) { return h.used == 1 && h.covers(year, month, day); });
  return result;
}

template <class Tr>
bool BasicDB<Tr>::recordDurationStartTime(foundation::DateTime& result) const {
  // No duration set, or fewer than two groups, gives no start and leaves result untouched.
  if (recordDuration_ == 0 || m_blkGrpHdrList.size() < 2) {
    return false;
  }
  foundation::diag::Write("DB::recordDurationStartTime recordDuration:%d hours\n", recordDuration_);
  // The newest group's end minus the duration in seconds: 24 hours reaches 86,400 seconds back.
  result.Set(int32_t(m_blkGrpHdrList.back().end) - recordDuration_ * 3600, 0);
  return true;
}

// Expiring old groups is recorder-side bookkeeping; the viewer keeps the duration and the figure.
template <class Tr>
void BasicDB<Tr>::setRecordDuration(int hours) {
  recordDuration_ = hours;
  foundation::DateTime start;
  if (recordDurationStartTime(start)) {
    // Usage is recomputed only when a start could be found.
    usage_ = usagePercent();
    foundation::diag::Write("DB::setRecordDuration usage:%d%%\n", int(usage_));
  }
}

template class BasicDB<V4>;
template class BasicDB<V3>;

void ScanDisks(const DriveTable& table, std::vector<v3::DBDisk>& list, std::string& firstPath) {
  for (const ScannedDrive& drive : ScanDrives(table)) {
    if (drive.opened && drive.verdict.recorder) {
      // A path the caller already put in firstPath is kept.
      if (firstPath.empty()) {
        firstPath = drive.path;
      }
      list.emplace_back(drive.path);
    }
  }
}

}  // namespace orvanto::recdb
