#include "earth.h"

#include "notation.h"

namespace gcnav {

Leg direct_leg(EarthModel earth, const NavProblem& problem) {
  const NavProblem sailed =
      on_earth(earth, [&](auto model) { return model.sailed_forward(problem); });
  return Leg{earth, LegKind::on_heading, sailed, sailed.distance_arc};
}

Leg inverse_leg(EarthModel earth, const NavProblem& problem) {
  return Leg{earth, LegKind::to_arrival, problem, problem.distance_arc};
}

namespace {

// A point on the limit, heading along it.
NavProblem on_the_limit(const Composite& composite, double longitude) {
  NavProblem point{};
  point.departure_colatitude = composite.limit_colatitude;
  point.departure_longitude = longitude;
  point.departure_heading = composite.heading_along;
  return point;
}

}  // namespace

void composite_legs(EarthModel earth, const Composite& composite,
                    Leg legs[kCompositeLegs]) {
  const NavProblem reached = on_the_limit(composite, composite.reached_longitude);
  const NavProblem left = on_the_limit(composite, composite.left_longitude);
  legs[0] =
      Leg{earth, LegKind::tangent, reached, composite.before_arc, -composite.before_arc};
  legs[1] = Leg{earth, LegKind::along_parallel, reached, composite.along_arc};
  legs[2] = Leg{earth, LegKind::tangent, left, composite.after_arc};
}

Waypoint end_of(const Leg& leg) {
  Waypoint end{};
  with_course(leg,
              [&](const auto& course) { end = waypoint_on(course, leg.length_arc); });
  return end;
}

}  // namespace gcnav
