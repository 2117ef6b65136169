/*
 * Formats stored times as text through gmtime_r or localtime_r: ISO UTC with microseconds, local
 * date and time for display and file names, and the local zone.
 */
#include "evidence/TimeText.h"

#include <cstdio>
#include <ctime>

namespace orvanto::evidence {

namespace {

struct tm Fields(int32_t seconds, bool utc) {
  const time_t t = seconds;
  struct tm fields {};
  // When the C library cannot convert a time, all fields are left zero, which prints as year 1900,
  // month 01, day 00.
  if (!(utc ? gmtime_r(&t, &fields) : localtime_r(&t, &fields))) {
    fields = {};
  }
  return fields;
}

}  // namespace

std::string IsoUtc(int64_t us) {
  // Division truncates toward zero, so a negative time borrows a second: -1 us gives second -1 and
  // 999999 microseconds, which is 23:59:59.999999 on the day before the epoch.
  int64_t seconds = us / 1000000;
  int64_t micro = us % 1000000;
  if (micro < 0) {
    micro += 1000000;
    --seconds;
  }
  const struct tm f = Fields(static_cast<int32_t>(seconds), true);
  char text[96];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%06lldZ", f.tm_year + 1900, f.tm_mon + 1, f.tm_mday,
                f.tm_hour, f.tm_min, f.tm_sec, static_cast<long long>(micro));
  return text;
}

std::string FileNameTime(int32_t seconds) {
  const struct tm f = Fields(seconds, false);
  char text[80];
  std::snprintf(text, sizeof text, "%04d%02d%02d-%02d%02d%02d", f.tm_year + 1900, f.tm_mon + 1, f.tm_mday, f.tm_hour,
                f.tm_min, f.tm_sec);
  return text;
}

std::string LocalText(int32_t seconds) {
  const struct tm f = Fields(seconds, false);
  char text[80];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", f.tm_year + 1900, f.tm_mon + 1, f.tm_mday,
                f.tm_hour, f.tm_min, f.tm_sec);
  return text;
}

std::string LocalZone(int32_t seconds) {
  const struct tm f = Fields(seconds, false);
  char text[64];
  return std::strftime(text, sizeof text, "%z %Z", &f) > 0 ? std::string(text) : std::string();
}

}  // namespace orvanto::evidence
