/*
 * Prints the stored records as diagnostic lines and holds the date tests for the block-group
 * headers. Times are seconds turned into a local year, month and day through foundation::DateTime.
 * CoversDay compares a day with the calendar dates of a range's ends, and the version 4 index
 * header adds a consistency test.
 */
#include "recdb/Records.h"

#include <string>

#include "foundation/DateTime.h"
#include "foundation/Diagnostics.h"

namespace orvanto::recdb {
namespace {

std::string LocalText(uint32_t seconds) { return foundation::DateTime(int32_t(seconds), 0).Text(false, true); }

// The index header print of both versions (their fields differ only in place).
template <class Hdr>
void PrintIdxHdr(const Hdr& h) {
  foundation::diag::Write("DBDataIdxBlkHdr::print ---------------------------------------\n");
  std::string bits;
  // Channel 0 is the leftmost character: ch 0x0005 prints as 1010 followed by twelve zeros.
  for (int ch = 0; ch < 16; ++ch) {
    bits += (h.ch >> ch) & 1 ? '1' : '0';
  }
  foundation::diag::Write("ch: %s\n", bits.c_str());
  foundation::diag::Write("event:0x%04X\n", h.event);
  foundation::diag::Write("used:%d count:%d\n", h.used, int(h.count));
  foundation::diag::Write("start: %s", LocalText(h.start).c_str());
  foundation::diag::Write("end: %s", LocalText(h.end).c_str());
  for (int ch = 0; ch < 16; ++ch) {
    // Only channels that have a recorded time are listed.
    if (h.oldTime[ch] != 0) {
      foundation::diag::Write("ch:%d oldTime : %s", ch, LocalText(h.oldTime[ch]).c_str());
    }
  }
  foundation::diag::Write("-----------------------------------------------------------\n");
}

struct LocalDate {
  int year, month, day;
  explicit LocalDate(uint32_t seconds) {
    const foundation::DateTime t(int32_t(seconds), 0);
    year = t.Year();
    month = t.Month();
    day = t.Day();
  }
};

// -1, 0 or 1 as (year, month, day) is before, on or after the date; day -1 compares months only.
int Compare(int year, int month, int day, const LocalDate& date) {
  if (year != date.year) {
    return year < date.year ? -1 : 1;
  }
  if (month != date.month) {
    return month < date.month ? -1 : 1;
  }
  if (day == -1 || day == date.day) {
    return 0;
  }
  return day < date.day ? -1 : 1;
}

}  // namespace

void MasterIdxRecord::print() const {
  foundation::diag::Write("DBMasterIdx::print ----------------------------------\n");
  foundation::diag::Write("signature %04x version:%d type:%d codec:%d maxChannel:%d\n", signature, version, type, codec, maxChannel);
  // The counts are cast so that %lu matches its argument whatever width unsigned long has.
  foundation::diag::Write("totalBlkCount:%lu\n", static_cast<unsigned long>(totalBlkCount));
  foundation::diag::Write("totalBlkGrpCount:%lu\n", static_cast<unsigned long>(totalBlkGrpCount));
  foundation::diag::Write("-----------------------------------------------------\n");
}

void DBDataIdxBlkData::print() const {
  foundation::diag::Write("DBDataIdxBlkData::print -------------------------------\n");
  foundation::diag::Write("channel %d event:%04x\n", ch, event);
  foundation::diag::Write("DBDataIdxBlkData::print start: %s", LocalText(time).c_str());
  foundation::diag::Write("blkNo:%d offset:%d\n", int(blkNo), int(offset));
  foundation::diag::Write("-------------------------------------------------------\n");
}

// Both ends count, and only day numbers are compared, not times of day. A range from day 30 of
// month 1 to day 2 of month 2 covers day 1 of month 2, and with day -1 it covers both month 1 and
// month 2.
bool CoversDay(uint32_t start, uint32_t end, int year, int month, int day) {
  return Compare(year, month, day, LocalDate(start)) >= 0 && Compare(year, month, day, LocalDate(end)) <= 0;
}

namespace v4 {

// Valid when used is 0, 1 or 2 and every channel set in the ch mask has a non-zero oldTime: ch
// 0x0003 with oldTime[1] equal to 0 fails.
bool DBDataIdxBlkHdr::isValid() const {
  if (used > 2) {
    return false;
  }
  for (int c = 0; c < 16; ++c) {
    if (((ch >> c) & 1) && oldTime[c] == 0) {
      return false;
    }
  }
  return true;
}

// Both versions print through the same template, because their field names match.
void DBDataIdxBlkHdr::print() const { PrintIdxHdr(*this); }

}  // namespace v4

namespace v3 {
void DBDataIdxBlkHdr::print() const { PrintIdxHdr(*this); }
}  // namespace v3

}  // namespace orvanto::recdb
