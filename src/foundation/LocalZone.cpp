/*
 * Turns the local zone into a TZ value. FindLocalZone feeds candidate names (from the zone file,
 * then the /etc/localtime link, then TZ) into one lambda that takes the first it can turn into a
 * rule, preferring the recorder's rules table over the zoneinfo files. PosixRule and its helpers
 * turn a rules row into a POSIX string, and UseLocalZone installs the result for the C library.
 */
#include "foundation/LocalZone.h"

#include <time.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string_view>

namespace orvanto::foundation {

namespace {

namespace fs = std::filesystem;

bool InZoneDatabase(const LocalZonePaths& paths, const std::string& name) {
  // Rejects names that could point outside zoneinfoDir, such as "../x" or an absolute path.
  if (name.empty() || name.find("..") != std::string::npos || name.front() == '/') {
    return false;
  }
  std::error_code error;
  return fs::is_regular_file(fs::path(paths.zoneinfoDir) / name, error);
}

// The zone /etc/localtime links to: the part of its target after "zoneinfo/".
std::string LinkedZone(const LocalZonePaths& paths) {
  std::error_code error;
  const fs::path target = fs::read_symlink(paths.localtimeLink, error);
  if (error) {
    return {};
  }
  const std::string text = target.lexically_normal().string();
  const size_t at = text.rfind("zoneinfo/");
  // 9 is the length of "zoneinfo/": a target "../usr/share/zoneinfo/Europe/Berlin" gives
  // "Europe/Berlin".
  return at == std::string::npos ? std::string() : text.substr(at + 9);
}

// "+hh:mm[:ss]" or "-hh:mm[:ss]" in seconds; nothing when it is not that.
std::optional<int> SignedSeconds(std::string_view text) {
  int h = 0, m = 0, s = 0;
  char sign = 0;
  const std::string copy(text);
  const int fields = std::sscanf(copy.c_str(), "%c%d:%d:%d", &sign, &h, &m, &s);
  // Seconds are optional, so the sign and two fields are enough: "-05:00" gives -18000 and
  // "+05:30:15" gives 19815.
  if (fields < 3 || (sign != '+' && sign != '-') || h < 0 || h > 24 || m < 0 || m > 59 || s < 0 || s > 59) {
    return std::nullopt;
  }
  const int seconds = h * 3600 + m * 60 + s;
  return sign == '-' ? -seconds : seconds;
}

// A POSIX offset is west of Greenwich: the sign of the table's offset turned round.
std::string PosixOffset(int eastSeconds) {
  const int west = -eastSeconds;
  const int a = west < 0 ? -west : west;
  char text[32];
  // A table offset of -18000 (five hours behind) gives west 18000 and the text "5:00:00"; an
  // offset of +3600 gives "-1:00:00".
  std::snprintf(text, sizeof text, "%s%d:%02d:%02d", west < 0 ? "-" : "", a / 3600, a / 60 % 60, a % 60);
  return text;
}

// "n;weekday;month" (n = -1: the last) as ",Mm.w.d/time".
std::string PosixDate(const std::string& rule, const std::string& time) {
  int n = 0, weekday = 0, month = 0;
  if (std::sscanf(rule.c_str(), "%d;%d;%d", &n, &weekday, &month) != 3 || month < 1 || month > 12 || weekday < 0 ||
      weekday > 6 || n == 0 || n < -1 || n > 5) {
    return {};
  }
  const std::optional<int> at = SignedSeconds(time);
  char text[48];
  // n -1 becomes week 5, which POSIX reads as the last such weekday. An unreadable time falls back
  // to 7200 s, so "2;0;3" with no time gives ",M3.2.0/2:00:00".
  std::snprintf(text, sizeof text, ",M%d.%d.%d/%d:%02d:%02d", month, n == -1 ? 5 : n, weekday, at.value_or(7200) / 3600,
                at.value_or(7200) / 60 % 60, at.value_or(7200) % 60);
  return text;
}

}  // namespace

std::string LocalZone::Description() const {
  if (known) {
    return name + " (" + from + ")";
  }
  return name + " (" + problem + ")";
}

std::string PosixRule(const TZDBItem& item) {
  const std::optional<int> offset = SignedSeconds(item.m_gmtOffset);
  if (!offset || item.m_stdAbbr.empty()) {
    return {};
  }
  std::string rule = "<" + item.m_stdAbbr + ">" + PosixOffset(*offset);
  const std::optional<int> adjustment = SignedSeconds(item.m_dstAdj);
  const std::string start = PosixDate(item.m_dstStartDateRule, item.m_startTime);
  const std::string end = PosixDate(item.m_dstEndDateRule, item.m_endTime);
  // The daylight part is added only when its name, a non-zero adjustment and both dates are
  // readable; otherwise the rule is standard time alone.
  if (!item.m_dstAbbr.empty() && adjustment && *adjustment != 0 && !start.empty() && !end.empty()) {
    rule += "<" + item.m_dstAbbr + ">" + PosixOffset(*offset + *adjustment) + start + end;
  }
  return rule;
}

LocalZone FindLocalZone(const LocalZonePaths& paths, const char* tzVariable) {
  const TimeZoneDB table(paths.rulesCsv, paths.zoneFile);
  LocalZone zone;
  std::string named;  // a zone named somewhere that the database does not hold
  const auto take = [&](const std::string& name, const std::string& from) {
    // zone.known makes the first source that yields a zone win over every later one.
    if (name.empty() || zone.known) {
      return;
    }
    if (!paths.rulesCsv.empty()) {
      if (const auto row = table.zones().find(name); row != table.zones().end()) {
        if (std::string rule = PosixRule(row->second); !rule.empty()) {
          zone = {name, "rules of " + paths.rulesCsv, std::move(rule), true, {}};
          return;
        }
      }
    }
    if (InZoneDatabase(paths, name)) {
      // A leading ':' tells the C library to read the named zoneinfo file.
      zone = {name, from, ":" + (fs::path(paths.zoneinfoDir) / name).string(), true, {}};
    } else if (named.empty()) {
      // Only the first unknown name is kept, for the problem text.
      named = name + " named by " + from;
    }
  };
  take(table.zoneName(), paths.zoneFile);
  take(LinkedZone(paths), paths.localtimeLink);
  if (!zone.known && tzVariable && *tzVariable) {
    // TZ may hold a zone of the database or a POSIX rule of its own; the C library reads either.
    const std::string tz = tzVariable[0] == ':' ? tzVariable + 1 : tzVariable;
    take(tz, "TZ");
    if (!zone.known) {
      // A TZ value found neither in the table nor in zoneinfo is still used as given, since it may
      // be a POSIX rule.
      zone = {tz, "TZ", tzVariable, true, {}};
    }
  }
  if (!zone.known) {
    // UTC0 keeps times readable, while known stays false and problem says why.
    zone.rule = "UTC0";
    zone.problem = named.empty() ? "no time zone is set: neither " + paths.zoneFile + ", " + paths.localtimeLink +
                                       " nor TZ names one"
                                 : named + " is not in the time-zone database " + paths.zoneinfoDir;
  }
  return zone;
}

void UseLocalZone(const LocalZone& zone) {
  setenv("TZ", zone.rule.c_str(), 1);
  // tzset applies the new TZ to the C library's zone state.
  tzset();
}

}  // namespace orvanto::foundation
