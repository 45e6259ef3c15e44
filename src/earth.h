// The earth: every answer that depends on the chosen model.
//
// The report and the route files ask here and never branch on the model.
// The earths a run may choose are the rows of kEarthRows (name, equatorial
// radius, flattening), and GeographicLib solves every one of them, built once
// per run into an Earth record of its Geodesic and Rhumb. The first row is
// the sphere of the plain calculator, which also keeps its own spherical
// triangle (sphere.h) for the problems whose printed bytes it sets. Below,
// each way of solving is one record that names its answers (SphereEarth: the
// triangle, and GeographicLib for the rest; EllipsoidEarth: GeographicLib on
// the row's ellipsoid), and on_earth is the one place that turns the run's
// EarthModel into that record. A new ellipsoid is one row.
//
// Same units and records as every solver (problem.h): radians, colatitudes,
// and distances as arcs on which one nautical mile is one minute.
#pragma once

#include <GeographicLib/Geodesic.hpp>
#include <GeographicLib/Rhumb.hpp>
#include <cmath>
#include <cstddef>
#include <iterator>
#include <limits>
#include <string_view>

#include "constants.h"
#include "ellipsoid.h"
#include "notation.h"
#include "problem.h"
#include "sphere.h"

namespace gcnav {

// The sphere on which a nautical mile of 1852 m is one minute of arc.
inline constexpr double kSphereRadius =
    kMetresPerNauticalMile * kNauticalMilesPerDegree * kDegreesPerHalfTurn / kPi;

// The earths --earth names, one row each: the name, the equatorial radius in
// metres and the flattening. The row of EarthModel::sphere comes first.
struct EarthRow {
  std::string_view name;
  double equatorial_radius;
  double flattening;
};
inline constexpr EarthRow kEarthRows[] = {
    {"sphere", kSphereRadius, 0},
    {"wgs84", 6378137, 1 / 298.257223563},
};
inline constexpr std::size_t kEarths = std::size(kEarthRows);
static_assert(kEarthRows[EarthModel::sphere.row].flattening == 0 &&
                  kEarthRows[EarthModel::sphere.row].equatorial_radius == kSphereRadius,
              "the triangle solves the sphere of a minute of arc per nautical mile");

// Sets `earth` to the row of that name; false when no row has it.
bool earth_named(std::string_view name, EarthModel* earth);

// An earth as GeographicLib solves it, built once per run.
struct Earth {
  GeographicLib::Geodesic geodesic;
  GeographicLib::Rhumb rhumb;
};
const Earth& earth_of(EarthModel earth);

// A leg of a track: a geodesic of the chosen earth from the departure of
// `ends`, towards its arrival (the track of an inverse problem) or on its
// departure heading however far it is sailed (a direct problem, sailed
// forward), run for length_arc. A composite track (ellipsoid.h) sails
// tangent legs, the geodesics through a vertex on the limit (the departure
// of `ends`, heading due east or west) run from start_arc along them, and a
// leg along the limit's parallel from the departure of `ends`; GeographicLib
// lays out both on every earth, as it solves the sailings. A rhumb leg is the
// rhumb line from the departure of `ends` on one course, which GeographicLib
// lays out on every earth too: to its arrival (an inverse problem), or on
// its departure heading however far it is sailed (a direct problem, sailed
// forward, `ends` holding its heading given). A meridian leg is a direct
// problem's rhumb line due north or south: the meridian, which is a geodesic
// too, laid out as the great circle on that heading, so that it passes a
// pole and comes down the meridian beyond as the great circle does (a rhumb
// line's longitude is lost at a pole).
enum class LegKind { to_arrival, on_heading, tangent, along_parallel, rhumb, meridian };
struct Leg {
  EarthModel earth;
  LegKind kind;
  NavProblem ends;
  double length_arc;
  double start_arc = 0;  // tangent legs: where the leg begins, from its vertex
};

// The answers of one way of solving. Each has, for its course type C:
//   Arrival arrival(const NavProblem&)     the direct problem
//   Track track(const NavProblem&)         the inverse problem
//   Sailings sailings(const NavProblem&)   the rhumb line and the vertex
//   NavProblem sailed_forward(const NavProblem&)
//   C course(const Leg&)                   a leg laid out once; the point an
//                                          arc along it is waypoint_on(C, arc)
//   const Earth& earth()                   GeographicLib's solvers of the earth
struct SphereEarth {
  static Arrival arrival(const NavProblem& problem) { return sphere_arrival(problem); }
  static Track track(const NavProblem& problem) { return sphere_track(problem); }
  static Sailings sailings(const NavProblem& problem) {
    return ellipsoid_sailings(earth().geodesic, earth().rhumb, problem);
  }
  static NavProblem sailed_forward(const NavProblem& problem) {
    return sphere_sailed_forward(problem);
  }
  static Composite composite(const NavProblem& problem, double limit_degrees) {
    return ellipsoid_composite(earth().geodesic, problem, limit_degrees);
  }
  // The triangle lays out both kinds of great-circle leg from the
  // departure's heading.
  static SphereCourse course(const Leg& leg) { return sphere_course(leg.ends); }
  static const Earth& earth() { return earth_of(EarthModel::sphere); }
};

struct EllipsoidEarth {
  const Earth& solvers;
  Arrival arrival(const NavProblem& problem) const {
    return ellipsoid_arrival(solvers.geodesic, problem);
  }
  Track track(const NavProblem& problem) const {
    return ellipsoid_track(solvers.geodesic, problem);
  }
  Sailings sailings(const NavProblem& problem) const {
    return ellipsoid_sailings(solvers.geodesic, solvers.rhumb, problem);
  }
  static NavProblem sailed_forward(const NavProblem& problem) {
    return ellipsoid_sailed_forward(problem);
  }
  Composite composite(const NavProblem& problem, double limit_degrees) const {
    return ellipsoid_composite(solvers.geodesic, problem, limit_degrees);
  }
  EllipsoidCourse course(const Leg& leg) const {
    return leg.kind == LegKind::to_arrival ? ellipsoid_course(solvers.geodesic, leg.ends)
                                           : heading_course(solvers.geodesic, leg.ends);
  }
  const Earth& earth() const { return solvers; }
};

// Calls answer(M) with the record M of the chosen model, and returns what
// it returns: the one branch on the model.
template <typename Answer>
decltype(auto) on_earth(EarthModel earth, Answer&& answer) {
  if (earth != EarthModel::sphere) return answer(EllipsoidEarth{earth_of(earth)});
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
// The inverse problem sailed as a rhumb line: its length and its one course.
inline Track rhumb_track_on(EarthModel earth, const NavProblem& problem) {
  return on_earth(earth, [&](auto model) {
    return ellipsoid_rhumb_track(model.earth().rhumb, problem);
  });
}

// Whether a problem's leg is sailed as a rhumb line: an inverse problem
// between its ends, a direct one on the heading given held as one course
// (dead reckoning). A leg the input gave no geometry to has the run's by now
// (a plain run: the great circle).
inline bool sailed_as_rhumb(const NavProblem& problem) {
  return problem.geometry == LegGeometry::rhumb;
}

// The arrival of a direct problem sailed as a rhumb line: where the course
// reaches after the distance (due north or south, along the meridian as the
// great circle reaches it). Asked only of a problem rhumb_sailable allows.
Arrival rhumb_arrival_on(EarthModel earth, const NavProblem& problem);

// Whether a direct problem's rhumb line can be sailed its whole distance: on
// any course but due north or south it reaches a pole after a finite run,
// where its longitude is lost, and one departing from a pole on such a
// course winds round it without end. `reach` receives where it fails.
bool rhumb_sailable(EarthModel earth, const NavProblem& problem, RhumbPoleReach* reach);

// The track of a direct problem, as it is sailed forward from the departure
// (see each model's sailed_forward; the rhumb line or the meridian when it is
// sailed as a rhumb line), and of an inverse problem already solved (its
// distance and departure heading in the record).
Leg direct_leg(EarthModel earth, const NavProblem& problem);
Leg inverse_leg(EarthModel earth, const NavProblem& problem);
// An inverse problem already solved as a rhumb line (rhumb_track_on).
Leg rhumb_leg(EarthModel earth, const NavProblem& problem);

// Calls visit(course) with the leg laid out once on its earth. A template,
// so that a walk along the course is compiled for each course type, with no
// call through a table at every point.
template <typename Visit>
void with_course(const Leg& leg, Visit&& visit) {
  on_earth(leg.earth, [&](auto model) {
    if (leg.kind == LegKind::rhumb) {
      visit(leg.ends.heading_given != 0
                ? rhumb_heading_course(model.earth().rhumb, leg.ends)
                : rhumb_course(model.earth().rhumb, leg.ends));
    } else if (leg.kind == LegKind::tangent) {
      visit(vertex_course(model.earth().geodesic, leg.ends, leg.start_arc));
    } else if (leg.kind == LegKind::along_parallel) {
      visit(parallel_course(model.earth().geodesic, leg.ends));
    } else if ((leg.kind == LegKind::on_heading || leg.kind == LegKind::meridian) &&
               leg.length_arc > kPi) {
      // The sphere's triangle has sides of at most half a turn; a direct
      // track sailed farther goes on round the earth along the geodesic
      // GeographicLib lays out (on an ellipsoid the very course model.course
      // gives).
      visit(heading_course(model.earth().geodesic, leg.ends));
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

// Whether a leg runs on a rhumb line, one constant course: a rhumb-line leg
// (a meridian one too), and a composite track's run along its limit (a
// parallel is a rhumb line).
inline bool on_rhumb_line(const Leg& leg) {
  return leg.kind == LegKind::rhumb || leg.kind == LegKind::meridian ||
         leg.kind == LegKind::along_parallel;
}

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
