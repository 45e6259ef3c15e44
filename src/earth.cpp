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

Waypoint end_of(const Leg& leg) {
  Waypoint end{};
  with_course(leg,
              [&](const auto& course) { end = waypoint_on(course, leg.length_arc); });
  return end;
}

}  // namespace gcnav
