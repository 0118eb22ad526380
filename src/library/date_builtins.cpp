// The date_* built-ins: create, validate, step, read, compare and format script dates (days
// since 1899-12-30, the fraction the time of day). Field readers work in local time, stepping
// in UTC. No function here reports an error; arguments are read as reals whatever their kind.
#include <cmath>
#include <ctime>
#include <limits>

#include "base/number.h"
#include "library/date_calc.h"
#include "library/library_builtins.h"
#include "script/builtin_args.h"
#include "script/function_table.h"

using namespace builtin_args;

namespace {

// A field for a calendar record: kept inside the int range so that the system's conversion
// can normalise it.
int Field(int64_t value) {
  constexpr int64_t kLimit = 1 << 30;
  if (value > kLimit) return static_cast<int>(kLimit);
  if (value < -kLimit) return static_cast<int>(-kLimit);
  return static_cast<int>(value);
}

int64_t Rounded(double x) { return Real_RoundToInt32(x); }
int64_t Truncated(double x) { return Real_ToInt32(x); }

// Creation as local time; the year counts from 1900 at the least. A record the system cannot
// convert gives the date of second -1.
double CreateLocal(int64_t year, int64_t month, int64_t day, int64_t hour, int64_t minute,
                   int64_t second) {
  struct tm r {};
  int64_t y = year - 1900;
  r.tm_year = Field(y < 0 ? 0 : y);
  r.tm_mon = Field(month - 1);
  r.tm_mday = Field(day);
  r.tm_hour = Field(hour);
  r.tm_min = Field(minute);
  r.tm_sec = Field(second);
  return Date_FromSeconds(Date_MakeLocal(&r));
}

BUILTIN(date_current_datetime) {
  SetReal(Result, Date_FromSeconds(static_cast<int64_t>(time(nullptr))));
}

BUILTIN(date_create_datetime) {
  SetReal(Result, CreateLocal(Rounded(Real(argc, arg, 0)), Truncated(Real(argc, arg, 1)),
                              Truncated(Real(argc, arg, 2)), Truncated(Real(argc, arg, 3)),
                              Truncated(Real(argc, arg, 4)), Truncated(Real(argc, arg, 5))));
}

BUILTIN(date_create_date) {
  SetReal(Result, CreateLocal(Rounded(Real(argc, arg, 0)), Rounded(Real(argc, arg, 1)),
                              Rounded(Real(argc, arg, 2)), 0, 0, 0));
}

// A time without a date: the time of day on day 0 (1899-12-30), half a second into its second
// like every date made from a second count, so that date_time_of and date_compare_time set it
// beside the time of a full date, and the field readers read its hour, minute and second back.
// Fields are truncated; a time past 24 hours runs into the following days.
BUILTIN(date_create_time) {
  int64_t seconds = Truncated(Real(argc, arg, 0)) * 3600 + Truncated(Real(argc, arg, 1)) * 60 +
                    Truncated(Real(argc, arg, 2));
  SetReal(Result, (static_cast<double>(seconds) + 0.5) / DATE_SECONDS_PER_DAY);
}

// Arguments for validation: exactly `count` reals, each a whole number in the 32-bit range.
bool WholeArgs(int argc, RValue* arg, int count, int64_t* out) {
  if (argc != count) return false;
  for (int i = 0; i < count; ++i) {
    if (!IsReal(arg[i])) return false;
    int32_t v = Trunc(arg[i]);
    if (static_cast<double>(v) != Real(arg[i])) return false;
    out[i] = v;
  }
  return true;
}

bool ValidDate(int64_t year, int64_t month, int64_t day) {
  if (year < 0 || month < 1 || month > 12) return false;
  return day >= 1 && day <= Date_DaysInMonth(year, static_cast<int>(month));
}

bool ValidTime(int64_t hour, int64_t minute, int64_t second) {
  return hour >= 0 && hour <= 23 && minute >= 0 && minute <= 59 && second >= 0 && second <= 59;
}

BUILTIN(date_valid_datetime) {
  int64_t f[6];
  SetReal(Result,
          WholeArgs(argc, arg, 6, f) && ValidDate(f[0], f[1], f[2]) && ValidTime(f[3], f[4], f[5])
              ? 1.0
              : 0.0);
}

BUILTIN(date_valid_date) {
  int64_t f[3];
  SetReal(Result, WholeArgs(argc, arg, 3, f) && ValidDate(f[0], f[1], f[2]) ? 1.0 : 0.0);
}

BUILTIN(date_valid_time) {
  int64_t f[3];
  SetReal(Result, WholeArgs(argc, arg, 3, f) && ValidTime(f[0], f[1], f[2]) ? 1.0 : 0.0);
}

// --- stepping ----------------------------------------------------------------------------
enum Unit { UNIT_YEAR, UNIT_MONTH, UNIT_WEEK, UNIT_DAY, UNIT_HOUR, UNIT_MINUTE, UNIT_SECOND };

// The date's seconds broken down as UTC, the amount added to one field, converted back as
// UTC. A date outside the calendar range is returned unchanged.
double Step(double date, double amount, Unit unit) {
  struct tm r {};
  if (!Date_BreakUTC(Date_ToSeconds(date), &r)) return date;
  int64_t n = unit == UNIT_DAY ? Truncated(amount) : Rounded(amount);
  switch (unit) {
    case UNIT_YEAR:
      r.tm_year = Field(r.tm_year + n);
      break;
    case UNIT_MONTH:
      r.tm_mon = Field(r.tm_mon + n);
      break;
    case UNIT_WEEK:
      r.tm_mday = Field(r.tm_mday + 7 * n);
      break;
    case UNIT_DAY:
      r.tm_mday = Field(r.tm_mday + n);
      break;
    case UNIT_HOUR:
      r.tm_hour = Field(r.tm_hour + n);
      break;
    case UNIT_MINUTE:
      r.tm_min = Field(r.tm_min + n);
      break;
    case UNIT_SECOND:
      r.tm_sec = Field(r.tm_sec + n);
      break;
  }
  time_t t = timegm(&r);
  return Date_FromSeconds(static_cast<int64_t>(t));
}

BUILTIN(date_inc_year) {
  SetReal(Result, Step(Real(argc, arg, 0), Real(argc, arg, 1), UNIT_YEAR));
}
BUILTIN(date_inc_month) {
  SetReal(Result, Step(Real(argc, arg, 0), Real(argc, arg, 1), UNIT_MONTH));
}
BUILTIN(date_inc_week) {
  SetReal(Result, Step(Real(argc, arg, 0), Real(argc, arg, 1), UNIT_WEEK));
}
BUILTIN(date_inc_day) {
  SetReal(Result, Step(Real(argc, arg, 0), Real(argc, arg, 1), UNIT_DAY));
}
BUILTIN(date_inc_hour) {
  SetReal(Result, Step(Real(argc, arg, 0), Real(argc, arg, 1), UNIT_HOUR));
}
BUILTIN(date_inc_minute) {
  SetReal(Result, Step(Real(argc, arg, 0), Real(argc, arg, 1), UNIT_MINUTE));
}
BUILTIN(date_inc_second) {
  SetReal(Result, Step(Real(argc, arg, 0), Real(argc, arg, 1), UNIT_SECOND));
}

// --- field readers (local time) ------------------------------------------------------------
// Outside the calendar range a date is read as a plain calendar date without a zone; only
// NaN, infinities and dates too far away for a calendar give 0.
enum Reader {
  READ_YEAR,
  READ_MONTH,
  READ_WEEK,
  READ_DAY,
  READ_HOUR,
  READ_MINUTE,
  READ_SECOND,
  READ_WEEKDAY,
  READ_DAY_OF_YEAR,
  READ_HOUR_OF_YEAR,
  READ_MINUTE_OF_YEAR,
  READ_SECOND_OF_YEAR,
  READ_DAYS_IN_MONTH,
  READ_DAYS_IN_YEAR,
  READ_LEAP_YEAR
};

double Read(double date, Reader reader) {
  struct tm r {};
  if (!Date_BreakLocal(Date_ToSeconds(date), &r) && !Date_BreakPlain(date, &r)) return 0.0;
  int64_t year = static_cast<int64_t>(r.tm_year) + 1900;
  int month = r.tm_mon + 1;
  int64_t dayOfYear = Date_DaysBeforeMonth(year, month) + r.tm_mday;
  int64_t secondOfYear = (((dayOfYear - 1) * 24 + r.tm_hour) * 60 + r.tm_min) * 60 + r.tm_sec;
  switch (reader) {
    case READ_YEAR:
      return static_cast<double>(year);
    case READ_MONTH:
      return month;
    case READ_WEEK:
      return r.tm_yday / 7;
    case READ_DAY:
      return r.tm_mday;
    case READ_HOUR:
      return r.tm_hour;
    case READ_MINUTE:
      return r.tm_min;
    case READ_SECOND:
      return r.tm_sec;
    case READ_WEEKDAY:
      return r.tm_wday;
    case READ_DAY_OF_YEAR:
      return static_cast<double>(dayOfYear);
    case READ_HOUR_OF_YEAR:
      return static_cast<double>(secondOfYear / 3600);
    case READ_MINUTE_OF_YEAR:
      return static_cast<double>(secondOfYear / 60);
    case READ_SECOND_OF_YEAR:
      return static_cast<double>(secondOfYear);
    case READ_DAYS_IN_MONTH:
      return Date_DaysInMonth(year, month);
    case READ_DAYS_IN_YEAR:
      return Date_IsLeapYear(year) ? 366 : 365;
    case READ_LEAP_YEAR:
      return Date_IsLeapYear(year) ? 1 : 0;
  }
  return 0.0;
}

#define DATE_READER(name, reader) \
  BUILTIN(name) { SetReal(Result, Read(Real(argc, arg, 0), reader)); }
DATE_READER(date_get_year, READ_YEAR)
DATE_READER(date_get_month, READ_MONTH)
DATE_READER(date_get_week, READ_WEEK)
DATE_READER(date_get_day, READ_DAY)
DATE_READER(date_get_hour, READ_HOUR)
DATE_READER(date_get_minute, READ_MINUTE)
DATE_READER(date_get_second, READ_SECOND)
DATE_READER(date_get_weekday, READ_WEEKDAY)
DATE_READER(date_get_day_of_year, READ_DAY_OF_YEAR)
DATE_READER(date_get_hour_of_year, READ_HOUR_OF_YEAR)
DATE_READER(date_get_minute_of_year, READ_MINUTE_OF_YEAR)
DATE_READER(date_get_second_of_year, READ_SECOND_OF_YEAR)
DATE_READER(date_days_in_month, READ_DAYS_IN_MONTH)
DATE_READER(date_days_in_year, READ_DAYS_IN_YEAR)
DATE_READER(date_leap_year, READ_LEAP_YEAR)

BUILTIN(date_is_today) {
  struct tm day {
  }, today{};
  SetReal(Result, 0.0);
  if (!Date_BreakLocal(Date_ToSeconds(Real(argc, arg, 0)), &day)) return;
  if (!Date_BreakLocal(static_cast<int64_t>(time(nullptr)), &today)) return;
  if (day.tm_year == today.tm_year && day.tm_mon == today.tm_mon && day.tm_yday == today.tm_yday)
    SetReal(Result, 1.0);
}

// --- spans ---------------------------------------------------------------------------------
// The span from one date to the other in a unit, as a positive real with the fraction of an
// incomplete unit; months and years follow the calendar.
double DaySpan(int argc, RValue* arg) { return std::fabs(Real(argc, arg, 1) - Real(argc, arg, 0)); }

BUILTIN(date_year_span) {
  SetReal(Result, Date_MonthSpan(Real(argc, arg, 0), Real(argc, arg, 1)) / 12.0);
}
BUILTIN(date_month_span) {
  SetReal(Result, Date_MonthSpan(Real(argc, arg, 0), Real(argc, arg, 1)));
}
BUILTIN(date_week_span) { SetReal(Result, DaySpan(argc, arg) / 7.0); }
BUILTIN(date_day_span) { SetReal(Result, DaySpan(argc, arg)); }
BUILTIN(date_hour_span) { SetReal(Result, DaySpan(argc, arg) * 24.0); }
BUILTIN(date_minute_span) { SetReal(Result, DaySpan(argc, arg) * 1440.0); }
BUILTIN(date_second_span) { SetReal(Result, DaySpan(argc, arg) * DATE_SECONDS_PER_DAY); }

// --- comparisons and parts -------------------------------------------------------------------
double Compare(double a, double b) {
  if (a == b) return 0.0;
  return a > b ? 1.0 : -1.0;  // NaN compares as -1
}

double TimeOf(double d) { return d - std::trunc(d); }

BUILTIN(date_compare_datetime) {
  SetReal(Result, Compare(Real(argc, arg, 0), Real(argc, arg, 1)));
}
BUILTIN(date_compare_date) {
  SetReal(Result, Compare(Trunc(argc, arg, 0), Trunc(argc, arg, 1)));
}
BUILTIN(date_compare_time) {
  SetReal(Result, Compare(TimeOf(Real(argc, arg, 0)), TimeOf(Real(argc, arg, 1))));
}
BUILTIN(date_date_of) { SetReal(Result, Trunc(argc, arg, 0)); }
BUILTIN(date_time_of) { SetReal(Result, TimeOf(Real(argc, arg, 0))); }

void SetDateText(RValue& result, double date, DateTextKind kind) {
  char text[1024];
  Date_ToText(date, kind, text, sizeof text);
  SetString(result, text);
}

BUILTIN(date_datetime_string) { SetDateText(Result, Real(argc, arg, 0), DATE_TEXT_DATETIME); }
BUILTIN(date_date_string) { SetDateText(Result, Real(argc, arg, 0), DATE_TEXT_DATE); }
BUILTIN(date_time_string) { SetDateText(Result, Real(argc, arg, 0), DATE_TEXT_TIME); }

}  // namespace

const BuiltinSpec kDateBuiltins[] = {
    {"date_current_datetime", F_date_current_datetime, 0},
    {"date_current_date", F_date_current_datetime, 0},
    {"date_current_time", F_date_current_datetime, 0},
    {"date_create_datetime", F_date_create_datetime, 6},
    {"date_create_date", F_date_create_date, 3},
    {"date_create_time", F_date_create_time, 3},
    {"date_valid_datetime", F_date_valid_datetime, 6},
    {"date_valid_date", F_date_valid_date, 3},
    {"date_valid_time", F_date_valid_time, 3},
    {"date_inc_year", F_date_inc_year, 2},
    {"date_inc_month", F_date_inc_month, 2},
    {"date_inc_week", F_date_inc_week, 2},
    {"date_inc_day", F_date_inc_day, 2},
    {"date_inc_hour", F_date_inc_hour, 2},
    {"date_inc_minute", F_date_inc_minute, 2},
    {"date_inc_second", F_date_inc_second, 2},
    {"date_get_year", F_date_get_year, 1},
    {"date_get_month", F_date_get_month, 1},
    {"date_get_week", F_date_get_week, 1},
    {"date_get_day", F_date_get_day, 1},
    {"date_get_hour", F_date_get_hour, 1},
    {"date_get_minute", F_date_get_minute, 1},
    {"date_get_second", F_date_get_second, 1},
    {"date_get_weekday", F_date_get_weekday, 1},
    {"date_get_day_of_year", F_date_get_day_of_year, 1},
    {"date_get_hour_of_year", F_date_get_hour_of_year, 1},
    {"date_get_minute_of_year", F_date_get_minute_of_year, 1},
    {"date_get_second_of_year", F_date_get_second_of_year, 1},
    {"date_year_span", F_date_year_span, 2},
    {"date_month_span", F_date_month_span, 2},
    {"date_week_span", F_date_week_span, 2},
    {"date_day_span", F_date_day_span, 2},
    {"date_hour_span", F_date_hour_span, 2},
    {"date_minute_span", F_date_minute_span, 2},
    {"date_second_span", F_date_second_span, 2},
    {"date_compare_datetime", F_date_compare_datetime, 2},
    {"date_compare_date", F_date_compare_date, 2},
    {"date_compare_time", F_date_compare_time, 2},
    {"date_date_of", F_date_date_of, 1},
    {"date_time_of", F_date_time_of, 1},
    {"date_datetime_string", F_date_datetime_string, 1},
    {"date_date_string", F_date_date_string, 1},
    {"date_time_string", F_date_time_string, 1},
    {"date_days_in_month", F_date_days_in_month, 1},
    {"date_days_in_year", F_date_days_in_year, 1},
    {"date_leap_year", F_date_leap_year, 1},
    {"date_is_today", F_date_is_today, 1},
};

void Misc_RegisterDates() { Function_AddAll(kDateBuiltins); }
