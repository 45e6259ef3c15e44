// A track, and the one walk along it.
//
// A track is legs sailed one after another (earth.h lays out each on the
// chosen earth); today every track is one leg, a geodesic. The walk yields
// the track's points at a spacing, each with the arc run from the departure
// and the heading to steer there; the report's table, the inverse routes and
// the direct routes all consume it.
#pragma once

#include <span>

#include "earth.h"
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
enum class Stepping { running_sum, whole_steps };
struct Spacing {
  double step;
  double end;
  Stepping stepping;
};

// The waypoint table's: every interval, or every fifth of a track shorter
// than one; neither end.
Spacing table_spacing(double distance_arc, double interval_nautical_miles);
// A direct route's: the table's, in at most kMostRouteSteps steps, and short
// of the arrival by more than round-off (a distance of whole steps ends on the
// arrival itself, not on a point beside it).
Spacing route_spacing(double distance_arc, double interval_nautical_miles);

// On the ellipsoid a direct distance may run round the earth many times; on
// the sphere a route is at most half of it, 1,080,000 steps of the finest
// interval.
inline constexpr double kMostRouteSteps = 2097152;

// Calls visit(TrackPoint) at every point of the spacing along the legs, in
// order. The run carries on from leg to leg; a point lies on the leg whose
// stretch of the run holds it. The stepping is settled once per leg, not at
// every point.
template <typename Visit>
void walk_track(std::span<const Leg> legs, const Spacing& spacing, Visit&& visit) {
  if (!(spacing.step > 0)) return;  // coincident points: no track to walk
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
