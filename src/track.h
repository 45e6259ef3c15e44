// A track, and the one walk along it.
//
// A track is legs sailed one after another (earth.h lays out each on the
// chosen earth); today every track is one leg, a geodesic. The walk yields
// the track's points at a spacing, each with the arc run from the departure
// and the heading to steer there; the report's table, the inverse routes and
// the direct routes all consume it.
#pragma once

#include <cmath>
#include <cstddef>
#include <span>

#include "earth.h"
#include "notation.h"
#include "problem.h"

namespace gcnav {

struct TrackPoint {
  Waypoint waypoint;
  double run_arc;  // from the departure of the track
};

// Where the points fall: every `step` of arc from the departure, short of
// `end`. The table adds each step to a running sum, as a log is kept, so
// whether a last point lands on the arrival (100.0 %) is decided by the
// sum's last bits; a direct route takes whole numbers of steps, each one
// product from the departure.
//
// By meridians, the points fall where the track crosses each meridian whose
// longitude is a whole multiple of `step` degrees, strictly between its
// ends; `direction` is 1 for a track sailed eastward, -1 westward.
enum class Stepping { running_sum, whole_steps, meridians };
struct Spacing {
  double step;
  double end;
  Stepping stepping;
  double direction = 1;
};

// The waypoint table's: every interval, or every fifth of a track shorter
// than one; neither end.
Spacing table_spacing(double distance_arc, double interval_nautical_miles);
// A rhumb line's table: the table's, short of the arrival by round-off, so
// that it never lists the arrival as a point of its own (a rhumb line's
// length comes from metres, whose last bits may put it a hair past the sum
// of whole steps).
Spacing rhumb_table_spacing(double distance_arc, double interval_nautical_miles);
// A direct route's: the table's, in at most kMostRouteSteps steps, and short
// of the arrival by more than round-off (a distance of whole steps ends on the
// arrival itself, not on a point beside it).
Spacing route_spacing(double distance_arc, double interval_nautical_miles);

// By meridians every `degrees` (0 to 180) along the legs of a track of
// length_arc: for the table, or for a route (at most kMostRouteSteps points:
// a route that would cross more crosses every so many of them). A track that
// crosses none, runs along a meridian or round the earth past counting, is
// cut in fifths as a short one is.
enum class SpacingFor { table, route };
Spacing meridian_spacing(std::span<const Leg> legs, double length_arc, double degrees,
                         SpacingFor purpose);

// A direct distance may run round the earth many times, on either earth; a
// route of it has at most this many steps (a turn of the sphere is 2,160,000
// steps of the finest interval, a little more).
inline constexpr double kMostRouteSteps = 2097152;

// The meridians of a spacing in the order a track sailed in `direction`
// meets them, counted in degrees of longitude times the direction (so that
// they increase); value() is the next one.
struct MeridianCursor {
  double step;
  long long index;
  long long first_index;  // the meridians of one turn: index * step in (-180, 180]
  long long last_index;
  double turn;  // degrees: a whole number of turns
  double value() const { return turn + static_cast<double>(index) * step; }
  void advance() {
    if (++index > last_index) {
      index = first_index;
      turn += kDegreesPerTurn;
    }
  }
};
MeridianCursor first_meridian_after(double degrees, double step);
// A meridian within this of the departure or the arrival is that end's own,
// not one crossed on the way (an end typed on a meridian comes back from
// radians an ulp or so off it, and the arrival's longitude is the sum of the
// legs' round-off).
inline constexpr double kMeridianRoundOff = 1e-9;  // degrees, about 0.1 mm
// The longitude a meridian of the cursor prints with: within (-180, 180].
double meridian_longitude(double value, double direction);

// Carries a course's waypoint a short step of arc on, by its rates: false
// (and nothing changed) where that would not do, at or next to a pole.
bool step_along_rates(double step, LongitudeRun* run);

// The arc along a course (from `from`, where the run is short of it and
// `run` holds the course there, to at most `to`) at which its longitude run,
// times the direction, reaches `target` radians, with `run` at that arc:
// Newton's method on the course's own rate, kept within a shrinking bracket
// and halving it where a step would leave it (near a pole the rate is
// steep). A last step of under kShortCrossingStep, some metres, is taken
// along the rates at the point before it instead of laying out the course
// again: what that leaves, of the order of the step squared, is below a
// micrometre. (The sphere's own triangle has the crossing in closed form:
// sphere.h.)
//
// The first point tried is foreseen from the crossings before: the arc
// continues as a parabola in the longitude run, with the slope at the last
// crossing and its change since the one before it, so that along a fine
// spacing it lies within the short step already.
inline constexpr int kMostCrossingSteps = 200;
inline constexpr double kShortCrossingStep = 1e-6;  // radians of arc, 6.4 m
struct CrossingGuess {
  double target = 0;  // the longitude run of the last crossing, times the direction
  double slope = 0;   // the arc per radian of longitude there; 0: none yet
  double curvature = 0;
  // After a crossing at `target` with the course's rate there.
  void remember(double next_target, double rate, double direction) {
    const double next_slope = 1 / (direction * rate);
    curvature = slope != 0 && next_target != target
                    ? (next_slope - slope) / (next_target - target)
                    : 0;
    slope = next_slope;
    target = next_target;
  }
  double arc(double position, double next_target) const {
    const double run = next_target - target;
    return position + run * (slope + curvature * run / 2);
  }
};

template <typename Course>
double arc_at_longitude_run(const Course& course, double target, double direction,
                            double from, double to, LongitudeRun* run,
                            CrossingGuess* guess) {
  double low = from;
  double high = to;
  double position = from;
  if (guess->slope != 0) {
    const double first = guess->arc(from, target);
    if (first > low && first < high) {
      position = first;
      *run = longitude_run_on(course, position);
    }
  }
  for (int i = 0; i < kMostCrossingSteps; ++i) {
    const double gap = target - direction * run->longitude_run;
    if (gap > 0) {
      low = position;
    } else {
      high = position;
    }
    const double step = gap / (direction * run->rate);
    if (std::fabs(step) <= kShortCrossingStep && step_along_rates(step, run)) {
      return position + step;
    }
    double next = position + step;
    if (!(next > low && next < high)) next = low + (high - low) / 2;
    if (!(next > low && next < high)) break;  // the bracket holds no other double
    position = next;
    *run = longitude_run_on(course, position);
  }
  return position;
}

// Calls visit(TrackPoint) at every crossing of the meridians of the spacing
// along the legs, each leg taking the crossings in (its start, its end], the
// last leg short of its end.
template <typename Visit>
void walk_meridians(std::span<const Leg> legs, const Spacing& spacing, Visit&& visit) {
  MeridianCursor cursor{};
  double run_to_leg = 0;
  double leg_start = 0;  // degrees times the direction
  for (std::size_t i = 0; i < legs.size(); ++i) {
    const Leg& leg = legs[i];
    const bool last = i + 1 == legs.size();
    with_course(leg, [&](const auto& course) {
      LongitudeRun run = longitude_run_on(course, 0);
      if (i == 0) {
        leg_start = spacing.direction *
                    static_cast<double>(radians_to_degrees(run.waypoint.longitude));
        cursor = first_meridian_after(leg_start + kMeridianRoundOff, spacing.step);
      }
      const double leg_end =
          leg_start + spacing.direction *
                          static_cast<double>(radians_to_degrees(
                              longitude_run_on(course, leg.length_arc).longitude_run));
      double position = 0;
      CrossingGuess guess;
      const double stop = last ? leg_end - kMeridianRoundOff : leg_end;
      for (; cursor.value() < stop || (!last && cursor.value() == stop);
           cursor.advance()) {
        const double target =
            radians_of(static_cast<long double>(cursor.value() - leg_start));
        position = arc_at_longitude_run(course, target, spacing.direction, position,
                                        leg.length_arc, &run, &guess);
        guess.remember(target, run.rate, spacing.direction);
        Waypoint waypoint = run.waypoint;
        waypoint.longitude =
            radians_of(meridian_longitude(cursor.value(), spacing.direction));
        visit(TrackPoint{waypoint, run_to_leg + position});
      }
      leg_start = leg_end;
    });
    run_to_leg += leg.length_arc;
  }
}

// Calls visit(TrackPoint) at every point of the spacing along the legs, in
// order. The run carries on from leg to leg; a point lies on the leg whose
// stretch of the run holds it. The stepping is settled once per leg, not at
// every point.
template <typename Visit>
void walk_track(std::span<const Leg> legs, const Spacing& spacing, Visit&& visit) {
  if (!(spacing.step > 0)) return;  // coincident points: no track to walk
  if (spacing.stepping == Stepping::meridians) {
    walk_meridians(legs, spacing, visit);
    return;
  }
  double run = spacing.step;
  double steps = 1;
  double leg_start = 0;
  for (const Leg& leg : legs) {
    const double leg_end = leg_start + leg.length_arc;
    const double stop = leg_end < spacing.end ? leg_end : spacing.end;
    with_course(leg, [&](const auto& course) {
      if (spacing.stepping == Stepping::running_sum) {
        for (; stop > run; run += spacing.step) {
          visit(TrackPoint{waypoint_on(course, run - leg_start), run});
        }
      } else {
        for (; stop > run; run = ++steps * spacing.step) {
          visit(TrackPoint{waypoint_on(course, run - leg_start), run});
        }
      }
    });
    leg_start = leg_end;
  }
}

}  // namespace gcnav
