// The date built-ins under UTC and under a zone with daylight saving (given as a POSIX TZ rule,
// so the test needs no zone database).
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <string>

#include "library_test_util.h"

using namespace libtest;

namespace {

// The date of a UTC second count, as the family makes it.
double DateOf(double seconds) { return (seconds + 0.5) / 86400.0 + 25569.0; }

// Starts each test under UTC and puts the caller's time zone back afterwards. The zone is an
// environment setting shared by the whole process, so a test may switch it with UseZone and leave
// the restoring to TearDown. Expected dates come either from DateOf, which works from a UTC second
// count, or from Create, which asks the built-in and so depends on the zone in force.
class DateTest : public LibraryTest {
 protected:
  void SetUp() override {
    LibraryTest::SetUp();
    const char* tz = getenv("TZ");
    // An unset TZ and an empty one are different settings, so the flag records which it was and
    // TearDown can unset the variable again.
    m_HadTZ = tz != nullptr;
    // Kept as a copy, since the setenv in UseZone may invalidate the pointer from getenv.
    if (m_HadTZ) m_SavedTZ = tz;
    UseZone("UTC0");
  }
  void TearDown() override {
    if (m_HadTZ)
      setenv("TZ", m_SavedTZ.c_str(), 1);
    else
      unsetenv("TZ");
    // The C library takes up a changed TZ for certain only through tzset; without it, later tests
    // could go on in the zone used here.
    tzset();
    LibraryTest::TearDown();
  }
  static void UseZone(const char* rule) {
    setenv("TZ", rule, 1);
    tzset();
  }
  // Reads its fields as local time in the current zone, so the same arguments give another date
  // after UseZone.
  double Create(double y, double mo, double d, double h, double mi, double s) {
    return Num("date_create_datetime", {R(y), R(mo), R(d), R(h), R(mi), R(s)});
  }
  bool m_HadTZ = false;
  std::string m_SavedTZ;
};

// In a POSIX rule the sign is reversed: -1 puts the zone one hour ahead of UTC. Summer time runs
// from the last Sunday of March, at 02:00 by default, to the last Sunday of October at 03:00.
const char kCentralEurope[] = "CET-1CEST,M3.5.0,M10.5.0/3";

// Invalid input answers 0: a fractional day, a string in place of a number, or five arguments
// where date_valid_datetime wants six. The year 1900 is no leap year, as a century not divisible
// by 400, while 2000 is.
TEST_F(DateTest, ValidationTable) {
  struct Case {
    const char* name;
    std::vector<RValue> args;
    double expected;
  } cases[] = {
      {"date_valid_date", {R(2000), R(2), R(29)}, 1},
      {"date_valid_date", {R(1900), R(2), R(29)}, 0},
      {"date_valid_date", {R(2024), R(2), R(29.5)}, 0},
      {"date_valid_date", {R(2023), R(13), R(1)}, 0},
      {"date_valid_date", {R(-1), R(1), R(1)}, 0},
      {"date_valid_date", {R(2023), R(4), R(31)}, 0},
      {"date_valid_date", {T("2000"), R(1), R(1)}, 0},
      {"date_valid_time", {R(24), R(0), R(0)}, 0},
      {"date_valid_time", {R(23), R(59), R(59)}, 1},
      {"date_valid_time", {R(-1), R(0), R(0)}, 0},
      {"date_valid_datetime", {R(2000), R(1), R(1), R(0), R(0)}, 0},
      {"date_valid_datetime", {R(2000), R(1), R(1), R(0), R(0), R(0)}, 1},
      {"date_valid_datetime", {R(2000), R(1), R(1), R(0), R(60), R(0)}, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(Num(c.name, c.args), c.expected) << c.name;
}

TEST_F(DateTest, CreationAndFieldsInUTC) {
  double d = Create(2000, 1, 1, 0, 0, 0);
  EXPECT_EQ(d, DateOf(946684800.0));
  // The number written out: 946684800 seconds are 10957 days, plus 25569 gives 36526, and the half
  // second adds about 0.0000058.
  EXPECT_NEAR(d, 36526.000005787035, 1e-12);
  EXPECT_EQ(Num("date_create_date", {R(2000), R(1), R(1)}), d);
  EXPECT_EQ(Num("date_create_date", {R(2000), R(13), R(1)}), DateOf(978307200.0));  // 2001-01-01
  double jan7 = Create(2024, 1, 7, 12, 0, 0);
  double jan8 = Create(2024, 1, 8, 12, 0, 0);
  // Weeks count from 0. The 7th is the seventh day of the year and still in week 0; the 8th opens
  // week 1.
  EXPECT_EQ(Num("date_get_week", {R(jan7)}), 0);
  EXPECT_EQ(Num("date_get_week", {R(jan8)}), 1);
  // At 01:30:15 on 1 January the day of the year is 1, but hours, minutes and seconds of the year
  // count from 0: 1, 90 and 90 * 60 + 15 = 5415. That day was a Monday, so weekday 1 means Sunday
  // is 0.
  double early = Create(2024, 1, 1, 1, 30, 15);
  struct Case {
    const char* name;
    double date;
    double expected;
  } cases[] = {
      {"date_get_year", early, 2024}, {"date_get_month", early, 1},
      {"date_get_day", early, 1}, {"date_get_hour", early, 1}, {"date_get_minute", early, 30},
      {"date_get_second", early, 15}, {"date_get_weekday", early, 1},
      {"date_get_day_of_year", early, 1}, {"date_get_hour_of_year", early, 1},
      {"date_get_minute_of_year", early, 90}, {"date_get_second_of_year", early, 5415},
      {"date_get_day_of_year", Create(2024, 12, 31, 0, 0, 0), 366},
      {"date_days_in_month", Create(2024, 2, 10, 0, 0, 0), 29},
      {"date_days_in_month", Create(2023, 2, 10, 0, 0, 0), 28},
      {"date_days_in_year", early, 366}, {"date_leap_year", early, 1},
      {"date_leap_year", Create(2100, 6, 1, 0, 0, 0), 0},
      // Dates a few seconds from 1970-01-01 convert like any other.
      {"date_get_second", 25569.0 + 5.5 / 86400.0, 5},
      {"date_get_year", 25569.0 + 0.5 / 86400.0, 1970},
      {"date_get_second", 25569.0 - 0.00001, 0},  // -0.864 s truncates to second 0
  };
  for (const Case& c : cases) EXPECT_EQ(Num(c.name, {R(c.date)}), c.expected) << c.name;
}

// Years before 1970 and the year 3001 all collapse to second -1. With the half second added this
// is -0.5 / 86400 + 25569, the literal in the second check.
TEST_F(DateTest, CreationOutsideTheRangeGivesSecondMinusOne) {
  EXPECT_EQ(Create(1950, 1, 1, 0, 0, 0), DateOf(-1));
  EXPECT_NEAR(Create(1800, 1, 1, 0, 0, 0), 25568.99999421296, 1e-11);
  EXPECT_EQ(Create(3001, 1, 1, 0, 0, 0), DateOf(-1));
}

TEST_F(DateTest, CreateTimeGivesTheTimeOfDay) {
  // Half a second into 10:30:00 of day 0, like every date made from a second count.
  double t = Num("date_create_time", {R(10), R(30), R(0)});
  // 10:30:00 is 10 * 3600 + 30 * 60 = 37800 seconds, plus the half.
  EXPECT_EQ(t, 37800.5 / 86400.0);
  EXPECT_EQ(Num("date_time_of", {R(t)}), t);
  // Just the time of day is compared, so the day 2024-05-05 on the other side plays no part.
  EXPECT_EQ(Num("date_compare_time", {R(t), R(Create(2024, 5, 5, 10, 30, 1))}), -1);
  EXPECT_EQ(Num("date_compare_time", {R(t), R(Create(2024, 5, 5, 11, 0, 0))}), -1);
  EXPECT_EQ(Num("date_compare_time", {R(t), R(Create(2024, 5, 5, 10, 29, 59))}), 1);
  // Fractions are dropped from each part, giving 23:59:59 or 86399 seconds. Hour 24 in the next
  // check is not wrapped round, so its result lies just above 1.
  EXPECT_EQ(Num("date_create_time", {R(23.9), R(59.9), R(59.9)}), 86399.5 / 86400.0);
  EXPECT_EQ(Num("date_create_time", {R(24), R(0), R(0)}), 86400.5 / 86400.0);
  // The readers give the time back, in any zone: a time of day has none.
  for (const char* zone : {"UTC0", kCentralEurope}) {
    UseZone(zone);
    double late = Num("date_create_time", {R(23), R(59), R(59)});
    struct Case {
      const char* name;
      double date;
      double expected;
    } cases[] = {
        {"date_get_hour", t, 10}, {"date_get_minute", t, 30}, {"date_get_second", t, 0},
        {"date_get_hour", late, 23}, {"date_get_minute", late, 59}, {"date_get_second", late, 59},
        {"date_get_year", t, 1899}, {"date_get_month", t, 12}, {"date_get_day", t, 30},
        {"date_get_weekday", t, 6}, {"date_get_day_of_year", t, 364},
    };
    // The time alone falls on day 0, which is 1899-12-30, a Saturday and the 364th day of its
    // year.
    for (const Case& c : cases) EXPECT_EQ(Num(c.name, {R(c.date)}), c.expected) << c.name << zone;
  }
  // The texts keep "invalid time" outside the calendar range.
  EXPECT_EQ(Str("date_time_string", {R(t)}), "invalid time");
}

// Day 0 is 1899-12-30, so day 60 is 1900-02-28 and day 61 is 1 March. A negative date counts back
// from the midnight that starts day 0: -0.25 is 18:00 on the day before.
TEST_F(DateTest, ReadersOutsideTheRangeUseThePlainCalendar) {
  struct Case {
    const char* name;
    double date;
    double expected;
  } cases[] = {
      // 1969-12-31 12:00:00 and 1900-03-01 (after the non-leap 1900-02-28)
      {"date_get_year", 25568.5, 1969}, {"date_get_hour", 25568.5, 12},
      {"date_get_day", 25568.5, 31}, {"date_get_weekday", 25568.5, 3},
      {"date_get_month", 61.25, 3}, {"date_get_day", 61.25, 1}, {"date_get_hour", 61.25, 6},
      {"date_days_in_month", 60.0, 28}, {"date_leap_year", 60.0, 0},
      // before day 0 the days count backwards from 1899-12-30
      {"date_get_day", -1.0, 29}, {"date_get_hour", -0.25, 18}, {"date_get_year", -1000.0, 1897},
      // only what no calendar can hold reads as 0
      {"date_get_year", NAN, 0}, {"date_get_hour", INFINITY, 0}, {"date_get_day", 1e12, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(Num(c.name, {R(c.date)}), c.expected) << c.name << c.date;
}

TEST_F(DateTest, SteppingByCalendarUnits) {
  double jan31 = Create(2001, 1, 31, 0, 0, 0);
  // 31 February does not exist and runs over: February 2001 has 28 days, so the date lands three
  // days into March.
  EXPECT_EQ(Num("date_inc_month", {R(jan31), R(1)}), Create(2001, 3, 3, 0, 0, 0));
  double d = Create(2010, 6, 15, 8, 0, 0);
  // Fractions are treated differently by unit. Days drop them, so -0.5 does nothing and 1.7 is one
  // day. Weeks and hours round: 1.7 weeks move 14 days, 1.5 hours move two, and 0.5 hours move
  // none.
  struct Case {
    const char* name;
    double amount;
    double expected;
  } cases[] = {
      {"date_inc_day", -0.5, d}, {"date_inc_hour", 0.5, d},
      {"date_inc_hour", 1.5, Create(2010, 6, 15, 10, 0, 0)},
      {"date_inc_day", 1.7, Create(2010, 6, 16, 8, 0, 0)},
      {"date_inc_week", 1.7, Create(2010, 6, 29, 8, 0, 0)},
      {"date_inc_year", -1, Create(2009, 6, 15, 8, 0, 0)},
      {"date_inc_minute", 61, Create(2010, 6, 15, 9, 1, 0)},
      {"date_inc_second", 3600, Create(2010, 6, 15, 9, 0, 0)},
      {"date_inc_month", -7, Create(2009, 11, 15, 8, 0, 0)},
  };
  for (const Case& c : cases) EXPECT_EQ(Num(c.name, {R(d), R(c.amount)}), c.expected) << c.name;
}

TEST_F(DateTest, ComparisonsAndParts) {
  // Whole days alone count here, so 10.9 and 10.1 are equal.
  EXPECT_EQ(Num("date_compare_date", {R(10.9), R(10.1)}), 0);
  EXPECT_EQ(Num("date_compare_date", {R(11.1), R(10.9)}), 1);
  EXPECT_EQ(Num("date_compare_time", {R(10.25), R(11.5)}), -1);
  EXPECT_EQ(Num("date_compare_datetime", {R(2), R(2)}), 0);
  EXPECT_EQ(Num("date_compare_datetime", {R(3), R(2)}), 1);
  EXPECT_EQ(Num("date_compare_datetime", {R(NAN), R(2)}), -1);
  // The split goes towards zero: -1.5 gives the date -1 and the time -0.5, which add up to the
  // original again.
  EXPECT_EQ(Num("date_date_of", {R(-1.5)}), -1);
  EXPECT_EQ(Num("date_time_of", {R(-1.5)}), -0.5);
}

TEST_F(DateTest, SpansAreComputed) {
  double a = Create(2020, 1, 15, 0, 0, 0);
  double b = Create(2020, 1, 17, 12, 0, 0);
  EXPECT_EQ(Num("date_day_span", {R(a), R(b)}), b - a);
  // Spans have no sign; swapping the dates gives the same 2.5 days.
  EXPECT_NEAR(Num("date_day_span", {R(b), R(a)}), 2.5, 1e-9);
  EXPECT_NEAR(Num("date_hour_span", {R(a), R(b)}), 60, 1e-6);
  EXPECT_NEAR(Num("date_minute_span", {R(a), R(b)}), 3600, 1e-4);
  // A rounding error in the day value is multiplied along with it, by 86400 for seconds, so the
  // tolerance widens as the unit gets smaller.
  EXPECT_NEAR(Num("date_second_span", {R(a), R(b)}), 216000, 1e-3);
  EXPECT_NEAR(Num("date_week_span", {R(a), R(b)}), 2.5 / 7, 1e-9);
  double c = Create(2021, 4, 15, 0, 0, 0);
  // January 2020 to April 2021, both on the 15th, is 15 whole months, and 15 / 12 gives the 1.25
  // years below.
  EXPECT_NEAR(Num("date_month_span", {R(a), R(c)}), 15, 1e-9);
  EXPECT_NEAR(Num("date_year_span", {R(c), R(a)}), 1.25, 1e-9);
  double mid = Create(2020, 2, 1, 0, 0, 0);  // 17 of February's... of the 31 days to Feb 15
  EXPECT_NEAR(Num("date_month_span", {R(a), R(mid)}), 17.0 / 31.0, 1e-9);
}

TEST_F(DateTest, TextsHaveOneFixedForm) {
  double d = Create(2023, 12, 24, 14, 30, 5);
  EXPECT_EQ(Str("date_datetime_string", {R(d)}), "Sun Dec 24 14:30:05 2023");
  EXPECT_EQ(Str("date_date_string", {R(d)}), "12/24/23");
  EXPECT_EQ(Str("date_time_string", {R(d)}), "14:30:05");
  // A day below 10 is padded with a space, not a zero.
  EXPECT_EQ(Str("date_datetime_string", {R(Create(2001, 2, 3, 4, 5, 6))}),
            "Sat Feb  3 04:05:06 2001");
  // Day 100 falls in 1900. The field readers handle such a date, but the texts refuse whatever
  // lies outside the range that date creation accepts.
  EXPECT_EQ(Str("date_datetime_string", {R(100)}), "invalid time");
  EXPECT_EQ(Str("date_time_string", {R(1e9)}), "invalid time");
  EXPECT_EQ(Str("date_date_string", {R(NAN)}), "invalid time");
}

TEST_F(DateTest, CurrentDateAndToday) {
  double before = Num("date_current_datetime", {});
  double date = Num("date_current_date", {});
  double time = Num("date_current_time", {});
  double after = Num("date_current_datetime", {});
  // Holds because date_current_date gives the present moment and not midnight, which would lie
  // before the first reading. The time call likewise includes the day.
  EXPECT_LE(before, date);
  EXPECT_LE(date, time);
  EXPECT_LE(time, after);
  EXPECT_EQ(Num("date_is_today", {R(before)}), 1);
  EXPECT_EQ(Num("date_is_today", {R(before - 1)}), 0);
}

TEST_F(DateTest, LocalTimeWithDaylightSaving) {
  UseZone(kCentralEurope);
  // 12:00 in summer is 10:00 UTC, in winter 11:00 UTC.
  EXPECT_EQ(Create(2024, 7, 1, 12, 0, 0), DateOf(1719835200.0 - 7200));
  EXPECT_EQ(Create(2024, 1, 15, 12, 0, 0), DateOf(1705320000.0 - 3600));
  EXPECT_EQ(Num("date_get_hour", {R(Create(2024, 7, 1, 12, 0, 0))}), 12);
  // Stepping is done in UTC: one hour after 01:00 on the day the clocks go forward is 03:00.
  double beforeChange = Create(2024, 3, 31, 1, 0, 0);
  double after = Num("date_inc_hour", {R(beforeChange), R(1)});
  // 01:00 winter time is 00:00 UTC; an hour later is 01:00 UTC, already summer time and so 03:00
  // local.
  EXPECT_EQ(Num("date_get_hour", {R(after)}), 3);
  EXPECT_EQ(Str("date_time_string", {R(after)}), "03:00:00");
  // A day stepped across the change keeps 24 hours: 01:00 becomes 02:00 local the next day.
  double nextDay = Num("date_inc_day", {R(Create(2024, 3, 30, 12, 0, 0)), R(1)});
  // Noon on the 30th is 11:00 UTC; 24 hours later the zone is two hours ahead, which reads as 13.
  EXPECT_EQ(Num("date_get_hour", {R(nextDay)}), 13);
  // The texts and fields follow the zone.
  EXPECT_EQ(Str("date_datetime_string", {R(Create(2024, 7, 1, 12, 0, 0))}),
            "Mon Jul  1 12:00:00 2024");
  // 02:30 occurs twice on this night, when the clocks go back. Both fall on the same day, so the
  // date text holds whichever one is chosen.
  EXPECT_EQ(Str("date_date_string", {R(Create(2024, 10, 27, 2, 30, 0))}), "10/27/24");
  EXPECT_EQ(Str("date_time_string", {R(DateOf(0))}), "01:00:00");
  // UTC midnight is already 01:00 here, so one local hour of the year has passed.
  EXPECT_EQ(Num("date_get_hour_of_year", {R(DateOf(0))}), 1);
}

}  // namespace
