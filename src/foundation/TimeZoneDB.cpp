#include "foundation/TimeZoneDB.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "foundation/Diagnostics.h"
#include "foundation/RegularFile.h"

namespace orvanto::foundation {

namespace {

// The CSV reader takes lines of at most 255 characters; the rest of a longer line is read as the
// next line, as the C library's line reader does with a buffer of that size.
constexpr int kCsvLineBuffer = 256;
constexpr int kZoneLineBuffer = 80;
constexpr int kColumns = 11;

// The recorder's rules take some 40 KiB; anything much larger is no such table.
constexpr long kMaxCsvBytes = 1 << 20;

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// A regular file opened for reading, never waiting on a FIFO nor reading a device without end; null
// (with a diagnostic line) otherwise.
File OpenTextFile(const std::string& path) {
  std::string problem;  // not shown: the line below is the rules' own text
  const int descriptor = OpenRegularFile(path, problem);
  std::FILE* file = descriptor < 0 ? nullptr : ::fdopen(descriptor, "r");
  if (!file) {
    if (descriptor >= 0) {
      ::close(descriptor);
    }
    diag::Write("could not open for reading '%s'\n", path.c_str());
  }
  return File(file);
}

bool Exists(const std::string& path) {
  std::error_code error;
  return std::filesystem::exists(path, error);
}

std::string_view Trim(std::string_view text) {
  constexpr std::string_view kSpace = " \t\r\n\v\f";
  const size_t first = text.find_first_not_of(kSpace);
  if (first == std::string_view::npos) {
    return {};
  }
  return text.substr(first, text.find_last_not_of(kSpace) - first + 1);
}

// Pieces between separators; empty pieces (adjacent separators) are dropped.
std::vector<std::string_view> Split(std::string_view text, char separator) {
  std::vector<std::string_view> pieces;
  size_t start = 0;
  while (start <= text.size()) {
    const size_t end = std::min(text.find(separator, start), text.size());
    if (end > start) {
      pieces.push_back(text.substr(start, end - start));
    }
    start = end + 1;
  }
  return pieces;
}

// A trimmed CSV piece without its quotes (its first and last character).
std::string Unquote(std::string_view piece) {
  const std::string_view trimmed = Trim(piece);
  return trimmed.size() < 2 ? std::string() : std::string(trimmed.substr(1, trimmed.size() - 2));
}

// Leading digits as an integer, 0 when there are none; clamped so that it can be negated.
int ToInt(std::string_view text) {
  const std::string copy(text);
  const long value = std::strtol(copy.c_str(), nullptr, 10);
  return static_cast<int>(std::clamp<long>(value, -INT32_MAX, INT32_MAX));
}

bool ToItem(const std::vector<std::string_view>& pieces, TZDBItem& item) {
  if (pieces.size() != kColumns) {
    return false;
  }
  std::string* fields[kColumns] = {&item.m_id,        &item.m_stdAbbr,          &item.m_stdName,
                                   &item.m_dstAbbr,   &item.m_dstName,          &item.m_gmtOffset,
                                   &item.m_dstAdj,    &item.m_dstStartDateRule, &item.m_startTime,
                                   &item.m_dstEndDateRule, &item.m_endTime};
  for (int i = 0; i < kColumns; ++i) {
    *fields[i] = Unquote(pieces[static_cast<size_t>(i)]);
  }
  return true;
}

struct HoursMinutesSeconds {
  int hours = 0;
  int minutes = 0;
  int seconds = 0;
};

// "+hh:mm[:ss]": the sign is dropped. False with fewer than two parts.
bool ParseSignedTime(std::string_view text, HoursMinutesSeconds& time) {
  const std::vector<std::string_view> parts = Split(text, ':');
  if (parts.size() < 2) {
    return false;
  }
  time.hours = ToInt(parts[0].substr(1));
  time.minutes = ToInt(parts[1]);
  time.seconds = parts.size() > 2 ? ToInt(parts[2]) : 0;
  return true;
}

// The day of rule n;weekday;month, weeks counted at Sundays; n = -1 with weekday 0 is the last
// Sunday. Now when no day of the month matches.
DateTime FindRuleDay(int year, int month, int n, int weekday) {
  const int days = DateTime::DaysInMonth(year, month);
  int week = 0;
  for (int day = 1; day <= days; ++day) {
    const DateTime midnight(year, month, day, 0, 0, 0, 0, false);
    const int dayOfWeek = midnight.Weekday(false);
    if (week + 1 == n && dayOfWeek == weekday) {
      return midnight;
    }
    if (dayOfWeek == 0) {
      const bool lastSunday = day + 7 > days;
      if (lastSunday && n == -1 && weekday == 0) {
        return midnight;
      }
      ++week;
    }
  }
  return DateTime();
}

}  // namespace

TimeZoneDB::TimeZoneDB(std::string csvPath, std::string zoneFilePath)
    : csvPath_(std::move(csvPath)), zoneFilePath_(std::move(zoneFilePath)) {
  if (!csvPath_.empty()) {
    load(csvPath_);
  }
  readZoneFile();
}

bool TimeZoneDB::load(const std::string& path) {
  if (!Exists(path)) {
    diag::Write("'%s' not found\n", path.c_str());
    return false;
  }
  const File file = OpenTextFile(path);
  if (!file) {
    return false;
  }
  char line[kCsvLineBuffer];
  while (std::fgets(line, sizeof line, file.get()) != nullptr) {
    if (std::ftell(file.get()) > kMaxCsvBytes) {
      diag::Write("'%s' is larger than %ld bytes: the rest is not read\n", path.c_str(), kMaxCsvBytes);
      break;
    }
    TZDBItem item;
    if (ToItem(Split(line, ','), item)) {
      zones_[item.m_id] = std::move(item);
    }
  }
  loadedPath_ = path;
  return true;
}

void TimeZoneDB::readZoneFile() {
  if (!Exists(zoneFilePath_)) {
    return;
  }
  const File file = OpenTextFile(zoneFilePath_);
  if (!file) {
    return;
  }
  char line[kZoneLineBuffer] = {};
  if (std::fgets(line, sizeof line, file.get()) == nullptr) {
    line[0] = '\0';
  }
  zoneName_ = Trim(line);
  currentZone_ = zoneNamed(zoneName_);
}

TZDBItem TimeZoneDB::zoneNamed(const std::string& id) const {
  const auto found = zones_.find(id);
  return found == zones_.end() ? TZDBItem{} : found->second;
}

bool TimeZoneDB::checkYear(int year) {
  if (loadedPath_ != csvPath_ && !load(csvPath_)) {
    diag::Write("TimeZoneDB::checkYear year:%d failed to read\n", year);
    return false;
  }
  // By the zone file's name rather than the current record's id, so that a zone missed because the
  // first load failed is found once a later load succeeds.
  if (!zoneName_.empty()) {
    currentZone_ = zoneNamed(zoneName_);
  }
  return true;
}

bool TimeZoneDB::getDstLocalEndTime(int year, DateTime& result) {
  if (!checkYear(year) || currentZone_.m_id.empty()) {
    return false;
  }
  const std::string& rule = currentZone_.m_dstEndDateRule;
  if (rule.empty()) {
    return false;
  }
  const std::vector<std::string_view> parts = Split(rule, ';');
  if (parts.size() != 3) {
    diag::Write("TimeZoneDB::getDstLocalEndTime invalid line:[%s]\n", rule.c_str());
    return false;
  }
  const int n = ToInt(parts[0]);
  const int weekday = ToInt(parts[1]);
  const int month = ToInt(parts[2]);
  const int day = FindRuleDay(year, month, n, weekday).Day(false);

  const std::string& endTime = currentZone_.m_endTime;
  if (endTime.empty()) {
    return false;
  }
  HoursMinutesSeconds time;
  if (!ParseSignedTime(endTime, time)) {
    diag::Write("TimeZoneDB::getDstLocalEndTime invalid line:[%s]\n", endTime.c_str());
    return false;
  }
  return result.Set(year, month, day, time.hours, time.minutes, time.seconds, 0, false);
}

bool TimeZoneDB::getDstRepeatStartTime(int year, DateTime& result) {
  if (!checkYear(year)) {
    return false;
  }
  HoursMinutesSeconds adjustment;
  ParseSignedTime(currentZone_.m_dstAdj, adjustment);
  DateTime end;
  if (!getDstLocalEndTime(year, end)) {
    return false;
  }
  end.AddHours(-adjustment.hours);
  end.AddMinutes(-adjustment.minutes);
  end.AddSeconds(-adjustment.seconds);
  result = end;
  return true;
}

}  // namespace orvanto::foundation
