#pragma once
// The recorder's time-zone rules, read from a CSV file in the date_time_zonespec.csv column layout,
// and the current zone named by the zone file. Answers when daylight-saving time ends in a year,
// which is when the local hour before it repeats.

#include <map>
#include <string>

#include "foundation/DateTime.h"

namespace orvanto::foundation {

struct TZDBItem {
  std::string m_id;
  std::string m_stdAbbr;
  std::string m_stdName;
  std::string m_dstAbbr;
  std::string m_dstName;
  std::string m_gmtOffset;         // "+hh:mm:ss"
  std::string m_dstAdj;            // "+hh:mm:ss"
  std::string m_dstStartDateRule;  // "n;weekday;month", n = -1 for the last
  std::string m_startTime;         // "+hh:mm:ss"
  std::string m_dstEndDateRule;    // "n;weekday;month"
  std::string m_endTime;           // "+hh:mm:ss"
};

class TimeZoneDB {
 public:
  // An empty csvPath reads no table (the zone file alone).
  explicit TimeZoneDB(std::string csvPath = "./date_time_zonespec.csv",
                      std::string zoneFilePath = "/etc/timezone");

  // Adds the file's zones to the table (a zone read again replaces the earlier one).
  bool load(const std::string& path);
  // Loads the configured CSV unless it is the one loaded; false only when it cannot be read.
  bool checkYear(int year);
  // The local time at which daylight-saving time ends in the year.
  bool getDstLocalEndTime(int year, DateTime& result);
  // That end minus the zone's DST adjustment: where the repeated local hour starts.
  bool getDstRepeatStartTime(int year, DateTime& result);

  const TZDBItem& currentZone() const { return currentZone_; }
  // The zone the zone file names ("America/New_York"); empty when it names none or cannot be read.
  const std::string& zoneName() const { return zoneName_; }
  const std::string& loadedPath() const { return loadedPath_; }
  const std::map<std::string, TZDBItem>& zones() const { return zones_; }

 private:
  void readZoneFile();
  TZDBItem zoneNamed(const std::string& id) const;

  std::string csvPath_;
  std::string zoneFilePath_;
  std::string loadedPath_;
  std::map<std::string, TZDBItem> zones_;
  std::string zoneName_;  // as read from the zone file
  TZDBItem currentZone_;
};

}  // namespace orvanto::foundation
