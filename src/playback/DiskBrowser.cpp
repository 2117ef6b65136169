/*
 * Finds recorder disks, loads one into a version 3 or version 4 database and fills the month and
 * day summaries the disk dialog shows. Scan lists the disk paths. Select probes the chosen disk's
 * version and loads it into the matching database, recording the result in disk_. QueryMonth and
 * QueryDay run a reader on the database that disk_.version picks. Reset clears the loaded disk and
 * both summaries before each new selection, so a failed load leaves nothing loaded.
 */
#include "playback/DiskBrowser.h"

#include <cstdio>

#include "recdb/DBReader.h"
#include "recdb/VersionProbe.h"
#include "stream/ChannelCount.h"

namespace orvanto::playback {

namespace {

std::string Quoted(const std::string& path) { return "'" + path + "'"; }

std::string DateText(int year, int month, int day = 0) {
  char text[48];
  if (day > 0) {
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", year, month, day);
  } else {
    std::snprintf(text, sizeof text, "%04d-%02d", year, month);
  }
  return text;
}

}  // namespace

// Hours outside 0 to 23 or minutes outside 0 to 59 give none.
std::optional<BlockPlace> BlockAtMinute(const recdb::DBDay& day, int channelCount, int hour, int minute, int channel) {
  if (hour < 0 || hour >= 24 || minute < 0 || minute >= 60) {
    return std::nullopt;
  }
  // Channels outside the day summary's range count as having no data.
  const auto hasData = [&](int ch) {
    return ch >= 0 && ch < recdb::DBDay::kChannels && day.cell(ch, hour, minute).hasData != 0;
  };
  // For example, if channel 0 and the requested channel 3 are empty and channel 5 has data, the
  // loop below picks 5.
  int pick = hasData(0) ? 0 : (hasData(channel) ? channel : -1);
  // The loop stops at the first channel with data because pick becomes non-negative.
  for (int ch = 0; pick < 0 && ch < channelCount; ++ch) {
    pick = hasData(ch) ? ch : -1;
  }
  if (pick < 0) {
    return std::nullopt;
  }
  const recdb::DBDayCell& cell = day.cell(pick, hour, minute);
  return BlockPlace{cell.blkGrpNo, cell.blkNo};
}

DiskBrowser::DiskBrowser(recdb::DriveTable drives, const TimeZoneFiles& zones)
    : drives_(std::move(drives)),
      db3_(std::make_unique<recdb::v3::DB>(zones.tzCsv, zones.zoneFile)),
      db4_(std::make_unique<recdb::v4::DB>(zones.tzCsv, zones.zoneFile)),
      day_(std::make_unique<recdb::DBDay>()) {}

DiskBrowser::~DiskBrowser() = default;

void DiskBrowser::Reset() {
  loaded_ = false;
  disk_ = {};
  month_.reset();
  // The summaries are reset to zero dates, so nothing from the previous disk remains.
  month_.set(0, 0);
  day_->reset();
  day_->set(0, 0, 0);
}

const std::vector<std::string>& DiskBrowser::Scan() {
  Reset();
  found_.clear();
  selected_ = 0;
  std::vector<recdb::v3::DBDisk> disks;
  std::string firstPath;
  recdb::ScanDisks(drives_, disks, firstPath);
  for (const auto& disk : disks) {
    found_.push_back(disk.path());
  }
  return found_;
}

DiskBrowser::Selection DiskBrowser::Select(int n, std::string& message) {
  // An item outside 1 to found_.size() clears the selection and any loaded disk.
  if (n <= 0 || size_t(n) > found_.size()) {
    Reset();
    selected_ = 0;
    return Selection::kNone;
  }
  if (n == selected_) {
    return Selection::kUnchanged;
  }
  selected_ = n;
  Reset();
  const std::string& path = found_[size_t(n - 1)];
  const recdb::DiskProbe probe = recdb::ProbeDisk(path);
  if (!probe.found) {
    message = "Cannot read " + Quoted(path) + " as a recorder disk.";
    return Selection::kFailed;
  }
  const int version = probe.version;
  bool loaded = false;
  // Version 4 loads into db4_, version 3 into db3_; any other version yields only a message.
  if (version == 4) {
    loaded = Load(*db4_, path, message);
  } else if (version == 3) {
    loaded = Load(*db3_, path, message);
  } else {
    message = Quoted(path) + " holds a recorder database of version " + std::to_string(version) +
              ", which cannot be read.";
  }
  if (!loaded) {
    Reset();
    return Selection::kFailed;
  }
  return Selection::kLoaded;
}

template <class Tr>
bool DiskBrowser::Load(recdb::BasicDB<Tr>& db, const std::string& path, std::string& message) {
  const std::string cannot = "The recorder database on " + Quoted(path) + " cannot be read.";
  recdb::BasicDisk<Tr> disk(path);
  std::vector<typename Tr::BlkGrpHdr> groups;  // the used ones, oldest first
  if (disk.open() < 0 || disk.readBlkGrpHdrList(groups) < 0) {
    message = cannot;
    return false;
  }
  // Loading a disk without a used group would make the database invent one; say so instead.
  if (groups.empty() || groups.back().end == 0) {
    message = Quoted(path) + " holds no recordings.";
    return false;
  }
  disk.close();
  disk.setRepairIndexes(repairIndexes_);
  // Counted as the disk source counts them: every channel the disk plays has its row in the time map.
  const int channels = stream::ChannelCountOfGroups(groups);
  if (db.initialize(channels, {disk}) < 0) {
    message = cannot;
    return false;
  }
  loaded_ = true;
  // The version is stored as 4 or 0, the value that WithDatabase and DiskChoice expect.
  disk_ = {path, Tr::kVersion == 4 ? 4 : 0, channels, foundation::DateTime(int32_t(groups.front().start), 0),
           foundation::DateTime(int32_t(groups.back().end), 0)};
  return true;
}

template <class Run>
auto DiskBrowser::WithDatabase(Run run) {
  // Version 4 runs on db4_; every other value, including 0, runs on db3_.
  return disk_.version == 4 ? run(*db4_) : run(*db3_);
}

bool DiskBrowser::QueryMonth(int year, int month, std::string& message) {
  month_.reset();
  month_.set(year, month);
  // With no disk loaded, the summary is empty but dated and the call reports success.
  if (!loaded_) {
    return true;
  }
  const int rc = WithDatabase([&](auto& db) { return recdb::BasicReader(db).month(year, month, month_); });
  if (rc < 0) {
    message = "Part of the index of " + DateText(year, month) + " on " + Quoted(disk_.path) +
              " cannot be read; only the days found before it are marked.";
    return false;
  }
  return true;
}

bool DiskBrowser::QueryDay(int year, int month, int day, std::string& message) {
  day_->reset();
  day_->set(year, month, day);
  // A day outside 1 to 31 also leaves an empty summary and reports success.
  if (!loaded_ || day < 1 || day > 31) {
    return true;
  }
  // The month summary's cell supplies the daylight-saving flag, which is why it must be of the
  // same month.
  const recdb::DBMonthCell cell = month_.cell(day);
  const int rc =
      WithDatabase([&](auto& db) { return recdb::BasicReader(db).day(year, month, day, cell, *day_, cell.dst != 0); });
  if (rc < 0) {
    message = "Part of the index of " + DateText(year, month, day) + " on " + Quoted(disk_.path) +
              " cannot be read; only the minutes found before it are shown.";
    return false;
  }
  return true;
}

}  // namespace orvanto::playback
