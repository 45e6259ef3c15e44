#include "passage.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <string_view>

#include "calendar.h"
#include "text.h"

namespace gcnav {
namespace {

// The report writes knots to two decimals: the slowest speed it writes as
// other than 0.00 (the double nearest 0.005 lies above it, and rounds up).
constexpr double kSlowestKnots = 0.005;
constexpr double kMinutesPerHourOfTime = 60.0;
constexpr double kHalfMinute = 0.5;

// Why a date is not one: "2027-02 has 28 days", or the months there are.
std::string days_of_month_text(CivilDate date) {
  if (date.month < 1 || date.month > 12) return "the months run from 01 to 12";
  TextLine text;
  append_two_digits(&text, date.year / 100);
  append_two_digits(&text, date.year % 100);
  append_char(&text, '-');
  append_two_digits(&text, date.month);
  append_text(&text, " has ");
  append_count(&text, days_in_month(date.year, date.month));
  append_text(&text, " days");
  return std::string(text.bytes, text.length);
}

}  // namespace

bool take_speed(const char* text, double* knots, std::string* error) {
  const char* const last = text + std::strlen(text);
  double value = 0;
  const auto [end, failure] = std::from_chars(text, last, value);
  if (failure == std::errc{} && end == last && value >= kSlowestKnots &&
      value <= kFastestKnots) {
    *knots = value;
    return true;
  }
  *error =
      "--speed takes the speed in knots, a number from 0.005 (written 0.01) up to "
      "1000000, not " +
      quoted_name(text);
  return false;
}

bool take_departure(const char* text, double* minutes, std::string* error) {
  const TimeReading reading = read_utc_time(text);
  switch (reading.form) {
    case TimeForm::utc:
      *minutes = static_cast<double>(reading.seconds) /
                 static_cast<double>(kSecondsPerMinuteOfTime);
      // Times are written to the minute: a departure in the calendar's last
      // half minute would be written as after its end.
      if (whole_minutes(*minutes) != kBeyondCalendar) return true;
      *error = "--depart: " + quoted_name(text) +
               " rounds to the minute after 9999-12-31 23:59Z, the last the "
               "calendar writes";
      break;
    case TimeForm::malformed:
      *error =
          "--depart takes a date and time with its zone, as 2027-01-05T08:00Z or "
          "'2027-01-05 08:00+01:00', not " +
          quoted_name(text);
      break;
    case TimeForm::no_zone:
      *error = "--depart needs the zone of " + quoted_name(text) +
               ": add Z for UTC or the offset from UTC, as +01:00";
      break;
    case TimeForm::no_such_day:
      *error = "--depart: " + quoted_name(text) +
               " is no day of the calendar: " + days_of_month_text(reading.date);
      break;
    case TimeForm::no_such_time:
      *error = "--depart: " + quoted_name(text) +
               " is no time of day (hours 00-23, minutes and seconds 00-59, "
               "offsets within 23:59)";
      break;
    case TimeForm::beyond_calendar:
      *error = "--depart: " + quoted_name(text) +
               " falls outside the years 0001 to 9999 in UTC";
      break;
  }
  return false;
}

double minutes_to_sail(const PassagePlan& plan, double nautical_miles) {
  return nautical_miles / plan.speed_knots * kMinutesPerHourOfTime;
}

// Without an origin (0 and 0) this is minutes_to_sail, bit for bit.
double minutes_at_run(const PassagePlan& plan, double nautical_miles) {
  return plan.origin_minutes +
         minutes_to_sail(plan, nautical_miles - plan.origin_nautical_miles);
}

std::int64_t whole_minutes(double minutes) {
  const double rounded = std::floor(minutes + kHalfMinute);
  if (!(rounded < static_cast<double>(kMinutesInCalendar))) return kBeyondCalendar;
  return static_cast<std::int64_t>(rounded);
}

std::int64_t minute_reached(const PassagePlan& plan, double minutes) {
  return whole_minutes(plan.departure_minutes + minutes);
}

}  // namespace gcnav
