#pragma once
// The zone local times are shown in, as Linux programs find it: the system's time-zone database (tzdata)
// for the zone the zone file names (/etc/timezone), else the zone /etc/localtime links to, else TZ. A
// recorder's rules table given by the person (a CSV in the date_time_zonespec.csv layout) that holds the
// zone wins: its row becomes the rule. UseLocalZone sets the process's TZ to it, so that every local
// field (DateTime, localtime_r) follows it. Nothing falls back to UTC silently: a zone that cannot be
// told is said so.

#include <cstdlib>
#include <string>

#include "foundation/TimeZoneDB.h"

namespace orvanto::foundation {

struct LocalZonePaths {
  std::string zoneFile = "/etc/timezone";
  std::string localtimeLink = "/etc/localtime";
  std::string zoneinfoDir = "/usr/share/zoneinfo";
  std::string rulesCsv;  // the recorder's rules the person gave; empty: none
};

struct LocalZone {
  std::string name = "UTC";  // "America/New_York"; UTC when nothing names a zone
  std::string from;          // where the zone was found: a path, "TZ", the rules table's path
  std::string rule;          // the TZ value that shows it
  bool known = false;
  std::string problem;  // why the zone could not be told (empty when it could)

  // "America/New_York (/etc/timezone)"; "UTC (no time zone is set: ...)".
  std::string Description() const;
};

// tzVariable: the TZ variable the process started with (null when it has none).
LocalZone FindLocalZone(const LocalZonePaths& paths, const char* tzVariable = std::getenv("TZ"));
// Sets TZ (and tzset) so that local fields follow the zone.
void UseLocalZone(const LocalZone& zone);
// A recorder's rules row as a POSIX TZ rule ("<EST>5<EDT>4,M3.2.0/2:00:00,M11.1.0/2:00:00"); empty when
// its offsets cannot be read.
std::string PosixRule(const TZDBItem& item);

}  // namespace orvanto::foundation
