// The time verb shows local times in the system's zone (the zone file's, else /etc/localtime's, else
// TZ's), or by the rules table given for that zone, and says which zone it is.

#include <gtest/gtest.h>

#include <string>

#include "support/CliRun.h"

namespace orvanto::cli {

namespace {

TEST(TimeVerbTest, LocalTimesAreInTheNamedZoneAndSaySo) {
  test::TempDir dir;
  const std::string zoneFile = dir.Write("timezone", "America/New_York\n");
  test::CliResult run = test::RunCli("--zone-file " + zoneFile + " --json time 1700000000", dir.Path());
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, "{\"seconds\":1700000000,\"usec\":0,\"text\":\"2023-11-14 17:13:20.000\",\"zone\":\"America/New_York (" +
                         zoneFile + ")\"}\n");

  // The recorder's rules for the zone win: here an hour east of the database's.
  const std::string rules = dir.Write(
      "zones.csv",
      "\"America/New_York\",\"EST\",\"Eastern Standard Time\",\"EDT\",\"Eastern Daylight Time\",\"-04:00:00\","
      "\"+01:00:00\",\"2;0;3\",\"+02:00:00\",\"1;0;11\",\"+02:00:00\"\n");
  run = test::RunCli("--zone-file " + zoneFile + " --tz-csv " + rules + " time 1700000000", dir.Path());
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.out.find("text=2023-11-14 18:13:20.000"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("rules of " + rules), std::string::npos) << run.out;

  run = test::RunCli("--zone-file " + zoneFile + " time 1700000000 --gmt", dir.Path());
  EXPECT_NE(run.out.find("text=2023-11-14 22:13:20.000 zone=GMT"), std::string::npos) << run.out;
}

}  // namespace

}  // namespace orvanto::cli
