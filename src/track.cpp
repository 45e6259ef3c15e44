#include "track.h"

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
                 Stepping::running_sum};
}

Spacing route_spacing(double distance_arc, double interval_nautical_miles) {
  double step = interval_step(distance_arc, interval_nautical_miles);
  if (distance_arc / step > kMostRouteSteps) step = distance_arc / kMostRouteSteps;
  return Spacing{step, distance_arc - step * kStepRoundOff, Stepping::whole_steps};
}

}  // namespace gcnav
