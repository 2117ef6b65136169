#pragma once
// What the disk dialog knows, without its widgets: the recorder disks a scan found, the disk loaded
// (version 3 or 4 database), its month and day summaries and the block chosen to play from. Every
// drive is opened read-only; a damaged disk gives a message text and leaves the rest usable.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/DateTime.h"
#include "recdb/DB.h"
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

// Where the databases' time-zone rules come from.
struct TimeZoneFiles {
  std::string tzCsv = "./date_time_zonespec.csv";
  std::string zoneFile = "/etc/timezone";
};

class DiskBrowser {
 public:
  explicit DiskBrowser(const recdb::DriveTable& drives, const TimeZoneFiles& zones = {});
  ~DiskBrowser();
  DiskBrowser(const DiskBrowser&) = delete;
  DiskBrowser& operator=(const DiskBrowser&) = delete;

  // Whether the disks loaded from now on write damaged indexes, rebuilt from their groups, back to the disk
  // (off: they are rebuilt in memory only, and the disk is never written).
  void SetRepairIndexes(bool on) { repairIndexes_ = on; }

  // Forgets the loaded disk, its summaries and the chosen block; the found disks stay.
  void Reset();
  // Looks for recorder disks in the drive table; returns their paths (empty: none found).
  const std::vector<std::string>& Scan();

  enum class Selection { kUnchanged, kNone, kLoaded, kFailed };
  // Selects item n of the disk list: 0 is "-", n ≥ 1 the found disk n - 1. Choosing the selected item
  // again changes nothing. kFailed leaves nothing loaded and the reason in `message`.
  Selection Select(int n, std::string& message);
  bool Loaded() const { return loaded_; }

  // Fills the month summary of the loaded disk; false (with a message) when part of it could not be
  // read, the days found before that still marked.
  bool QueryMonth(int year, int month, std::string& message);
  // Fills the day summary likewise; the month summary must be of the same month.
  bool QueryDay(int year, int month, int day, std::string& message);
  const recdb::DBMonth& Month() const { return month_; }
  const recdb::DBDay& Day() const { return *day_; }

  // Takes the block to play from out of the day summary: channel 0's cell of the minute, or the cell of
  // `channel` (the row chosen) when channel 0 has none, or the first channel's with data. False when no
  // channel holds that minute.
  bool ChooseMinute(int hour, int minute, int channel);

  DiskChoice Choice() const;
  const foundation::DateTime& FirstRecorded() const { return first_; }
  const foundation::DateTime& LastRecorded() const { return last_; }
  int ChannelCount() const { return channelCount_; }
  // The databases (the one of Choice().version holds the loaded disk), for the backup dialog.
  recdb::v3::DB& Database3() { return *db3_; }
  recdb::v4::DB& Database4() { return *db4_; }

 private:
  template <class Tr>
  bool Load(recdb::BasicDB<Tr>& db, const std::string& path, std::string& message);
  template <class Run>
  auto WithDatabase(Run run);

  const recdb::DriveTable& drives_;
  std::unique_ptr<recdb::v3::DB> db3_;
  std::unique_ptr<recdb::v4::DB> db4_;
  std::vector<std::string> found_;
  int selected_ = 0;
  bool repairIndexes_ = false;
  bool loaded_ = false;
  std::string path_;
  int version_ = 0;
  int channelCount_ = 4;
  foundation::DateTime first_{0, 0};
  foundation::DateTime last_{0, 0};
  int32_t chosenBlkGrpNo_ = 0;
  int32_t chosenBlkNo_ = 0;
  recdb::DBMonth month_;
  std::unique_ptr<recdb::DBDay> day_;
};

}  // namespace orvanto::playback
