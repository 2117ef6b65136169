/*
 * Tests TimeZoneDB, built from a CSV of zone rows and a file naming the current zone. Lines that
 * split into eleven non-empty comma-separated pieces load as zones keyed by their first column,
 * while ten pieces do not; the zone file's trimmed name picks currentZone. getDstLocalEndTime
 * turns the current zone's week;weekday;month end rule and end time into a local DateTime for a
 * year, and getDstRepeatStartTime gives the start of the hour repeated before it. Problems go as
 * lines to the diagnostics that diag::Capture collects, and checkYear retries a CSV that was
 * missing.
 */
#include "foundation/TimeZoneDB.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <random>
#include <string>

#include "foundation/Diagnostics.h"
#include "support/TestSupport.h"

namespace orvanto::foundation {

namespace {

// The title row also has eleven columns, so it loads as a zone with id ID.
const std::string kTitle =
    "\"ID\",\"STD ABBR\",\"STD NAME\",\"DST ABBR\",\"DST NAME\",\"GMT offset\",\"DST adjustment\","
    "\"DST Start Date rule\",\"Start time\",\"DST End date rule\",\"End time\"\n";

// One CSV line of a zone whose other columns do not matter here.
std::string ZoneLine(const std::string& id, const std::string& endRule, const std::string& endTime,
                     const std::string& adjustment = "+01:00:00") {
  // Columns: id, standard abbreviation and name, daylight abbreviation and name, a +03:00:00
  // offset, the adjustment, a last-Sunday-of-March start at 02:00, then the end rule and end time
  // under test.
  return "\"" + id + "\",\"STD\",\"Standard\",\"DST\",\"Daylight\",\"+03:00:00\",\"" + adjustment +
         "\",\"-1;0;3\",\"+02:00:00\",\"" + endRule + "\",\"" + endTime + "\"\n";
}

class TimeZoneDBTest : public ::testing::Test {
 protected:
  // Writes the CSV (title line first) and a zone file naming `zone`.
  void Write(const std::string& zones, const std::string& zone) {
    dir_.Write("zones.csv", kTitle + zones);
    dir_.Write("timezone", zone + "\n");
  }
  TimeZoneDB Database() const { return TimeZoneDB(csv_, zoneFile_); }

  test::TempDir dir_;
  // Both paths use dir_, so it must stay declared before them, since members initialise in
  // declaration order.
  std::string csv_ = dir_.File("zones.csv");
  std::string zoneFile_ = dir_.File("timezone");
};

TEST_F(TimeZoneDBTest, LastSundayOfOctoberAndTheRepeatedHour) {
  // A POSIX rule for UTC+3 with summer time ending on the last Sunday of October at 03:00 makes
  // local conversion agree with the CSV row.
  test::ScopedTimeZone zone("MSK-3MSD,M3.5.0/2,M10.5.0/3");
  Write(ZoneLine("Europe/Moscow", "-1;0;10", "+03:00:00"), "Europe/Moscow");
  TimeZoneDB db = Database();
  EXPECT_EQ(db.currentZone().m_id, "Europe/Moscow");

  DateTime end, repeat;
  ASSERT_TRUE(db.getDstLocalEndTime(2010, end));
  EXPECT_EQ(end.Text(false), "2010-10-31 03:00:00.000");
  ASSERT_TRUE(db.getDstRepeatStartTime(2010, repeat));
  // The repeat starts one adjustment before the end: 03:00 less 1:00 is 02:00.
  EXPECT_EQ(repeat.Text(false), "2010-10-31 02:00:00.000");
  EXPECT_EQ(end.Seconds() - repeat.Seconds(), 3600);
  EXPECT_EQ(repeat.Text(true), "2010-10-30 23:00:00.000");  // the second 02:00, in standard time
}

TEST_F(TimeZoneDBTest, RulesCountWeeksAtSundays) {
  test::ScopedTimeZone zone("UTC0");
  struct Case {
    const char* rule;
    int year, month, day;
  };
  // In October 2010 Sundays fall on the 3rd, 10th, 17th, 24th and 31st, so the fifth Sunday and
  // the last one are both the 31st; February 2011 has 28 days and its last Sunday is the 27th.
  for (const Case c : {Case{"2;0;3", 2011, 3, 13}, Case{"1;0;11", 2010, 11, 7}, Case{"-1;0;10", 2010, 10, 31},
                       Case{"5;0;10", 2010, 10, 31}, Case{"-1;0;2", 2011, 2, 27}, Case{"-1;0;3", 2013, 3, 31},
                       Case{"2;1;3", 2011, 3, 7}}) {
    SCOPED_TRACE(c.rule);
    Write(ZoneLine("Test/Zone", c.rule, "+02:30:15"), "Test/Zone");
    TimeZoneDB db = Database();
    DateTime end;
    ASSERT_TRUE(db.getDstLocalEndTime(c.year, end));
    EXPECT_EQ(end.Year(false), c.year);
    EXPECT_EQ(end.Month(false), c.month);
    EXPECT_EQ(end.Day(false), c.day);
    EXPECT_EQ(end.Text(false).substr(11), "02:30:15.000");
  }
}

TEST_F(TimeZoneDBTest, MalformedRulesGiveFalseAndALine) {
  struct Case {
    const char* rule;
    const char* endTime;
    const char* line;  // expected diagnostic, empty for none
  };
  // An end rule with two or four fields, or an end time without colons, is logged with the bad
  // text; an empty rule or end time fails without a line.
  for (const Case c : {Case{"1;0", "+02:00:00", "TimeZoneDB::getDstLocalEndTime invalid line:[1;0]\n"},
                       Case{"1;0;3;4", "+02:00:00", "TimeZoneDB::getDstLocalEndTime invalid line:[1;0;3;4]\n"},
                       Case{"1;0;3", "+0200", "TimeZoneDB::getDstLocalEndTime invalid line:[+0200]\n"},
                       Case{"", "+02:00:00", ""}, Case{"1;0;3", "", ""}}) {
    SCOPED_TRACE(c.rule);
    Write(ZoneLine("Test/Zone", c.rule, c.endTime), "Test/Zone");
    TimeZoneDB db = Database();
    diag::Capture capture;
    DateTime end(1, 2), repeat(3, 4);
    EXPECT_FALSE(db.getDstLocalEndTime(2010, end));
    EXPECT_FALSE(db.getDstRepeatStartTime(2010, repeat));
    EXPECT_EQ(end, DateTime(1, 2));
    EXPECT_EQ(repeat, DateTime(3, 4));
    // Each of the two calls writes the line once, and a failed call leaves its DateTime as it was.
    EXPECT_EQ(capture.Text(), std::string(c.line) + c.line);
  }
}

TEST_F(TimeZoneDBTest, AMalformedAdjustmentRepeatsNothing) {
  test::ScopedTimeZone zone("UTC0");
  // The adjustment "1" is not in HH:MM:SS form, so the repeated span is zero and the repeat starts
  // at the end.
  Write(ZoneLine("Test/Zone", "-1;0;10", "+03:00:00", "1"), "Test/Zone");
  TimeZoneDB db = Database();
  DateTime end, repeat;
  ASSERT_TRUE(db.getDstLocalEndTime(2010, end));
  ASSERT_TRUE(db.getDstRepeatStartTime(2010, repeat));
  EXPECT_EQ(repeat, end);
}

TEST_F(TimeZoneDBTest, OnlyElevenColumnLinesAreZones) {
  const std::string ten = "\"Test/Ten\",\"A\",\"B\",\"C\",\"D\",\"+00:00:00\",\"+01:00:00\",\"1;0;3\",\"+02:00:00\","
                          "\"-1;0;10\"\n";
  // Two pairs of adjacent commas give no pieces, so this line still splits into eleven, and its
  // end time is the last piece.
  const std::string emptyPieces = "\"Test/Gaps\",,\"A\",\"B\",\"C\",\"D\",\"+00:00:00\",\"+01:00:00\",\"1;0;3\","
                                  "\"+02:00:00\",\"-1;0;10\",,\"+02:00:00\"\n";
  Write(ten + emptyPieces + ZoneLine("Test/Good", "-1;0;10", "+03:00:00"), "Test/Ten");
  TimeZoneDB db = Database();
  EXPECT_EQ(db.zones().count("Test/Ten"), 0u);
  EXPECT_EQ(db.zones().count("Test/Gaps"), 1u);  // adjacent commas make no piece
  EXPECT_EQ(db.zones().count("Test/Good"), 1u);
  EXPECT_EQ(db.zones().count("ID"), 1u);  // the title line reads like a zone
  EXPECT_EQ(db.zones().at("Test/Gaps").m_endTime, "+02:00:00");
  // The zone file names Test/Ten, which did not load, so the current zone is empty and no end time
  // is found.
  EXPECT_EQ(db.currentZone().m_id, "");
  DateTime end;
  EXPECT_FALSE(db.getDstLocalEndTime(2010, end));
}

TEST_F(TimeZoneDBTest, ZoneFileNameIsTrimmedAndCutAt79Characters) {
  Write(ZoneLine("Test/Zone", "-1;0;10", "+03:00:00"), "  \tTest/Zone \r");
  EXPECT_EQ(Database().currentZone().m_id, "Test/Zone");

  const std::string longName(79, 'Z');
  // The read stops after 79 characters, so "tail" is dropped and the name matches the row.
  Write(ZoneLine(longName, "-1;0;10", "+03:00:00"), longName + "tail");
  EXPECT_EQ(Database().currentZone().m_id, longName);
}

TEST_F(TimeZoneDBTest, WithoutAZoneFileNoDstQuestionSucceeds) {
  Write(ZoneLine("Test/Zone", "-1;0;10", "+03:00:00"), "Test/Zone");
  diag::Capture capture;
  TimeZoneDB db(csv_, dir_.File("missing-timezone"));
  DateTime end, repeat;
  // The CSV loaded, so checkYear passes, but with no current zone both DST queries fail without a
  // diagnostic.
  EXPECT_TRUE(db.checkYear(2010));
  EXPECT_FALSE(db.getDstLocalEndTime(2010, end));
  EXPECT_FALSE(db.getDstRepeatStartTime(2010, repeat));
  EXPECT_EQ(capture.Text(), "");
}

TEST_F(TimeZoneDBTest, AMissingCsvIsRetriedByCheckYear) {
  dir_.Write("timezone", "Test/Zone\n");
  diag::Capture capture;
  TimeZoneDB db = Database();
  // A missing CSV is reported once at construction and leaves loadedPath empty.
  EXPECT_EQ(capture.Text(), "'" + csv_ + "' not found\n");
  EXPECT_EQ(db.loadedPath(), "");

  capture.Clear();
  DateTime end;
  EXPECT_FALSE(db.checkYear(2010));
  EXPECT_FALSE(db.getDstLocalEndTime(2010, end));
  // Both checkYear and getDstLocalEndTime retry the load, so the pair of lines appears twice.
  const std::string failed = "'" + csv_ + "' not found\nTimeZoneDB::checkYear year:2010 failed to read\n";
  EXPECT_EQ(capture.Text(), failed + failed);

  // Once the file is there, the zone named by the zone file is found.
  dir_.Write("zones.csv", kTitle + ZoneLine("Test/Zone", "-1;0;10", "+03:00:00"));
  EXPECT_TRUE(db.checkYear(2010));
  EXPECT_EQ(db.loadedPath(), csv_);
  EXPECT_TRUE(db.getDstLocalEndTime(2010, end));
}

// A UNIX socket exists as a file but cannot be opened, not even by root.
std::string MakeUnopenable(const std::string& path) {
  // bind creates the socket's file in the folder; the file stays after close, and opening it for
  // reading fails.
  const int socketFd = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  EXPECT_EQ(bind(socketFd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  close(socketFd);
  return path;
}

TEST_F(TimeZoneDBTest, UnopenableFilesGiveTheirLines) {
  const std::string csv = MakeUnopenable(dir_.File("csv.sock"));
  const std::string zoneFile = MakeUnopenable(dir_.File("zone.sock"));
  diag::Capture capture;
  TimeZoneDB db(csv, zoneFile);
  // Each unopenable file gives its own line, the CSV first, and a later load of the CSV still
  // fails.
  EXPECT_EQ(capture.Text(), "could not open for reading '" + csv + "'\ncould not open for reading '" + zoneFile +
                                "'\n");
  EXPECT_FALSE(db.load(csv));
}

// Lines are read 255 characters at a time: the rest of a longer line is read as the next line.
TEST_F(TimeZoneDBTest, OverlongLinesAreCutInto255CharacterPieces) {
  // 300 x characters at offset 20 push the line past 255, so Test/Long never loads as one
  // eleven-piece line.
  const std::string longLine = ZoneLine("Test/Long", "-1;0;10", "+03:00:00").insert(20, 300, 'x');
  // 254 characters and the comma fill one 255-character read exactly, so the zone line behind them
  // starts a new piece and loads as Test/Tail.
  const std::string filler(255 - 1, 'y');
  const std::string tailIsAZone = filler + "," + ZoneLine("Test/Tail", "-1;0;10", "+03:00:00");
  Write(longLine + tailIsAZone + ZoneLine("Test/After", "-1;0;10", "+03:00:00"), "Test/After");
  TimeZoneDB db = Database();
  EXPECT_EQ(db.zones().count("Test/Long"), 0u);
  EXPECT_EQ(db.zones().count("Test/Tail"), 1u);
  EXPECT_EQ(db.currentZone().m_id, "Test/After");
}

TEST_F(TimeZoneDBTest, BinaryGarbageLoadsWithoutHarm) {
  std::mt19937 random(1234);
  std::string garbage(64 * 1024 - 1024, '\0');
  for (char& byte : garbage) {
    byte = static_cast<char>(random());
  }
  garbage += "\n" + ZoneLine("Test/Zone", "-1;0;10", "+03:00:00");
  dir_.Write("zones.csv", garbage);
  // A zone file of control bytes, a NUL and 0xFF names no loaded zone, so checkYear passes but no
  // end time is found.
  dir_.Write("timezone", std::string(200, '\x01') + std::string("\0\xff", 2));
  TimeZoneDB db = Database();
  EXPECT_EQ(db.loadedPath(), csv_);
  EXPECT_EQ(db.zones().count("Test/Zone"), 1u);
  EXPECT_TRUE(db.checkYear(2010));
  DateTime end;
  EXPECT_FALSE(db.getDstLocalEndTime(2010, end));
}

}  // namespace

}  // namespace orvanto::foundation
