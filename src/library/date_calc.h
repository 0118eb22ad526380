// Calendar arithmetic of the date built-ins. A script date is a real counting days since
// 1899-12-30 00:00; day 25569 is 1970-01-01 00:00:00 UTC. Calendar work uses the system's 64-bit
// time routines: seconds since 1970 (UTC), broken-down records, local time with the system's
// daylight-saving rules.
#pragma once

#include <cstdint>
#include <ctime>

constexpr double DATE_UNIX_EPOCH = 25569.0;
constexpr double DATE_SECONDS_PER_DAY = 86400.0;
// The seconds the calendar routines accept: 1970-01-01 00:00:00 to 3000-12-31 23:59:59 UTC.
constexpr int64_t DATE_SECONDS_MIN = 0;
constexpr int64_t DATE_SECONDS_MAX = 32535215999LL;

// The date of a second count: half a second into that second.
double Date_FromSeconds(int64_t seconds);
// Seconds of a date, truncated toward zero; NaN and dates beyond 64 bits give INT64_MIN.
int64_t Date_ToSeconds(double date);
bool Date_SecondsInRange(int64_t seconds);

// Broken-down records; false when the seconds lie outside the supported range.
bool Date_BreakLocal(int64_t seconds, struct tm* out);
bool Date_BreakUTC(int64_t seconds, struct tm* out);
// The record of a date outside the supported range, read as a plain calendar date and time
// without a time zone (proleptic Gregorian, seconds rounded down): a time of day made by
// date_create_time (a date on 1899-12-30) reads back its hour, minute and second. False for NaN,
// infinities and dates more than 10^9 days from 1970.
bool Date_BreakPlain(double date, struct tm* out);
// Local-time conversion of a record (daylight saving decided by the system); -1 when the
// record cannot be converted or lies outside the supported range.
int64_t Date_MakeLocal(struct tm* record);

bool Date_IsLeapYear(int64_t year);                 // calendar year (e.g. 2024), Gregorian rule
int Date_DaysInMonth(int64_t year, int month);      // month 1..12
int Date_DaysBeforeMonth(int64_t year, int month);  // month 1..12

// Texts of a date in local time: "%c", "%x" and "%X" pinned to the POSIX locale's forms
// ("Sun Dec 24 14:30:05 2023", "12/24/23", "14:30:05") with English names, whatever the
// C library's locale. "invalid time" outside the supported range.
enum DateTextKind { DATE_TEXT_DATETIME, DATE_TEXT_DATE, DATE_TEXT_TIME };
void Date_ToText(double date, DateTextKind kind, char* out, int size);

// Spans between two dates (order does not matter), as reals: whole calendar months plus the
// fraction of the next month for months and years, fixed lengths for the other units.
double Date_MonthSpan(double a, double b);
