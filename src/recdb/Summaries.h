#pragma once
// The month and day summaries that the reader fills from block-group headers and index blocks:
// one cell per day of a month, one cell per channel, hour and minute of a day. The same in both
// database versions.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace orvanto::recdb {

struct DBMonthCell {
  uint8_t hasData = 0;
  int32_t day = -1;
  uint8_t dst = 0;
  uint16_t ch = 0;
  uint16_t event = 0;
  int32_t diskNo = -1;
  int32_t blkGrpNo = -1;
  int32_t blkNo = -1;
};
static_assert(sizeof(DBMonthCell) == 28 && offsetof(DBMonthCell, dst) == 8 && offsetof(DBMonthCell, ch) == 10);

class DBMonth {
 public:
  void set(int year, int month) {
    year_ = year;
    month_ = month;
  }
  void reset() { cells_.fill(DBMonthCell{}); }
  int year() const { return year_; }
  int month() const { return month_; }
  DBMonthCell& cell(int day) { return cells_.at(size_t(day - 1)); }  // day 1..31
  const DBMonthCell& cell(int day) const { return cells_.at(size_t(day - 1)); }

 private:
  int year_ = 0;
  int month_ = 0;
  std::array<DBMonthCell, 31> cells_{};
};

struct DBDayCell {
  uint8_t hasData = 0;
  int32_t reserved = 0;
  int32_t hour = -1;
  int32_t minute = -1;
  uint16_t ch = 0;
  uint16_t event = 0;
  int32_t diskNo = -1;
  int32_t blkGrpNo = -1;
  int32_t blkNo = -1;
};
static_assert(sizeof(DBDayCell) == 32 && offsetof(DBDayCell, ch) == 16 && offsetof(DBDayCell, blkNo) == 28);

class DBDay {
 public:
  static constexpr int kChannels = 16;
  DBDay() : cells_(kChannels * 24 * 60) {}
  void set(int year, int month, int day) {
    year_ = year;
    month_ = month;
    day_ = day;
  }
  void reset() { std::fill(cells_.begin(), cells_.end(), DBDayCell{}); }
  int year() const { return year_; }
  int month() const { return month_; }
  int day() const { return day_; }
  DBDayCell& cell(int ch, int hour, int minute) { return cells_.at(size_t(ch * 1440 + hour * 60 + minute)); }
  const DBDayCell& cell(int ch, int hour, int minute) const { return cells_.at(size_t(ch * 1440 + hour * 60 + minute)); }

 private:
  int year_ = 0;
  int month_ = 0;
  int day_ = 0;
  std::vector<DBDayCell> cells_;
};

namespace v4 {
using recdb::DBDay;
using recdb::DBMonth;
}  // namespace v4
namespace v3 {
using recdb::DBDay;
using recdb::DBMonth;
}  // namespace v3

}  // namespace orvanto::recdb
