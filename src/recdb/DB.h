#pragma once
// The recording database as a whole: its disks, the merged list of their used block groups (sorted
// by end), the time-zone rules and the usage figure.

#include <memory>
#include <string>
#include <vector>

#include "foundation/DateTime.h"
#include "foundation/TimeZoneDB.h"
#include "recdb/DBDisk.h"
#include "recdb/DriveTable.h"

namespace orvanto::recdb {

template <class Tr>
class BasicDB {
 public:
  using Disk = BasicDisk<Tr>;
  using BlkGrpHdr = typename Tr::BlkGrpHdr;

  explicit BasicDB(std::string tzCsv = "./date_time_zonespec.csv", std::string zoneFile = "/etc/timezone")
      : tz_(std::move(tzCsv), std::move(zoneFile)) {}
  ~BasicDB() { closeDisks(); }
  BasicDB(const BasicDB&) = delete;
  BasicDB& operator=(const BasicDB&) = delete;

  // value is kept for the recorder's pre-record component, which this system does not use.
  int initialize(int value, const std::vector<Disk>& disks);
  // 0, or -1 (reopen or newest block header failed), -3 (no disk), -4 (a disk of the other version).
  // Disks without recordings load with an empty group list; nothing is created on them.
  int loadDiskList(const std::vector<Disk>& disks);
  double usage(bool cached);

  std::vector<BlkGrpHdr> blkGrpHdrList() const { return m_blkGrpHdrList; }
  // Used groups in list order whose local time range reaches the day (day -1: the month).
  std::vector<BlkGrpHdr> coveringBlkGrpHdrList(int year, int month, int day) const;
  bool recordDurationStartTime(foundation::DateTime& result) const;
  void setRecordDuration(int hours);

  size_t diskCount() const { return disks_.size(); }
  Disk& disk(size_t i) { return *disks_.at(i); }
  foundation::TimeZoneDB& timeZoneDB() { return tz_; }

 private:
  void closeDisks();
  uint32_t usagePercent();

  foundation::TimeZoneDB tz_;
  std::vector<std::unique_ptr<Disk>> disks_;
  std::vector<BlkGrpHdr> m_blkGrpHdrList;
  int recordDuration_ = 0;
  double usage_ = 0;
};

namespace v4 {
using DB = BasicDB<V4>;
}
namespace v3 {
using DB = BasicDB<V3>;
}

extern template class BasicDB<V4>;
extern template class BasicDB<V3>;

// The disk scan: every drive of the table whose partition table marks a recorder disk, as version 3
// disk objects (the version is told when the disk is loaded); firstPath gets the first one's path.
void ScanDisks(const DriveTable& table, std::vector<v3::DBDisk>& list, std::string& firstPath);

}  // namespace orvanto::recdb
