// A passage plan: how long a track takes at a planned speed, and the time of
// day at every point of it from a departure time (the calendar: calendar.h).
//
// Times are worked out from the distance run, never summed leg by leg or line
// by line: the time to reach a point is its run from the departure over the
// speed, and its time of arrival the departure time plus that, each rounded
// to the minute only when it is written.
#pragma once

#include <cstdint>
#include <string>

namespace gcnav {

// The fastest speed through the water, or drift of a current, gcnav takes:
// far beyond any vessel or stream; the bound keeps the report's lines short.
inline constexpr double kFastestKnots = 1e6;

struct PassagePlan {
  double speed_knots = 0;  // 0: no speed given, and no times
  bool dated = false;      // a departure time given
  // UTC, from 0001-01-01 00:00; a double holds the calendar's 5.3e9
  // minutes to within a microsecond.
  double departure_minutes = 0;
  // Where the speed was taken up, for a voyage whose legs sail at speeds of
  // their own (a route file's schedule): the run from the departure and the
  // minutes after it (stays in port among them). Times at a run beyond it
  // are worked out from there.
  double origin_nautical_miles = 0;
  double origin_minutes = 0;
};

// The options' values. On a refusal, `error` holds one line naming the
// value and how to write it.
bool take_speed(const char* text, double* knots, std::string* error);
bool take_departure(const char* text, double* minutes, std::string* error);

// Minutes to sail `nautical_miles` at the plan's speed.
double minutes_to_sail(const PassagePlan& plan, double nautical_miles);
// Minutes from the departure to a run of `nautical_miles` from it.
double minutes_at_run(const PassagePlan& plan, double nautical_miles);

// A time to write: whole minutes, nearest (halves up), or kBeyondCalendar
// when it does not fit the calendar (a time on passage of more than 9999
// years, a time of arrival after 9999-12-31 23:59 UTC).
inline constexpr std::int64_t kBeyondCalendar = -1;
std::int64_t whole_minutes(double minutes);
// The minute of the calendar reached `minutes` after the departure.
std::int64_t minute_reached(const PassagePlan& plan, double minutes);

}  // namespace gcnav
