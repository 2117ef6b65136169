#pragma once
// What the disk dialog reads, without its widgets: the recorder disks a scan found, the disk loaded
// (version 3 or 4 database), its month and day summaries. Every drive is opened read-only; a damaged disk
// gives a message text and leaves the rest usable. A read may take seconds on a slow drive: the dialog
// runs them on DiskBrowserWorker's thread.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/DateTime.h"
#include "recdb/DB.h"
#include "recdb/DriveTable.h"
#include "recdb/Summaries.h"

namespace orvanto::playback {

// What the main window opens when the dialog ends with OK.
struct DiskChoice {
  std::string path;      // the disk's device or image; empty when no disk was loaded
  int32_t blkGrpNo = 0;  // where playing starts
  int32_t blkNo = 0;
  int version = 0;       // 0 for a version 3 database, 4 for version 4
  int channelCount = 4;  // 4, 8 or 16
};

// The disk loaded, as the dialog shows it.
struct LoadedDisk {
  std::string path;
  int version = 0;       // 0 for a version 3 database, 4 for version 4
  int channelCount = 4;  // 4, 8 or 16
  foundation::DateTime first{0, 0};  // the first and the last recorded time
  foundation::DateTime last{0, 0};
};

struct BlockPlace {
  int32_t blkGrpNo = 0;
  int32_t blkNo = 0;
};

// The block to play a minute from, out of a day summary: channel 0's cell of the minute, or the cell of
// `channel` (the row chosen) when channel 0 has none, or the first channel's with data. None when no
// channel holds that minute.
std::optional<BlockPlace> BlockAtMinute(const recdb::DBDay& day, int channelCount, int hour, int minute, int channel);

// Where the databases' time-zone rules come from.
struct TimeZoneFiles {
  std::string tzCsv = "./date_time_zonespec.csv";
  std::string zoneFile = "/etc/timezone";
};

// The reads are virtual so that a test can put a drive that answers slowly behind them.
class DiskBrowser {
 public:
  explicit DiskBrowser(recdb::DriveTable drives, const TimeZoneFiles& zones = {});
  virtual ~DiskBrowser();
  DiskBrowser(const DiskBrowser&) = delete;
  DiskBrowser& operator=(const DiskBrowser&) = delete;

  // Whether the disks loaded from now on write damaged indexes, rebuilt from their groups, back to the disk
  // (off: they are rebuilt in memory only, and the disk is never written).
  void SetRepairIndexes(bool on) { repairIndexes_ = on; }

  // Forgets the loaded disk, its summaries and the chosen block; the found disks stay.
  void Reset();
  const recdb::DriveTable& Drives() const { return drives_; }
  // Looks for recorder disks in the drive table; returns their paths (empty: none found).
  virtual const std::vector<std::string>& Scan();

  enum class Selection { kUnchanged, kNone, kLoaded, kFailed };
  // Selects item n of the disk list: 0 is "-", n ≥ 1 the found disk n - 1. Choosing the selected item
  // again changes nothing. kFailed leaves nothing loaded and the reason in `message`.
  virtual Selection Select(int n, std::string& message);
  bool Loaded() const { return loaded_; }

  // Fills the month summary of the loaded disk; false (with a message) when part of it could not be
  // read, the days found before that still marked.
  virtual bool QueryMonth(int year, int month, std::string& message);
  // Fills the day summary likewise; the month summary must be of the same month.
  virtual bool QueryDay(int year, int month, int day, std::string& message);
  const recdb::DBMonth& Month() const { return month_; }
  const recdb::DBDay& Day() const { return *day_; }

  const LoadedDisk& Disk() const { return disk_; }
  // The loaded disk from its first block (the dialog adds the minute chosen).
  DiskChoice Choice() const { return {disk_.path, 0, 0, disk_.version, disk_.channelCount}; }
  const foundation::DateTime& FirstRecorded() const { return disk_.first; }
  const foundation::DateTime& LastRecorded() const { return disk_.last; }
  // The databases (the one of Choice().version holds the loaded disk), for the backup dialog.
  recdb::v3::DB& Database3() { return *db3_; }
  recdb::v4::DB& Database4() { return *db4_; }

 private:
  template <class Tr>
  bool Load(recdb::BasicDB<Tr>& db, const std::string& path, std::string& message);
  template <class Run>
  auto WithDatabase(Run run);

  const recdb::DriveTable drives_;  // a copy: a read may outlast whoever made the table
  std::unique_ptr<recdb::v3::DB> db3_;
  std::unique_ptr<recdb::v4::DB> db4_;
  std::vector<std::string> found_;
  int selected_ = 0;
  bool repairIndexes_ = false;
  bool loaded_ = false;
  LoadedDisk disk_;
  recdb::DBMonth month_;
  std::unique_ptr<recdb::DBDay> day_;
};

}  // namespace orvanto::playback
