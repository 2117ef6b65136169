/*
 * Converts between signed 32-bit second counts and calendar fields through the C library's
 * reentrant conversions, in GMT or in local time. Each addition is done in 64 bits and then passed
 * through Wrap32, so a result out of range wraps around instead of overflowing. The day, hour and
 * minute comparisons each convert both values to fields once and compare them from the year down
 * to the requested depth.
 */
#include "foundation/DateTime.h"

#include <cstdio>
#include <ctime>

#include "foundation/Diagnostics.h"

namespace orvanto::foundation {

namespace {

// Wraps like the recorder's 32-bit arithmetic instead of overflowing.
int32_t Wrap32(int64_t value) { return static_cast<int32_t>(static_cast<uint32_t>(value)); }

std::tm Fields(int32_t seconds, bool gmt) {
  // The 32-bit seconds are widened to time_t before conversion.
  const std::time_t t = seconds;
  std::tm fields{};
  if (gmt) {
    gmtime_r(&t, &fields);
  } else {
    localtime_r(&t, &fields);
  }
  return fields;
}

enum class FieldDepth { kDay, kHour, kMinute };

// Equal year, month and day, and down to the hour or minute when asked.
bool SameFields(int32_t first, int32_t second, bool gmt, FieldDepth depth) {
  const std::tm a = Fields(first, gmt);
  const std::tm b = Fields(second, gmt);
  const bool sameDay = a.tm_year == b.tm_year && a.tm_mon == b.tm_mon && a.tm_mday == b.tm_mday;
  // The depths are ordered kDay < kHour < kMinute, so a shallower depth makes the deeper checks
  // pass: at kHour the minute check is always true.
  const bool sameHour = depth < FieldDepth::kHour || a.tm_hour == b.tm_hour;
  const bool sameMinute = depth < FieldDepth::kMinute || a.tm_min == b.tm_min;
  return sameDay && sameHour && sameMinute;
}

}  // namespace

// Reads the clock, with the microseconds set to zero.
DateTime::DateTime() { SetNow(); }

DateTime::DateTime(int32_t seconds, int32_t microseconds) : seconds_(seconds), microseconds_(microseconds) {}

DateTime::DateTime(int year, int month, int day, int hour, int minute, int second, int32_t microseconds,
                   bool gmt) {
  Set(year, month, day, hour, minute, second, microseconds, gmt);
}

void DateTime::Set(int32_t seconds, int32_t microseconds) {
  seconds_ = seconds;
  microseconds_ = microseconds;
}

bool DateTime::Set(int year, int month, int day, int hour, int minute, int second, int32_t microseconds,
                   bool gmt) {
  std::tm fields{};
  fields.tm_year = year - 1900;
  fields.tm_mon = month - 1;
  fields.tm_mday = day;
  fields.tm_hour = hour;
  fields.tm_min = minute;
  fields.tm_sec = second;
  // For local time, -1 lets mktime decide whether daylight saving applies; GMT never has it.
  fields.tm_isdst = gmt ? 0 : -1;
  // GMT fields go through timegm: mktime followed by subtracting the zone's standard offset is an hour
  // off wherever that offset has changed since the date (Europe/Minsk in 2010, for one).
  const std::time_t t = gmt ? timegm(&fields) : std::mktime(&fields);
  // On failure nothing is stored, so the previous value stays.
  if (t == -1) {
    return false;
  }
  // A time past the 32-bit range wraps to a negative second count.
  Set(Wrap32(t), microseconds);
  return true;
}

void DateTime::SetNow() { Set(Wrap32(std::time(nullptr)), 0); }

int DateTime::Year(bool gmt) const { return Fields(seconds_, gmt).tm_year + 1900; }
int DateTime::Month(bool gmt) const { return Fields(seconds_, gmt).tm_mon + 1; }
int DateTime::Day(bool gmt) const { return Fields(seconds_, gmt).tm_mday; }
int DateTime::Hour(bool gmt) const { return Fields(seconds_, gmt).tm_hour; }
int DateTime::Minute(bool gmt) const { return Fields(seconds_, gmt).tm_min; }
int DateTime::Second(bool gmt) const { return Fields(seconds_, gmt).tm_sec; }
int DateTime::Weekday(bool gmt) const { return Fields(seconds_, gmt).tm_wday; }

// For example, INT32_MAX plus 1 gives INT32_MIN.
void DateTime::AddSeconds(int32_t seconds) { seconds_ = Wrap32(int64_t{seconds_} + seconds); }
// The product is formed in 64 bits, so only the final sum wraps.
void DateTime::AddMinutes(int32_t minutes) { seconds_ = Wrap32(int64_t{seconds_} + int64_t{minutes} * 60); }
void DateTime::AddHours(int32_t hours) { seconds_ = Wrap32(int64_t{seconds_} + int64_t{hours} * 3600); }

int DateTime::DaysInMonth() const {
  // Always uses local fields, so the month can differ from the GMT month near midnight.
  const std::tm fields = Fields(seconds_, false);
  return DaysInMonth(fields.tm_year + 1900, fields.tm_mon + 1);
}

int DateTime::DaysInMonth(int year, int month) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // A month outside 1..12 returns 0 before the table is indexed.
  if (month < 1 || month > 12) {
    return 0;
  }
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

// Gregorian rule: 1900 is not a leap year, 2000 is.
bool DateTime::IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

bool DateTime::SameMinute(const DateTime& other, bool gmt) const {
  return SameFields(seconds_, other.seconds_, gmt, FieldDepth::kMinute);
}

bool DateTime::SameHour(const DateTime& other, bool gmt) const {
  return SameFields(seconds_, other.seconds_, gmt, FieldDepth::kHour);
}

bool DateTime::SameDay(const DateTime& other, bool gmt) const {
  return SameFields(seconds_, other.seconds_, gmt, FieldDepth::kDay);
}

std::string DateTime::Text(bool gmt, bool newline) const {
  const std::tm f = Fields(seconds_, gmt);
  char text[96];
  // Milliseconds truncates: 999,999 microseconds prints as .999.
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d.%03d%s", f.tm_year + 1900, f.tm_mon + 1,
                f.tm_mday, f.tm_hour, f.tm_min, f.tm_sec, Milliseconds(), newline ? "\n" : "");
  return text;
}

// The text is passed as a "%s" argument, so no character in it is read as a format directive.
void DateTime::Print(bool gmt) const { diag::Write("%s", Text(gmt, true).c_str()); }

}  // namespace orvanto::foundation
