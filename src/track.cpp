#include "track.h"

#include <cmath>

#include "constants.h"
#include "notation.h"

namespace gcnav {
namespace {

constexpr double kShortTrackFraction = 0.2;  // a fifth of a short track
constexpr double kStepRoundOff = 1e-9;       // of a step

// The interval as an arc, by way of degrees rounded to double; a track
// shorter than the interval is cut in fifths.
double interval_step(double distance_arc, double interval_nautical_miles) {
  const double step_degrees = interval_nautical_miles / kNauticalMilesPerDegree;
  const double step = static_cast<double>(degrees_to_radians(step_degrees));
  return step > distance_arc ? kShortTrackFraction * distance_arc : step;
}

}  // namespace

Spacing table_spacing(double distance_arc, double interval_nautical_miles) {
  return Spacing{interval_step(distance_arc, interval_nautical_miles), distance_arc,
                 Stepping::running_sum, 1};
}

Spacing rhumb_table_spacing(double distance_arc, double interval_nautical_miles) {
  Spacing spacing = table_spacing(distance_arc, interval_nautical_miles);
  spacing.end -= spacing.step * kStepRoundOff;
  return spacing;
}

Spacing route_spacing(double distance_arc, double interval_nautical_miles) {
  double step = interval_step(distance_arc, interval_nautical_miles);
  if (distance_arc / step > kMostRouteSteps) step = distance_arc / kMostRouteSteps;
  return Spacing{step, distance_arc - step * kStepRoundOff, Stepping::whole_steps, 1};
}

namespace {

// Beyond this many turns of longitude (a direct distance round the earth
// millions of times) the meridians are past telling apart in a double.
constexpr double kMostMeridianTurns = kMostRouteSteps;

Spacing fifths(double length_arc, SpacingFor purpose) {
  const double step = kShortTrackFraction * length_arc;
  if (purpose == SpacingFor::table) {
    return Spacing{step, length_arc, Stepping::running_sum, 1};
  }
  return Spacing{step, length_arc - step * kStepRoundOff, Stepping::whole_steps, 1};
}

// Where a track starts in longitude, how far it runs in longitude (east
// positive) and whether a leg runs along a meridian.
struct LongitudeSpan {
  double start_degrees;
  double run_degrees;
  bool along_meridian;
};

LongitudeSpan longitude_span(std::span<const Leg> legs) {
  LongitudeSpan span{0, 0, false};
  bool first = true;
  for (const Leg& leg : legs) {
    with_course(leg, [&](const auto& course) {
      if (first) {
        span.start_degrees = static_cast<double>(
            radians_to_degrees(longitude_run_on(course, 0).waypoint.longitude));
        first = false;
      }
      span.run_degrees += static_cast<double>(
          radians_to_degrees(longitude_run_on(course, leg.length_arc).longitude_run));
      span.along_meridian = span.along_meridian || along_meridian(course);
    });
  }
  return span;
}

}  // namespace

Spacing meridian_spacing(std::span<const Leg> legs, double length_arc, double degrees,
                         SpacingFor purpose) {
  const LongitudeSpan span = longitude_span(legs);
  const double run = std::fabs(span.run_degrees);
  if (span.along_meridian || !(run > 0) ||
      !(run <= kMostMeridianTurns * kDegreesPerTurn)) {
    return fifths(length_arc, purpose);
  }
  double step = degrees;
  if (purpose == SpacingFor::route && run / step > kMostRouteSteps) {
    step *= std::ceil(run / step / kMostRouteSteps);
  }
  const double direction = span.run_degrees < 0 ? -1 : 1;
  const double start = direction * span.start_degrees;
  if (!(first_meridian_after(start + kMeridianRoundOff, step).value() <
        start + run - kMeridianRoundOff)) {
    return fifths(length_arc, purpose);
  }
  return Spacing{step, length_arc, Stepping::meridians, direction};
}

MeridianCursor first_meridian_after(double degrees, double step) {
  MeridianCursor cursor{};
  cursor.step = step;
  // The meridians of a turn: index * step in (-180, 180], settled on the
  // products themselves whatever the quotients round to.
  const auto at = [step](long long index) { return static_cast<double>(index) * step; };
  long long first = static_cast<long long>(std::floor(-kDegreesPerHalfTurn / step)) + 1;
  while (at(first) <= -kDegreesPerHalfTurn) ++first;
  while (at(first - 1) > -kDegreesPerHalfTurn) --first;
  long long last = static_cast<long long>(std::floor(kDegreesPerHalfTurn / step));
  while (at(last) > kDegreesPerHalfTurn) --last;
  while (at(last + 1) <= kDegreesPerHalfTurn) ++last;
  cursor.first_index = first;
  cursor.last_index = last;
  const double turns = std::floor((degrees + kDegreesPerHalfTurn) / kDegreesPerTurn);
  cursor.turn = turns * kDegreesPerTurn;
  // One meridian back from the estimate, so that rounding skips none.
  long long index =
      static_cast<long long>(std::floor((degrees - cursor.turn) / step)) - 1;
  if (index < cursor.first_index) index = cursor.first_index;
  if (index > cursor.last_index) index = cursor.last_index;
  cursor.index = index;
  while (cursor.value() <= degrees) cursor.advance();
  return cursor;
}

bool step_along_rates(double step, LongitudeRun* run) {
  const double colatitude = run->waypoint.colatitude + run->colatitude_rate * step;
  double heading = run->waypoint.heading + run->heading_rate * step;
  if (!(colatitude > 0 && colatitude < kPi) || !std::isfinite(heading)) return false;
  if (heading < 0) heading += kTwoPi;
  if (heading > kTwoPi) heading -= kTwoPi;
  run->waypoint.colatitude = colatitude;
  run->waypoint.heading = heading;
  run->longitude_run += run->rate * step;
  return true;
}

double meridian_longitude(double value, double direction) {
  const double longitude = std::remainder(direction * value, kDegreesPerTurn);
  return longitude == -kDegreesPerHalfTurn ? kDegreesPerHalfTurn : longitude;
}

}  // namespace gcnav
