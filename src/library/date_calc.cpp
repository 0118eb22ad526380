// Seconds, broken-down records and texts of script dates.
#include "library/date_calc.h"

#include <cmath>
#include <cstdio>

#include "base/number.h"

double Date_FromSeconds(int64_t seconds) {
  return (static_cast<double>(seconds) + 0.5) / DATE_SECONDS_PER_DAY + DATE_UNIX_EPOCH;
}

// Every date converts by its distance from day 25569, also the dates within a few seconds of
// 1970-01-01 00:00:00 UTC.
int64_t Date_ToSeconds(double date) {
  return Real_ToInt64((date - DATE_UNIX_EPOCH) * DATE_SECONDS_PER_DAY);
}

bool Date_SecondsInRange(int64_t seconds) {
  return seconds >= DATE_SECONDS_MIN && seconds <= DATE_SECONDS_MAX;
}

bool Date_BreakLocal(int64_t seconds, struct tm* out) {
  if (!Date_SecondsInRange(seconds)) return false;
  time_t t = static_cast<time_t>(seconds);
  return localtime_r(&t, out) != nullptr;
}

bool Date_BreakUTC(int64_t seconds, struct tm* out) {
  if (!Date_SecondsInRange(seconds)) return false;
  time_t t = static_cast<time_t>(seconds);
  return gmtime_r(&t, out) != nullptr;
}

bool Date_BreakPlain(double date, struct tm* out) {
  double offset = date - DATE_UNIX_EPOCH;
  if (!(offset > -1e9 && offset < 1e9)) return false;  // NaN and infinities too
  int64_t seconds = static_cast<int64_t>(std::floor(offset * DATE_SECONDS_PER_DAY));
  int64_t days = seconds >= 0 ? seconds / 86400 : -((-seconds + 86399) / 86400);
  int64_t ofDay = seconds - days * 86400;
  // Civil date of a day count from 1970-01-01, in 400-year eras of 146097 days that start on
  // 1 March, so that the leap day falls at the end of an era's year.
  int64_t z = days + 719468;
  int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  int64_t dayOfEra = z - era * 146097;
  int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  int64_t monthIndex = (5 * dayOfYear + 2) / 153;  // 0 = March
  int day = static_cast<int>(dayOfYear - (153 * monthIndex + 2) / 5 + 1);
  int month = static_cast<int>(monthIndex < 10 ? monthIndex + 3 : monthIndex - 9);
  int64_t year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
  *out = {};
  out->tm_year = static_cast<int>(year - 1900);
  out->tm_mon = month - 1;
  out->tm_mday = day;
  out->tm_hour = static_cast<int>(ofDay / 3600);
  out->tm_min = static_cast<int>(ofDay / 60 % 60);
  out->tm_sec = static_cast<int>(ofDay % 60);
  out->tm_wday = static_cast<int>(((days + 4) % 7 + 7) % 7);  // 1970-01-01 was a Thursday
  out->tm_yday = Date_DaysBeforeMonth(year, month) + day - 1;
  return true;
}

int64_t Date_MakeLocal(struct tm* record) {
  record->tm_isdst = -1;
  time_t t = mktime(record);
  int64_t seconds = static_cast<int64_t>(t);
  if (t == static_cast<time_t>(-1) || !Date_SecondsInRange(seconds)) return -1;
  return seconds;
}

bool Date_IsLeapYear(int64_t year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

int Date_DaysInMonth(int64_t year, int month) {
  static const int kLengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 0;
  if (month == 2 && Date_IsLeapYear(year)) return 29;
  return kLengths[month - 1];
}

int Date_DaysBeforeMonth(int64_t year, int month) {
  int days = 0;
  for (int m = 1; m < month && m <= 12; ++m) days += Date_DaysInMonth(year, m);
  return days;
}

void Date_ToText(double date, DateTextKind kind, char* out, int size) {
  static const char* const kDays[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* const kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  struct tm r {};
  if (size <= 0) return;
  if (!Date_BreakLocal(Date_ToSeconds(date), &r)) {
    snprintf(out, static_cast<size_t>(size), "invalid time");
    return;
  }
  switch (kind) {
    case DATE_TEXT_DATETIME:
      snprintf(out, static_cast<size_t>(size), "%s %s %2d %02d:%02d:%02d %d", kDays[r.tm_wday % 7],
               kMonths[r.tm_mon % 12], r.tm_mday, r.tm_hour, r.tm_min, r.tm_sec, r.tm_year + 1900);
      break;
    case DATE_TEXT_DATE:
      snprintf(out, static_cast<size_t>(size), "%02d/%02d/%02d", r.tm_mon + 1, r.tm_mday,
               (r.tm_year + 1900) % 100);
      break;
    case DATE_TEXT_TIME:
      snprintf(out, static_cast<size_t>(size), "%02d:%02d:%02d", r.tm_hour, r.tm_min, r.tm_sec);
      break;
  }
}

namespace {
// The seconds of `start` stepped by `months` calendar months in UTC (overflowing days
// normalised into the next month).
int64_t AddMonths(const struct tm& start, int64_t months) {
  struct tm r = start;
  // Both dates lie within the supported range, so the month count stays small; timegm
  // normalises the month into the year.
  r.tm_mon = static_cast<int>(r.tm_mon + months);
  return static_cast<int64_t>(timegm(&r));
}
}  // namespace

double Date_MonthSpan(double a, double b) {
  if (std::isnan(a) || std::isnan(b)) return NAN;
  if (a > b) {
    double t = a;
    a = b;
    b = t;
  }
  int64_t sa = Date_ToSeconds(a);
  int64_t sb = Date_ToSeconds(b);
  struct tm ra {
  }, rb{};
  if (!Date_BreakUTC(sa, &ra) || !Date_BreakUTC(sb, &rb)) {
    // Outside the calendar range: the mean Gregorian month.
    return (b - a) / (365.2425 / 12.0);
  }
  int64_t months = (static_cast<int64_t>(rb.tm_year) - ra.tm_year) * 12 + (rb.tm_mon - ra.tm_mon);
  int64_t from = AddMonths(ra, months);
  while (months > 0 && from > sb) from = AddMonths(ra, --months);
  int64_t next = AddMonths(ra, months + 1);
  double fraction =
      next > from ? static_cast<double>(sb - from) / static_cast<double>(next - from) : 0.0;
  return static_cast<double>(months) + fraction;
}
