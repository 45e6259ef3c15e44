#include "earth.h"

#include <array>
#include <cmath>
#include <utility>

#include "notation.h"

namespace gcnav {
namespace {

// GeographicLib's series for the rhumb line, exact to round-off for a
// flattening under this, is the one its own WGS84 uses; the sphere's rhumb
// line is solved by the exact addition theorem. (The two differ in the last
// bits, which a third decimal of a nautical mile can show: each earth keeps
// the one its reports were made with.)
constexpr double kRhumbSeriesFlattening = 0.01;

bool rhumb_by_series(const EarthRow& row) {
  return row.flattening != 0 && std::fabs(row.flattening) < kRhumbSeriesFlattening;
}

Earth earth_from(const EarthRow& row) {
  return Earth{
      GeographicLib::Geodesic(row.equatorial_radius, row.flattening),
      GeographicLib::Rhumb(row.equatorial_radius, row.flattening, !rhumb_by_series(row))};
}

template <std::size_t... Rows>
std::array<Earth, kEarths> earths_from_rows(std::index_sequence<Rows...>) {
  return {earth_from(kEarthRows[Rows])...};
}

}  // namespace

bool earth_named(std::string_view name, EarthModel* earth) {
  for (std::size_t row = 0; row < kEarths; ++row) {
    if (kEarthRows[row].name == name) {
      earth->row = static_cast<std::uint8_t>(row);
      return true;
    }
  }
  return false;
}

// Built once per run, at the first question that needs GeographicLib (most
// runs of the plain calculator ask none).
const Earth& earth_of(EarthModel earth) {
  static const std::array<Earth, kEarths> earths =
      earths_from_rows(std::make_index_sequence<kEarths>{});
  return earths[earth.row];
}

Leg direct_leg(EarthModel earth, const NavProblem& problem) {
  const NavProblem sailed =
      on_earth(earth, [&](auto model) { return model.sailed_forward(problem); });
  LegKind kind = LegKind::on_heading;
  if (sailed_as_rhumb(problem)) {
    kind = heading_along_meridian(problem) ? LegKind::meridian : LegKind::rhumb;
  }
  return Leg{earth, kind, sailed, sailed.distance_arc};
}

Arrival rhumb_arrival_on(EarthModel earth, const NavProblem& problem) {
  if (heading_along_meridian(problem)) return arrival_on(earth, problem);
  return on_earth(earth, [&](auto model) {
    return ellipsoid_rhumb_arrival(model.earth().rhumb, problem);
  });
}

bool rhumb_sailable(EarthModel earth, const NavProblem& problem, RhumbPoleReach* reach) {
  if (heading_along_meridian(problem)) return true;
  const NavProblem sailed = ellipsoid_sailed_forward(problem);
  *reach = on_earth(
      earth, [&](auto model) { return rhumb_pole_reach(model.earth().rhumb, sailed); });
  if (reach->from_pole || !(sailed.distance_arc < reach->arc_to_pole)) return false;
  // Short of the pole by less than the rounding of its arc, the longitude
  // may yet run off to no number at all: the pole is reached there too.
  return std::isfinite(rhumb_arrival_on(earth, problem).longitude);
}

Leg inverse_leg(EarthModel earth, const NavProblem& problem) {
  return Leg{earth, LegKind::to_arrival, problem, problem.distance_arc};
}

Leg rhumb_leg(EarthModel earth, const NavProblem& problem) {
  return Leg{earth, LegKind::rhumb, problem, problem.distance_arc};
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
