#pragma once
// A point in time as the recorder stores it: signed 32-bit UTC seconds since 1970 plus microseconds.
// Calendar fields come from the C library (gmtime_r / localtime_r) in GMT or in the process's TZ.

#include <cstdint>
#include <string>

namespace orvanto::foundation {

class DateTime {
 public:
  DateTime();  // now, whole seconds
  DateTime(int32_t seconds, int32_t microseconds);
  DateTime(int year, int month, int day, int hour, int minute, int second, int32_t microseconds, bool gmt);

  void Set(int32_t seconds, int32_t microseconds);
  // False (value unchanged) when the C library cannot convert the fields.
  bool Set(int year, int month, int day, int hour, int minute, int second, int32_t microseconds, bool gmt);
  void SetNow();

  int32_t Seconds() const { return seconds_; }
  int32_t Microseconds() const { return microseconds_; }
  int32_t Milliseconds() const { return microseconds_ / 1000; }

  int Year(bool gmt = false) const;
  int Month(bool gmt = false) const;  // 1..12
  int Day(bool gmt = false) const;
  int Hour(bool gmt = false) const;
  int Minute(bool gmt = false) const;
  int Second(bool gmt = false) const;
  int Weekday(bool gmt = false) const;  // 0 = Sunday

  void AddSeconds(int32_t seconds);
  void AddMinutes(int32_t minutes);
  void AddHours(int32_t hours);

  int DaysInMonth() const;  // of the value's local month
  static int DaysInMonth(int year, int month);
  static bool IsLeapYear(int year);

  bool SameMinute(const DateTime& other, bool gmt) const;
  bool SameHour(const DateTime& other, bool gmt) const;
  bool SameDay(const DateTime& other, bool gmt) const;

  // "%04d-%02d-%02d %02d:%02d:%02d.%03d", optionally followed by "\n".
  std::string Text(bool gmt, bool newline = false) const;
  void Print(bool gmt) const;  // the text with its newline, as one diagnostic line

  friend bool operator==(const DateTime& a, const DateTime& b) {
    return a.seconds_ == b.seconds_ && a.microseconds_ == b.microseconds_;
  }
  friend bool operator<(const DateTime& a, const DateTime& b) {
    return a.seconds_ != b.seconds_ ? a.seconds_ < b.seconds_ : a.microseconds_ < b.microseconds_;
  }
  friend bool operator>(const DateTime& a, const DateTime& b) { return b < a; }
  friend bool operator<=(const DateTime& a, const DateTime& b) { return !(b < a); }
  friend bool operator>=(const DateTime& a, const DateTime& b) { return !(a < b); }

 private:
  int32_t seconds_ = 0;
  int32_t microseconds_ = 0;
};

}  // namespace orvanto::foundation
