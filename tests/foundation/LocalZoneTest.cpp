#include "foundation/LocalZone.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "foundation/DateTime.h"
#include "support/TestSupport.h"

namespace orvanto::foundation {

namespace {

namespace fs = std::filesystem;

constexpr const char* kNewYorkRow =
    "\"America/New_York\",\"EST\",\"Eastern Standard Time\",\"EDT\",\"Eastern Daylight Time\",\"-05:00:00\","
    "\"+01:00:00\",\"2;0;3\",\"+02:00:00\",\"1;0;11\",\"+02:00:00\"\n";

class LocalZoneTest : public ::testing::Test {
 protected:
  // Paths in the scratch folder: no zone file, no link; the system's zone database.
  LocalZonePaths Paths() const {
    LocalZonePaths paths;
    paths.zoneFile = dir_.File("timezone");
    paths.localtimeLink = dir_.File("localtime");
    return paths;
  }
  // The local text of a time once the zone is in use.
  static std::string LocalText(const LocalZone& zone, int32_t seconds) {
    const test::ScopedTimeZone keep("UTC0");  // restores TZ afterwards
    UseLocalZone(zone);
    return DateTime(seconds, 0).Text(false);
  }

  test::TempDir dir_;
};

// The zone file first, then the link, then TZ; each found zone shows its own local time.
TEST_F(LocalZoneTest, TheZoneFileThenTheLocaltimeLinkThenTz) {
  LocalZonePaths paths = Paths();
  fs::create_symlink("/usr/share/zoneinfo/Asia/Tokyo", paths.localtimeLink);
  dir_.Write("timezone", "America/New_York\n");

  LocalZone zone = FindLocalZone(paths, "Europe/Paris");
  EXPECT_EQ(zone.Description(), "America/New_York (" + paths.zoneFile + ")");
  EXPECT_EQ(LocalText(zone, 1700000000), "2023-11-14 17:13:20.000");

  fs::remove(paths.zoneFile);
  zone = FindLocalZone(paths, "Europe/Paris");
  EXPECT_EQ(zone.Description(), "Asia/Tokyo (" + paths.localtimeLink + ")");
  EXPECT_EQ(LocalText(zone, 1700000000), "2023-11-15 07:13:20.000");

  fs::remove(paths.localtimeLink);
  zone = FindLocalZone(paths, "Europe/Paris");
  EXPECT_EQ(zone.Description(), "Europe/Paris (TZ)");
  EXPECT_EQ(LocalText(zone, 1700000000), "2023-11-14 23:13:20.000");
  zone = FindLocalZone(paths, "MSK-3");  // a rule of its own, as the C library reads it
  EXPECT_TRUE(zone.known);
  EXPECT_EQ(LocalText(zone, 1700000000), "2023-11-15 01:13:20.000");
}

// Nothing names a zone, or the named zone is not in the database: UTC, and it says why.
TEST_F(LocalZoneTest, AZoneThatCannotBeToldIsSaidSo) {
  LocalZonePaths paths = Paths();
  LocalZone zone = FindLocalZone(paths, nullptr);
  EXPECT_FALSE(zone.known);
  EXPECT_EQ(zone.name, "UTC");
  EXPECT_NE(zone.Description().find("no time zone is set"), std::string::npos) << zone.Description();
  EXPECT_EQ(LocalText(zone, 1700000000), "2023-11-14 22:13:20.000");

  dir_.Write("timezone", "Atlantis/Capital\n");
  zone = FindLocalZone(paths, "");
  EXPECT_FALSE(zone.known);
  EXPECT_NE(zone.Description().find("Atlantis/Capital named by " + paths.zoneFile + " is not in the time-zone database"),
            std::string::npos)
      << zone.Description();
  dir_.Write("timezone", "../../etc/passwd\n");
  EXPECT_FALSE(FindLocalZone(paths, nullptr).known);
}

// A rules table given for the zone decides: its row becomes the rule, daylight saving time included.
TEST_F(LocalZoneTest, AGivenRulesTableWins) {
  LocalZonePaths paths = Paths();
  dir_.Write("timezone", "America/New_York\n");
  // The recorder's own row for the zone, an hour off the database's, shows that the table is used.
  std::string row = kNewYorkRow;
  row.replace(row.find("-05:00:00"), 9, "-04:00:00");
  paths.rulesCsv = dir_.Write("zones.csv", row);
  const LocalZone zone = FindLocalZone(paths, nullptr);
  EXPECT_EQ(zone.Description(), "America/New_York (rules of " + paths.rulesCsv + ")");
  EXPECT_EQ(zone.rule, "<EST>4:00:00<EDT>3:00:00,M3.2.0/2:00:00,M11.1.0/2:00:00");
  EXPECT_EQ(LocalText(zone, 1700000000), "2023-11-14 18:13:20.000");  // standard time
  EXPECT_EQ(LocalText(zone, 1690000000), "2023-07-22 01:26:40.000");  // daylight saving time

  paths.rulesCsv = dir_.Write("other.csv", std::string(kNewYorkRow).replace(1, 16, "Europe/Nowhere.."));
  EXPECT_EQ(FindLocalZone(paths, nullptr).Description(), "America/New_York (" + paths.zoneFile + ")");
}

TEST_F(LocalZoneTest, RowsAsPosixRules) {
  TZDBItem item;
  item.m_stdAbbr = "IST";
  item.m_gmtOffset = "+05:30:00";
  EXPECT_EQ(PosixRule(item), "<IST>-5:30:00");
  item.m_dstAbbr = "X";
  item.m_dstAdj = "+01:00:00";
  item.m_dstStartDateRule = "-1;0;3";
  item.m_startTime = "+01:00:00";
  item.m_dstEndDateRule = "-1;0;10";
  item.m_endTime = "+02:00:00";
  EXPECT_EQ(PosixRule(item), "<IST>-5:30:00<X>-6:30:00,M3.5.0/1:00:00,M10.5.0/2:00:00");
  for (const char* bad : {"", "05:00", "+5", "+99:00:00"}) {
    item.m_gmtOffset = bad;
    EXPECT_EQ(PosixRule(item), "") << bad;
  }
}

}  // namespace

}  // namespace orvanto::foundation
