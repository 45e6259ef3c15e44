/*
 * Converts between typed times, day counts and printed dates by integer arithmetic alone. Reading
 * runs left to right over the text with small helpers that move a pointer past what they accept;
 * only when the whole form has matched are the ranges judged, the date turned into a day count and
 * the offset subtracted. Writing goes the other way: a minute is split into its day and the rest,
 * and the day becomes a date. The two directions share the March-based year, so a change to one
 * conversion must be matched in the other. The only state kept between calls is the caller's
 * DayPage, which holds the text of the last day written.
 */
#include "calendar.h"

#include <cstring>

namespace gcnav {
namespace {

// The Gregorian calendar repeats every 400 years, 146,097 days; within a
// cycle, counting years from March, so that the leap day ends a year, a
// month's first day follows from (153 * month + 2) / 5 with March as month 0.
constexpr int kDaysPer400Years = 146097;
// A century ends without its leap day, 25 * 1461 - 1 = 36524, and the cycle's last one keeps it, 4
// * 36524 + 1 = 146097.
constexpr int kDaysPer100Years = 36524;
constexpr int kDaysPer4Years = 1461;
constexpr int kDaysPerYear = 365;
// Days from 0000-03-01, where the count of cycles starts, to 0001-01-01.
constexpr std::int64_t kDaysBeforeFirstDay = 306;
constexpr int kHoursPerDay = 24;
constexpr int kMonthsPerYear = 12;
constexpr std::int64_t kSecondsPerDay = kMinutesPerDay * kSecondsPerMinuteOfTime;

bool is_leap_year(int year) {
  return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

// ---- reading

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Exactly `count` digits at *text, as a number; the text moves past them.
bool take_digits(const char** text, int count, int* value) {
  int number = 0;
  for (int i = 0; i < count; ++i) {
    // The terminating zero is not a digit, so a short text stops here before anything beyond it is
    // read; on failure neither *text nor *value has changed.
    if (!is_digit((*text)[i])) return false;
    number = number * 10 + ((*text)[i] - '0');
  }
  *text += count;
  *value = number;
  return true;
}

bool take_char(const char** text, char c) {
  if (**text != c) return false;
  ++*text;
  return true;
}

// The zone after the time: seconds to subtract to reach UTC, or false when
// there is none or it is not one of the forms.
enum class Zone { utc, offset, missing, malformed, out_of_range };
// The whole rest of the text must be the zone, so anything after it makes it malformed. "+05:30"
// gives 19800 and "-0330" gives -12600.
Zone take_zone(const char* text, std::int64_t* offset_seconds) {
  *offset_seconds = 0;
  if (*text == '\0') return Zone::missing;
  if (text[0] == 'Z' && text[1] == '\0') return Zone::utc;
  if (*text != '+' && *text != '-') return Zone::malformed;
  const int sign = *text == '-' ? -1 : 1;
  ++text;
  int hours = 0;
  int minutes = 0;
  if (!take_digits(&text, 2, &hours)) return Zone::malformed;
  if (*text != '\0') {
    // The colon is optional, so the result is ignored; once it is taken, two digits must still
    // follow, and "+05:" is malformed.
    take_char(&text, ':');
    if (!take_digits(&text, 2, &minutes) || *text != '\0') return Zone::malformed;
  }
  if (hours >= kHoursPerDay || minutes >= kMinutesPerHour) return Zone::out_of_range;
  *offset_seconds = sign * (hours * kMinutesPerHour + minutes) * kSecondsPerMinuteOfTime;
  return Zone::offset;
}

}  // namespace

// The month indexes the table unchecked: callers must have made sure that it is 1 to 12.
int days_in_month(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && is_leap_year(year) ? 29 : kDays[month - 1];
}

std::int64_t days_of(CivilDate date) {
  // January and February count as months 10 and 11 of the year before. For 0001-01-01 that is year
  // 0, day (153 * 10 + 2) / 5 = 306, and taking off the 306 days leaves 0.
  const int year = date.month <= 2 ? date.year - 1 : date.year;  // from March
  const std::int64_t cycle = year / 400;                         // years >= 0
  const int year_of_cycle = year - static_cast<int>(cycle) * 400;
  const int month_from_march = date.month > 2 ? date.month - 3 : date.month + 9;
  const int day_of_year = (153 * month_from_march + 2) / 5 + date.day - 1;
  const int day_of_cycle = year_of_cycle * kDaysPerYear + year_of_cycle / 4 -
                           year_of_cycle / 100 + day_of_year;
  return cycle * kDaysPer400Years + day_of_cycle - kDaysBeforeFirstDay;
}

CivilDate date_of(std::int64_t days) {
  const std::int64_t from_march = days + kDaysBeforeFirstDay;
  const std::int64_t cycle = from_march / kDaysPer400Years;
  const auto day_of_cycle = static_cast<int>(from_march - cycle * kDaysPer400Years);
  // Leap days are taken out before dividing by 365, or the last day of a leap year would fall into
  // the next: day 1460 gives (1460 - 1) / 365 = 3, not 4. The other two terms do the same for
  // centuries and for the cycle's last day, 146096, which gives 145999 / 365 = 399.
  const int year_of_cycle =
      (day_of_cycle - day_of_cycle / (kDaysPer4Years - 1) +
       day_of_cycle / kDaysPer100Years - day_of_cycle / (kDaysPer400Years - 1)) /
      kDaysPerYear;
  const int day_of_year = day_of_cycle - (kDaysPerYear * year_of_cycle +
                                          year_of_cycle / 4 - year_of_cycle / 100);
  // Inverts the month formula of days_of: day 306 gives 1532 / 153 = 10, January, whose first day
  // is again 306.
  const int month_from_march = (5 * day_of_year + 2) / 153;
  CivilDate date{};
  date.day = day_of_year - (153 * month_from_march + 2) / 5 + 1;
  date.month = month_from_march < 10 ? month_from_march + 3 : month_from_march - 9;
  date.year = static_cast<int>(cycle) * 400 + year_of_cycle + (date.month <= 2 ? 1 : 0);
  return date;
}

TimeReading read_utc_time(const char* text) {
  TimeReading reading{TimeForm::malformed, 0, {}};
  CivilDate date{};
  int hour = 0;
  int minute = 0;
  int second = 0;
  if (!take_digits(&text, 4, &date.year) || !take_char(&text, '-') ||
      !take_digits(&text, 2, &date.month) || !take_char(&text, '-') ||
      !take_digits(&text, 2, &date.day) ||
      !(take_char(&text, 'T') || take_char(&text, ' ')) ||
      !take_digits(&text, 2, &hour) || !take_char(&text, ':') ||
      !take_digits(&text, 2, &minute)) {
    return reading;
  }
  // Seconds may be left out and then stay 0, but a colon commits the text to two digits.
  if (*text == ':' && !(++text, take_digits(&text, 2, &second))) return reading;
  std::int64_t offset = 0;
  const Zone zone = take_zone(text, &offset);
  if (zone == Zone::malformed) return reading;
  reading.date = date;
  // The first failing test names the form, so an impossible day is reported ahead of an impossible
  // hour or an absent zone. The month's range has to be tested before days_in_month is called.
  if (date.year < 1) {
    reading.form = TimeForm::beyond_calendar;
  } else if (date.month < 1 || date.month > kMonthsPerYear || date.day < 1 ||
             date.day > days_in_month(date.year, date.month)) {
    reading.form = TimeForm::no_such_day;
  } else if (hour >= kHoursPerDay || minute >= kMinutesPerHour ||
             second >= kSecondsPerMinuteOfTime || zone == Zone::out_of_range) {
    reading.form = TimeForm::no_such_time;
  } else if (zone == Zone::missing) {
    reading.form = TimeForm::no_zone;
  } else {
    reading.seconds = days_of(date) * kSecondsPerDay +
                      (hour * kMinutesPerHour + minute) * kSecondsPerMinuteOfTime +
                      second - offset;
    // An offset can carry a valid date out of the calendar: 0001-01-01T00:30+01:00 comes to 1800 -
    // 3600 = -1800 seconds.
    const bool in_calendar =
        reading.seconds >= 0 &&
        reading.seconds < kMinutesInCalendar * kSecondsPerMinuteOfTime;
    reading.form = in_calendar ? TimeForm::utc : TimeForm::beyond_calendar;
  }
  return reading;
}

namespace {

// "YYYY-MM-DD" of the day, for a DayPage.
void write_day(std::int64_t day, char* text) {
  const CivilDate date = date_of(day);
  put_digit_pair(text, static_cast<unsigned>(date.year / 100));
  put_digit_pair(text + 2, static_cast<unsigned>(date.year % 100));
  text[4] = '-';
  put_digit_pair(text + 5, static_cast<unsigned>(date.month));
  text[7] = '-';
  put_digit_pair(text + 8, static_cast<unsigned>(date.day));
}

}  // namespace

void append_minute(TextLine* line, std::int64_t minute, DayPage* page) {
  constexpr std::size_t kWidth = 16;                      // YYYY-MM-DD HH:MM
  if (kTextLineCapacity - line->length < kWidth) return;  // no line comes near
  const std::int64_t day = minute / kMinutesPerDay;
  // A new page's day is -1, which no minute from 0 on can match, so its text is filled before it
  // is first copied.
  if (day != page->day) {
    write_day(day, page->text);
    page->day = day;
  }
  const auto minute_of_day = static_cast<int>(minute - day * kMinutesPerDay);
  char* const text = line->bytes + line->length;
  std::memcpy(text, page->text, sizeof page->text);
  text[10] = ' ';
  put_digit_pair(text + 11, static_cast<unsigned>(minute_of_day / kMinutesPerHour));
  text[13] = ':';
  put_digit_pair(text + 14, static_cast<unsigned>(minute_of_day % kMinutesPerHour));
  line->length += kWidth;
}

void append_iso_second(TextLine* line, std::int64_t second) {
  DayPage page;
  append_minute(line, second / kSecondsPerMinuteOfTime, &page);
  // The minute's text is 16 characters, so six back from its end is index 10, the blank between
  // date and time.
  line->bytes[line->length - 6] = 'T';
  append_char(line, ':');
  append_two_digits(line, static_cast<int>(second % kSecondsPerMinuteOfTime));
  append_char(line, 'Z');
}

}  // namespace gcnav
