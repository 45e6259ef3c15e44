// The calendar of a passage plan: times in UTC, read from ISO 8601 and
// written to the minute or the second.
//
// The Gregorian calendar carried back before its adoption (proleptic), years
// 0001 to 9999, days of 86,400 seconds (no leap seconds), and no time zones
// but the offset a time is written with: days are counted from 0001-01-01 by
// integer arithmetic on 400-year cycles, with no time zone database and no
// locale.
#pragma once

#include <cstdint>

#include "text.h"

namespace gcnav {

// Times are seconds or whole minutes from 0001-01-01 00:00 UTC.
inline constexpr std::int64_t kSecondsPerMinuteOfTime = 60;
inline constexpr std::int64_t kMinutesPerHour = 60;
inline constexpr std::int64_t kMinutesPerDay = 1440;
// Days from 0001-01-01 to 10000-01-01: the calendar's last minute is one
// before kMinutesInCalendar.
inline constexpr std::int64_t kDaysInCalendar = 3652059;
inline constexpr std::int64_t kMinutesInCalendar = kDaysInCalendar * kMinutesPerDay;

struct CivilDate {
  int year;
  int month;  // 1 to 12
  int day;    // 1 to the month's length
};

// Days from 0001-01-01 to the date, and back (for days from 0 on).
std::int64_t days_of(CivilDate date);
CivilDate date_of(std::int64_t days);
int days_in_month(int year, int month);

// What a time as typed came to.
enum class TimeForm {
  utc,              // read: `seconds` holds it
  malformed,        // not a date and time in ISO 8601 form
  no_zone,          // a date and time, but neither Z nor an offset
  no_such_day,      // a month or day the calendar does not have
  no_such_time,     // an hour, minute or second (or an offset) beyond its range
  beyond_calendar,  // in UTC before 0001-01-01 or after 9999-12-31
};
struct TimeReading {
  TimeForm form;
  std::int64_t seconds;  // from 0001-01-01 00:00 UTC
  CivilDate date;        // as typed, once the form is whole
};

// Reads YYYY-MM-DDTHH:MM[:SS] followed by Z or an offset (+HH:MM, +HHMM,
// +HH, or the same with -); a blank may stand for the T.
TimeReading read_utc_time(const char* text);

// The date and time of a minute of the calendar, "YYYY-MM-DD HH:MM", and of
// a second in ISO 8601 with its zone, "YYYY-MM-DDTHH:MM:SSZ".
//
// The date of a run of nearby minutes, as a table writes them, is worked out
// once per day: a DayPage keeps the last day's text.
struct DayPage {
  std::int64_t day = -1;
  char text[10] = {};
};
void append_minute(TextLine* line, std::int64_t minute, DayPage* page);
void append_iso_second(TextLine* line, std::int64_t second);

}  // namespace gcnav
