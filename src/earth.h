// The earth: every answer that depends on the chosen model.
//
// The report and the route files ask here and never branch on the model. A
// model's own room solves its problems (sphere.h: the sphere of the plain
// calculator, by its spherical triangle; ellipsoid.h: WGS84, by
// GeographicLib); below, each model is one record of static members that
// names its room's answers, and on_earth is the one place that turns the
// run's EarthModel into that record. A new model is an EarthModel value, its
// room, its record and one case of on_earth.
//
// Same units and records as every solver (problem.h): radians, colatitudes,
// and distances as arcs on which one nautical mile is one minute.
#pragma once

#include <cmath>
#include <limits>

#include "constants.h"
#include "ellipsoid.h"
#include "notation.h"
#include "problem.h"
#include "sphere.h"

namespace gcnav {

// A leg of a track: a geodesic of the chosen earth from the departure of
// `ends`, towards its arrival (the track of an inverse problem) or on its
// departure heading however far it is sailed (a direct problem, sailed
// forward), run for length_arc. A composite track (ellipsoid.h) sails
// tangent legs, the geodesics through a vertex on the limit (the departure
// of `ends`, heading due east or west) run from start_arc along them, and a
// leg along the limit's parallel from the departure of `ends`; GeographicLib
// lays out both on either earth, as it solves the sailings.
enum class LegKind { to_arrival, on_heading, tangent, along_parallel };
struct Leg {
  EarthModel earth;
  LegKind kind;
  NavProblem ends;
  double length_arc;
  double start_arc = 0;  // tangent legs: where the leg begins, from its vertex
};

// The answers of one model. Each has, for its course type C:
//   Arrival arrival(const NavProblem&)     the direct problem
//   Track track(const NavProblem&)         the inverse problem
//   Sailings sailings(const NavProblem&)   the rhumb line and the vertex
//   NavProblem sailed_forward(const NavProblem&)
//   C course(const Leg&)                   a leg laid out once; the point an
//                                          arc along it is waypoint_on(C, arc)
struct SphereEarth {
  static Arrival arrival(const NavProblem& problem) { return sphere_arrival(problem); }
  static Track track(const NavProblem& problem) { return sphere_track(problem); }
  static Sailings sailings(const NavProblem& problem) { return sphere_sailings(problem); }
  static NavProblem sailed_forward(const NavProblem& problem) {
    return sphere_sailed_forward(problem);
  }
  static Composite composite(const NavProblem& problem, double limit_degrees) {
    return sphere_composite(problem, limit_degrees);
  }
  // The triangle lays out both kinds of great-circle leg from the
  // departure's heading.
  static SphereCourse course(const Leg& leg) { return sphere_course(leg.ends); }
  static const GeographicLib::Geodesic& geodesic() { return sphere_geodesic(); }
};

struct EllipsoidEarth {
  static Arrival arrival(const NavProblem& problem) { return ellipsoid_arrival(problem); }
  static Track track(const NavProblem& problem) { return ellipsoid_track(problem); }
  static Sailings sailings(const NavProblem& problem) {
    return ellipsoid_sailings(problem);
  }
  static NavProblem sailed_forward(const NavProblem& problem) {
    return ellipsoid_sailed_forward(problem);
  }
  static Composite composite(const NavProblem& problem, double limit_degrees) {
    return ellipsoid_composite(problem, limit_degrees);
  }
  static EllipsoidCourse course(const Leg& leg) {
    return leg.kind == LegKind::to_arrival ? ellipsoid_course(leg.ends)
                                           : ellipsoid_heading_course(leg.ends);
  }
  static const GeographicLib::Geodesic& geodesic() {
    return GeographicLib::Geodesic::WGS84();
  }
};

// Calls answer(M{}) with the record M of the chosen model, and returns what
// it returns: the one branch on the model.
template <typename Answer>
decltype(auto) on_earth(EarthModel earth, Answer&& answer) {
  switch (earth) {
    case EarthModel::wgs84:
      return answer(EllipsoidEarth{});
    case EarthModel::sphere:
      break;
  }
  return answer(SphereEarth{});
}

// The three problems and the sailings on the chosen earth (inline: the
// direct problem is the calculator's hottest path).
inline Arrival arrival_on(EarthModel earth, const NavProblem& problem) {
  return on_earth(earth, [&](auto model) { return model.arrival(problem); });
}
inline Track track_on(EarthModel earth, const NavProblem& problem) {
  return on_earth(earth, [&](auto model) { return model.track(problem); });
}
inline Sailings sailings_on(EarthModel earth, const NavProblem& problem) {
  return on_earth(earth, [&](auto model) { return model.sailings(problem); });
}

// The track of a direct problem, as it is sailed forward from the departure
// (see each model's sailed_forward), and of an inverse problem already
// solved (its distance and departure heading in the record).
Leg direct_leg(EarthModel earth, const NavProblem& problem);
Leg inverse_leg(EarthModel earth, const NavProblem& problem);

// Calls visit(course) with the leg laid out once on its earth. A template,
// so that a walk along the course is compiled for each course type, with no
// call through a table at every point.
template <typename Visit>
void with_course(const Leg& leg, Visit&& visit) {
  on_earth(leg.earth, [&](auto model) {
    if (leg.kind == LegKind::tangent) {
      visit(vertex_course(model.geodesic(), leg.ends, leg.start_arc));
    } else if (leg.kind == LegKind::along_parallel) {
      visit(parallel_course(model.geodesic(), leg.ends));
    } else if (leg.kind == LegKind::on_heading && leg.length_arc > kPi) {
      // The sphere's triangle has sides of at most half a turn; a direct
      // track sailed farther goes on round the earth along the geodesic
      // GeographicLib lays out (on WGS84 the very course model.course gives).
      visit(heading_course(model.geodesic(), leg.ends));
    } else {
      visit(model.course(leg));
    }
  });
}

// The composite track within a limiting latitude (degrees, 0 to 90) between
// the two points of an inverse problem, and its legs: before the limit,
// along it, after it.
inline Composite composite_on(EarthModel earth, const NavProblem& problem,
                              double limit_degrees) {
  return on_earth(earth,
                  [&](auto model) { return model.composite(problem, limit_degrees); });
}
inline constexpr int kCompositeLegs = 3;
void composite_legs(EarthModel earth, const Composite& composite,
                    Leg legs[kCompositeLegs]);

// Where a leg ends, and the heading there.
Waypoint end_of(const Leg& leg);

// An arc as nautical miles: one nautical mile is one minute of arc. Inline:
// the route files ask it at every point. The arc of the largest distance a
// double holds comes back a rounding above it: still that distance, never
// an infinity.
inline double nautical_miles_of_arc(double arc) {
  const auto miles =
      static_cast<double>(radians_to_degrees(arc) * kNauticalMilesPerDegree);
  if (std::isinf(miles) && std::isfinite(arc)) {
    return std::copysign(std::numeric_limits<double>::max(), miles);
  }
  return miles;
}

}  // namespace gcnav
