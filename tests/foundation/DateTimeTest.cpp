/*
 * Tests a date-and-time value made of 32-bit seconds plus microseconds. It covers text to the
 * millisecond, building from calendar fields read as GMT or local time, field getters, wrapping
 * arithmetic, month lengths, ordering, and same-minute, same-hour and same-day checks.
 * Zone-dependent cases run inside a scoped time zone.
 */
#include "foundation/DateTime.h"

#include <gtest/gtest.h>

#include <climits>

#include "foundation/Diagnostics.h"
#include "support/TestSupport.h"

namespace orvanto::foundation {

namespace {

constexpr int32_t k20100331 = 1'269'993'600;  // 2010-03-31 00:00:00 UTC

TEST(DateTime, TextShowsMillisecondsInGmt) {
  // 1,500 microseconds prints as .001: the text truncates to whole milliseconds.
  const DateTime value(0, 1'500);
  EXPECT_EQ(value.Text(true), "1970-01-01 00:00:00.001");
  EXPECT_EQ(value.Text(true, true), "1970-01-01 00:00:00.001\n");
  EXPECT_EQ(value.Milliseconds(), 1);
}

TEST(DateTime, TextInLocalTimeFollowsTheZone) {
  test::ScopedTimeZone zone("EST5EDT,M3.2.0,M11.1.0");
  // On 2010-03-31 this zone is 4 hours behind UTC, so midnight UTC prints as 20:00 the day before;
  // 999,999 microseconds shows as .999 with no carry into the next second.
  EXPECT_EQ(DateTime(k20100331, 999'999).Text(false), "2010-03-30 20:00:00.999");
}

TEST(DateTime, PrintWritesTheTextAsOneLine) {
  diag::Capture capture;
  DateTime(k20100331, 250'000).Print(true);
  EXPECT_EQ(capture.Text(), "2010-03-31 00:00:00.250\n");
}

// The GMT fields must give the same seconds whatever the machine's zone, also where the zone's
// standard offset in 2010 differs from today's (Minsk) or where its DST is negative (Dublin).
TEST(DateTime, GmtFieldsGiveTheSameSecondsInEveryZone) {
  // The list includes named zones with half- and quarter-hour offsets and a +14 hour offset, so
  // any local offset leaking into the GMT fields would shift the seconds.
  for (const char* zone : {"UTC0", "EST5EDT,M3.2.0,M11.1.0", "MSK-3MSD,M3.5.0/2,M10.5.0/3", "Europe/Minsk",
                           "Europe/Moscow", "Europe/Dublin", "America/Sao_Paulo", "Australia/Lord_Howe",
                           "Asia/Kathmandu", "Pacific/Kiritimati"}) {
    SCOPED_TRACE(zone);
    test::ScopedTimeZone scoped(zone);
    // The final true reads the fields as GMT; 7 is the microseconds.
    const DateTime value(2010, 3, 31, 0, 0, 0, 7, true);
    EXPECT_EQ(value.Seconds(), k20100331);
    EXPECT_EQ(value.Microseconds(), 7);
    EXPECT_EQ(value.Hour(true), 0);
  }
}

TEST(DateTime, LocalFieldsUseTheZoneAndItsDaylightSavingTime) {
  test::ScopedTimeZone zone("EST5EDT,M3.2.0,M11.1.0");
  const DateTime summer(2010, 3, 31, 0, 0, 0, 0, false);  // EDT, UTC-4
  // In EDT, local midnight is 04:00 UTC, so the seconds equal UTC midnight plus four hours.
  EXPECT_EQ(summer.Seconds(), k20100331 + 4 * 3600);
  EXPECT_EQ(summer.Hour(false), 0);
  EXPECT_EQ(summer.Hour(true), 4);
  const DateTime winter(2010, 1, 31, 0, 0, 0, 0, false);  // EST, UTC-5
  EXPECT_EQ(winter.Hour(true), 5);
}

TEST(DateTime, SetFromFieldsReturnsTrueAndKeepsMicroseconds) {
  DateTime value(5, 5);
  ASSERT_TRUE(value.Set(2010, 3, 31, 12, 34, 56, 123'456, true));
  EXPECT_EQ(value.Seconds(), k20100331 + 12 * 3600 + 34 * 60 + 56);
  EXPECT_EQ(value.Text(true), "2010-03-31 12:34:56.123");
}

TEST(DateTime, CalendarFieldsInGmt) {
  const DateTime value(k20100331 + 13 * 3600 + 14 * 60 + 15, 0);
  EXPECT_EQ(value.Year(true), 2010);
  EXPECT_EQ(value.Month(true), 3);
  EXPECT_EQ(value.Day(true), 31);
  EXPECT_EQ(value.Hour(true), 13);
  EXPECT_EQ(value.Minute(true), 14);
  EXPECT_EQ(value.Second(true), 15);
  // With Wednesday as 3, counting starts from Sunday as 0.
  EXPECT_EQ(value.Weekday(true), 3);  // Wednesday
}

TEST(DateTime, NowHasWholeSeconds) {
  const DateTime now;
  EXPECT_EQ(now.Microseconds(), 0);
  EXPECT_GT(now.Seconds(), k20100331);
}

TEST(DateTime, AddingWrapsLikeThirtyTwoBitSeconds) {
  DateTime value(k20100331, 0);
  value.AddSeconds(-1);
  value.AddMinutes(2);
  value.AddHours(-3);
  EXPECT_EQ(value.Seconds(), k20100331 - 1 + 120 - 3 * 3600);

  DateTime edge(INT32_MAX, 0);
  edge.AddSeconds(1);
  EXPECT_EQ(edge.Seconds(), INT32_MIN);
  // These sums fall far outside the 32-bit range; the calls only need to finish, and no result is
  // checked.
  edge.AddHours(INT32_MAX);  // far past the range: wraps, never undefined
  edge.AddMinutes(INT32_MIN);
}

TEST(DateTime, DaysInMonth) {
  struct Case {
    int year, month, days;
  };
  // 1900 is a century year not divisible by 400, so it has 28 days in February; months 0 and 13
  // give 0.
  for (const Case c : {Case{2000, 2, 29}, Case{1900, 2, 28}, Case{2012, 2, 29}, Case{2011, 2, 28},
                       Case{2011, 1, 31}, Case{2011, 4, 30}, Case{2011, 12, 31}, Case{2011, 0, 0},
                       Case{2011, 13, 0}}) {
    EXPECT_EQ(DateTime::DaysInMonth(c.year, c.month), c.days) << c.year << "-" << c.month;
  }
  test::ScopedTimeZone zone("UTC0");
  EXPECT_EQ(DateTime(2012, 2, 10, 0, 0, 0, 0, false).DaysInMonth(), 29);
}

TEST(DateTime, ComparesSecondsThenMicroseconds) {
  const DateTime a(10, 999'999), b(11, 0), c(11, 1);
  EXPECT_LT(a, b);
  EXPECT_LT(b, c);
  EXPECT_GT(c, a);
  EXPECT_LE(b, DateTime(11, 0));
  EXPECT_GE(b, DateTime(11, 0));
  EXPECT_FALSE(c <= b);
  EXPECT_EQ(b, DateTime(11, 0));
}

TEST(DateTime, SameMinuteHourDay) {
  struct Case {
    int32_t offset;  // from 2010-03-31 10:20:30 UTC
    bool minute, hour, day;
  };
  const DateTime base(k20100331 + 10 * 3600 + 20 * 60 + 30, 0);
  // From 10:20:30: +29 s stays in 10:20, +30 s reaches 10:21:00, -31 s goes back to 10:19:59, +40
  // min reaches 11:00:30, and +24 h lands on the next day.
  for (const Case c : {Case{29, true, true, true}, Case{30, false, true, true}, Case{-31, false, true, true},
                       Case{40 * 60, false, false, true}, Case{24 * 3600, false, false, false},
                       Case{31 * 24 * 3600, false, false, false}}) {
    const DateTime other(base.Seconds() + c.offset, 0);
    EXPECT_EQ(base.SameMinute(other, true), c.minute) << c.offset;
    EXPECT_EQ(base.SameHour(other, true), c.hour) << c.offset;
    EXPECT_EQ(base.SameDay(other, true), c.day) << c.offset;
  }
}

TEST(DateTime, SameDayDependsOnTheZone) {
  test::ScopedTimeZone zone("EST5EDT,M3.2.0,M11.1.0");
  // 22:00 on 30 March and 08:00 on 31 March local time fall on one GMT day but on two local days.
  const DateTime lateUtc(k20100331 + 2 * 3600, 0);  // 2010-03-30 22:00 local
  const DateTime noonUtc(k20100331 + 12 * 3600, 0);
  EXPECT_TRUE(lateUtc.SameDay(noonUtc, true));
  EXPECT_FALSE(lateUtc.SameDay(noonUtc, false));
}

}  // namespace

}  // namespace orvanto::foundation
