#include "ellipsoid.h"

#include <GeographicLib/Geodesic.hpp>
#include <GeographicLib/Math.hpp>
#include <GeographicLib/Rhumb.hpp>
#include <cmath>
#include <limits>

#include "notation.h"

namespace gcnav {
namespace {

using GeographicLib::Geodesic;
using GeographicLib::GeodesicLine;
using GeographicLib::Math;
using GeographicLib::Rhumb;

constexpr long double kMetresPerDegreeOfArc =
    static_cast<long double>(kNauticalMilesPerDegree) * kMetresPerNauticalMile;

// A departure within this arc of its vertex (a pole, or a track leaving due
// east or west) is its own vertex: the arc GeographicLib finds to it can come
// out a hair past it, which would name the next vertex, half the great circle
// ahead, for a point a tenth of a micrometre behind.
constexpr double kSameVertexDegrees = 1e-12;

// A vertex within kPoleVertexDegrees of a pole (constants.h) is the pole:
// its longitude there is set by the last bits of the two points (a track a
// micrometre off a meridian turns a quarter of the way round the pole), so
// it is named on the meridian the track climbs, as a vertex exactly at the
// pole is.

// The table's waypoints need positions and azimuths by distance only.
constexpr unsigned kWaypointCapabilities =
    GeodesicLine::LATITUDE | GeodesicLine::LONGITUDE | GeodesicLine::AZIMUTH |
    GeodesicLine::DISTANCE_IN;
// A composite track's legs are measured along their arcs as well.
constexpr unsigned kVertexLineCapabilities =
    kWaypointCapabilities | GeodesicLine::DISTANCE;
// A position whose longitude is counted on from the line's start, unreduced.
constexpr unsigned kUnrolledPosition = GeodesicLine::LATITUDE | GeodesicLine::LONGITUDE |
                                       GeodesicLine::AZIMUTH | GeodesicLine::LONG_UNROLL;
// The arc of one radian as metres: a nautical mile of 1852 m per minute.
constexpr double kMetresPerRadianOfArc =
    static_cast<double>(kMetresPerDegreeOfArc) * kDegreesPerHalfTurn / kPi;

// A point in GeographicLib's terms: degrees, north and east positive.
struct GeographicPoint {
  double latitude;
  double longitude;
  bool over_pole;  // carried over a pole: local north is turned half a turn
};

// A latitude beyond a pole goes on over it, down the meridian half a turn
// away, as the sphere's triangle takes a colatitude outside [0, pi]. Every
// step is exact for the latitudes that need it. (The route files carry a
// latitude over the pole in radians, as the report prints it:
// chart_position in routes.cpp.)
GeographicPoint geographic_point(double colatitude, double longitude) {
  GeographicPoint place{
      static_cast<double>(kDegreesPerQuarterTurn - radians_to_degrees(colatitude)),
      static_cast<double>(radians_to_degrees(longitude)), false};
  if (std::fabs(place.latitude) > kDegreesPerQuarterTurn) {
    const double latitude = std::remainder(place.latitude, kDegreesPerTurn);
    if (std::fabs(latitude) > kDegreesPerQuarterTurn) {
      place.latitude = std::copysign(kDegreesPerHalfTurn, latitude) - latitude;
      place.longitude += kDegreesPerHalfTurn;
      place.over_pole = true;
    } else {
      place.latitude = latitude;
    }
  }
  return place;
}

GeographicPoint departure_of(const NavProblem& problem) {
  return geographic_point(problem.departure_colatitude, problem.departure_longitude);
}

GeographicPoint arrival_of(const NavProblem& problem) {
  return geographic_point(problem.arrival_colatitude, problem.arrival_longitude);
}

// The arc of gcnav's records, as metres along the earth. A distance whose
// metres overflow a double (beyond 10^304 nautical miles, where its own last
// digit is many turns of the earth) is sailed as the largest finite one.
double metres_of_arc(double arc) {
  const double metres =
      static_cast<double>(radians_to_degrees(arc) * kMetresPerDegreeOfArc);
  if (std::isfinite(metres)) return metres;
  return std::copysign(std::numeric_limits<double>::max(), metres);
}

double arc_of_metres(double metres) {
  return radians_of(static_cast<long double>(metres) / kMetresPerDegreeOfArc);
}

// GeographicLib's azimuths lie in [-180, 180]; a heading lies in [0, 360].
double heading_degrees(double azimuth) {
  return azimuth < 0 ? azimuth + kDegreesPerTurn : azimuth;
}

double heading_radians(double azimuth) { return radians_of(heading_degrees(azimuth)); }

// On GeographicLib's auxiliary sphere a geodesic reaches its vertices at arcs
// of 90 and 270 degrees from where it crosses the equator northward, heading
// due east or west there. The first one ahead of the departure lies within
// half a turn of it.
double arc_to_first_vertex(double arc_from_node) {
  double arc = std::fmod(kDegreesPerQuarterTurn - arc_from_node, kDegreesPerHalfTurn);
  if (arc < 0) arc += kDegreesPerHalfTurn;
  if (kDegreesPerHalfTurn - arc < kSameVertexDegrees) arc = 0;
  return arc;
}

// The geodesic's first vertex. A geodesic crossing the equator due east or
// west is the equator itself and has none; one along a meridian has its
// vertex at the pole it sails towards, named on the meridian the track
// climbs (GeographicLib reaches the pole a hair short, or already on the
// meridian beyond it), and so has one that passes within a metre of a pole.
void find_vertex(const GeodesicLine& line, Sailings* sailings) {
  double sin_equatorial = 0;
  double cos_equatorial = 0;
  line.EquatorialAzimuth(sin_equatorial, cos_equatorial);
  sailings->has_vertex = cos_equatorial != 0;
  if (!sailings->has_vertex) return;
  const double arc = arc_to_first_vertex(line.EquatorialArc());
  double latitude = 0;
  double longitude = 0;
  double azimuth = 0;
  double metres = 0;
  line.ArcPosition(arc, latitude, longitude, azimuth, metres);
  if (sin_equatorial == 0 ||
      kDegreesPerQuarterTurn - std::fabs(latitude) < kPoleVertexDegrees) {
    latitude = std::copysign(kDegreesPerQuarterTurn, latitude);
    longitude = line.Longitude();
  }
  if (!(metres > 0)) metres = 0;  // the departure itself, never -0.000
  sailings->vertex_colatitude = colatitude_of(latitude);
  sailings->vertex_longitude = radians_of(longitude);
  sailings->vertex_nautical_miles = metres / kMetresPerNauticalMile;
  sailings->vertex_beyond_arrival = arc > line.Arc() + kSameVertexDegrees;
}

// The heading at the departure as an azimuth there: a departure carried over
// a pole faces the other way.
double departure_azimuth(const NavProblem& problem, const GeographicPoint& departure) {
  const double azimuth =
      static_cast<double>(radians_to_degrees(problem.departure_heading));
  return departure.over_pole ? azimuth + kDegreesPerHalfTurn : azimuth;
}

}  // namespace

Arrival ellipsoid_arrival(const Geodesic& earth, const NavProblem& problem) {
  const GeographicPoint departure = departure_of(problem);
  const double azimuth = departure_azimuth(problem, departure);
  double latitude = 0;
  double longitude = 0;
  double azimuth_there = 0;
  earth.Direct(departure.latitude, departure.longitude, azimuth,
               metres_of_arc(problem.distance_arc), latitude, longitude, azimuth_there);
  return Arrival{colatitude_of(latitude), radians_of(longitude),
                 kPi - radians_of(azimuth_there)};
}

NavProblem ellipsoid_sailed_forward(const NavProblem& problem) {
  NavProblem sailed = problem;
  if (sailed.distance_arc < 0) {
    sailed.distance_arc = -sailed.distance_arc;
    sailed.departure_heading += kPi;
  }
  return sailed;
}

Track ellipsoid_track(const Geodesic& earth, const NavProblem& problem) {
  const GeographicPoint departure = departure_of(problem);
  const GeographicPoint arrival = arrival_of(problem);
  double metres = 0;
  double azimuth_departing = 0;
  double azimuth_arriving = 0;
  earth.Inverse(departure.latitude, departure.longitude, arrival.latitude,
                arrival.longitude, metres, azimuth_departing, azimuth_arriving);
  Track track{};
  track.distance_arc = arc_of_metres(metres);
  track.departure_heading = heading_radians(azimuth_departing);
  track.arrival_heading_degrees = heading_degrees(azimuth_arriving);
  track.arrival_heading = radians_of(track.arrival_heading_degrees);
  track.arrival_angle = kPi - track.arrival_heading;
  return track;
}

// The same inverse problem as the report's, solved again into a line: the
// table then follows the very geodesic whose length bounds it.
EllipsoidCourse ellipsoid_course(const Geodesic& earth, const NavProblem& problem) {
  const GeographicPoint departure = departure_of(problem);
  const GeographicPoint arrival = arrival_of(problem);
  return EllipsoidCourse{earth.InverseLine(departure.latitude, departure.longitude,
                                           arrival.latitude, arrival.longitude,
                                           kWaypointCapabilities)};
}

EllipsoidCourse heading_course(const Geodesic& earth, const NavProblem& problem) {
  const GeographicPoint departure = departure_of(problem);
  return EllipsoidCourse{earth.Line(departure.latitude, departure.longitude,
                                    departure_azimuth(problem, departure),
                                    kWaypointCapabilities)};
}

Waypoint waypoint_on(const EllipsoidCourse& course, double position) {
  double latitude = 0;
  double longitude = 0;
  double azimuth = 0;
  course.line.Position(metres_of_arc(position), latitude, longitude, azimuth);
  return Waypoint{colatitude_of(latitude), radians_of(longitude),
                  heading_radians(azimuth)};
}

// From the two points, not from the report's headings: the great circle
// between nearly antipodal points turns on the last bits of its heading, and
// GeographicLib's inverse solution settles it to round-off.
Sailings ellipsoid_sailings(const Geodesic& geodesic, const Rhumb& rhumb,
                            const NavProblem& problem) {
  const GeographicPoint departure = departure_of(problem);
  const GeographicPoint arrival = arrival_of(problem);
  const GeodesicLine line = geodesic.InverseLine(departure.latitude, departure.longitude,
                                                 arrival.latitude, arrival.longitude);
  double rhumb_metres = 0;
  double rhumb_azimuth = 0;
  rhumb.Inverse(departure.latitude, departure.longitude, arrival.latitude,
                arrival.longitude, rhumb_metres, rhumb_azimuth);
  Sailings sailings{};
  sailings.rhumb_nautical_miles = rhumb_metres / kMetresPerNauticalMile;
  sailings.rhumb_course = heading_radians(rhumb_azimuth);
  // The rhumb line is never the shorter; a difference of round-off below
  // zero would print as -0.000.
  const double excess = (rhumb_metres - line.Distance()) / kMetresPerNauticalMile;
  sailings.rhumb_excess_nautical_miles = excess > 0 ? excess : 0;
  find_vertex(line, &sailings);
  return sailings;
}

// ---- the rhumb line as a track

namespace {

struct RhumbSolution {
  GeographicPoint departure;
  double metres;
  double azimuth;  // degrees, in [-180, 180]
};

bool at_a_pole(const GeographicPoint& point) {
  return std::fabs(point.latitude) == kDegreesPerQuarterTurn;
}

// A rhumb line to or from a pole is the meridian of its other end, sailed
// due north or south. (GeographicLib lays it to a point a hair off the
// pole, where the longitude the pole is given turns the course a fraction of
// a degree off north or south, and the line winds round the pole in its
// last millimetres.)
RhumbSolution rhumb_between(const Rhumb& rhumb, const NavProblem& problem) {
  RhumbSolution solution{departure_of(problem), 0, 0};
  GeographicPoint arrival = arrival_of(problem);
  if (at_a_pole(arrival)) arrival.longitude = solution.departure.longitude;
  if (at_a_pole(solution.departure)) solution.departure.longitude = arrival.longitude;
  rhumb.Inverse(solution.departure.latitude, solution.departure.longitude,
                arrival.latitude, arrival.longitude, solution.metres, solution.azimuth);
  return solution;
}

}  // namespace

Track ellipsoid_rhumb_track(const Rhumb& rhumb, const NavProblem& problem) {
  const RhumbSolution solution = rhumb_between(rhumb, problem);
  Track track{};
  track.distance_arc = arc_of_metres(solution.metres);
  track.departure_heading = heading_radians(solution.azimuth);
  track.arrival_heading_degrees = heading_degrees(solution.azimuth);
  track.arrival_heading = track.departure_heading;
  track.arrival_angle = kPi - track.arrival_heading;
  return track;
}

RhumbCourse rhumb_course(const Rhumb& rhumb, const NavProblem& problem) {
  const RhumbSolution solution = rhumb_between(rhumb, problem);
  return RhumbCourse{rhumb.Line(solution.departure.latitude, solution.departure.longitude,
                                solution.azimuth)};
}

RhumbCourse rhumb_heading_course(const Rhumb& rhumb, const NavProblem& problem) {
  const GeographicPoint departure = departure_of(problem);
  return RhumbCourse{rhumb.Line(departure.latitude, departure.longitude,
                                departure_azimuth(problem, departure))};
}

Arrival ellipsoid_rhumb_arrival(const Rhumb& rhumb, const NavProblem& problem) {
  const GeographicPoint departure = departure_of(problem);
  const double azimuth = departure_azimuth(problem, departure);
  double latitude = 0;
  double longitude = 0;
  rhumb.Direct(departure.latitude, departure.longitude, azimuth,
               metres_of_arc(problem.distance_arc), latitude, longitude);
  // The heading there is the course itself, as a geodesic's azimuth there
  // is the record's for a great circle.
  return Arrival{colatitude_of(latitude), radians_of(longitude),
                 kPi - radians_of(azimuth)};
}

bool heading_along_meridian(const NavProblem& problem) {
  return Math::sind(departure_azimuth(problem, departure_of(problem))) == 0;
}

RhumbPoleReach rhumb_pole_reach(const Rhumb& rhumb, const NavProblem& problem) {
  const GeographicPoint departure = departure_of(problem);
  const double cos_course = Math::cosd(departure_azimuth(problem, departure));
  RhumbPoleReach reach{HUGE_VAL, cos_course > 0, at_a_pole(departure)};
  if (reach.from_pole) {
    reach.north = departure.latitude > 0;
    reach.arc_to_pole = 0;
    return reach;
  }
  if (cos_course == 0) return reach;
  // The meridian's arc to the pole, as GeographicLib measures the rhumb line.
  double metres = 0;
  double unused = 0;
  rhumb.Inverse(departure.latitude, departure.longitude,
                reach.north ? kDegreesPerQuarterTurn : -kDegreesPerQuarterTurn,
                departure.longitude, metres, unused);
  reach.arc_to_pole = arc_of_metres(metres / std::fabs(cos_course));
  return reach;
}

Waypoint waypoint_on(const RhumbCourse& course, double position) {
  double latitude = 0;
  double longitude = 0;
  course.line.Position(metres_of_arc(position), latitude, longitude);
  return Waypoint{colatitude_of(latitude), radians_of(longitude),
                  heading_radians(course.line.Azimuth())};
}

// ---- composite sailing

namespace {

// A reduced latitude beta, by its sine and cosine: tan(beta) = (1 - f) tan(phi).
struct Reduced {
  double sin;
  double cos;
};

Reduced reduced_latitude(double flattening, double latitude_degrees) {
  double sin_latitude = 0;
  double cos_latitude = 0;
  Math::sincosd(latitude_degrees, sin_latitude, cos_latitude);
  sin_latitude *= 1 - flattening;
  const double norm = std::hypot(sin_latitude, cos_latitude);
  return Reduced{sin_latitude / norm, cos_latitude / norm};
}

// The arc on the auxiliary sphere from a vertex on the limit to a point of
// reduced latitude beta on the same side of the equator (its sine taken
// towards the limit): cos(sigma) = sin(beta) / sin(beta_limit). The sine of
// the arc comes from the difference of squares as a product, so that a point
// on or next to the limit keeps its digits.
double degrees_from_vertex(const Reduced& limit, double sin_beta) {
  const double squares = (limit.sin - sin_beta) * (limit.sin + sin_beta);
  return Math::atan2d(std::sqrt(squares > 0 ? squares : 0), sin_beta);
}

// The radius of the parallel through a latitude, a cos(beta), in metres.
double parallel_radius(double equatorial_radius, double flattening,
                       double latitude_degrees) {
  return equatorial_radius * reduced_latitude(flattening, latitude_degrees).cos;
}

// The point `arc` degrees along a vertex line: its longitude unrolled from
// the vertex, its azimuth and the metres run (negative before the vertex).
struct LinePoint {
  double longitude;
  double azimuth;
  double metres;
};

LinePoint point_at_arc(const GeodesicLine& line, double arc) {
  LinePoint point{};
  double latitude = 0;
  double unused = 0;
  line.GenPosition(true, arc, kUnrolledPosition | GeodesicLine::DISTANCE, latitude,
                   point.longitude, point.azimuth, point.metres, unused, unused, unused,
                   unused);
  return point;
}

// Whether the great circle between the two points runs poleward of the
// limit, and on which side: the latitude of its vertex when the vertex lies
// between them (a track along a meridian has it at the pole it passes), or 0.
double vertex_latitude_between(const GeodesicLine& line) {
  double sin_equatorial = 0;
  double cos_equatorial = 0;
  line.EquatorialAzimuth(sin_equatorial, cos_equatorial);
  if (cos_equatorial == 0) return 0;  // along the equator
  const double arc = arc_to_first_vertex(line.EquatorialArc());
  if (arc > line.Arc()) return 0;
  double latitude = 0;
  double longitude = 0;
  line.ArcPosition(arc, latitude, longitude);
  if (sin_equatorial == 0) latitude = std::copysign(kDegreesPerQuarterTurn, latitude);
  return latitude;
}

// A point typed on the limit comes back from its colatitude in radians an
// ulp or so away from it: within this (about 0.1 mm) it lies on the limit.
constexpr double kOnTheLimitDegrees = 1e-9;

}  // namespace

Composite ellipsoid_composite(const Geodesic& earth, const NavProblem& problem,
                              double limit) {
  Composite composite{};
  const GeographicPoint departure = departure_of(problem);
  const GeographicPoint arrival = arrival_of(problem);
  if (std::fabs(departure.latitude) > limit + kOnTheLimitDegrees) {
    composite.kind = CompositeKind::departure_beyond;
    return composite;
  }
  if (std::fabs(arrival.latitude) > limit + kOnTheLimitDegrees) {
    composite.kind = CompositeKind::arrival_beyond;
    return composite;
  }
  const GeodesicLine great_circle = earth.InverseLine(
      departure.latitude, departure.longitude, arrival.latitude, arrival.longitude);
  const double vertex = vertex_latitude_between(great_circle);
  if (!(std::fabs(vertex) > limit)) {
    composite.kind = CompositeKind::within;
    return composite;
  }
  composite.kind = CompositeKind::composite;
  const double side = vertex > 0 ? 1 : -1;
  double sin_equatorial = 0;
  double cos_equatorial = 0;
  great_circle.EquatorialAzimuth(sin_equatorial, cos_equatorial);
  // A track over a pole goes either way round it; it is sailed eastward, and
  // so is one whose vertex is the pole to a metre (which way it passes is a
  // matter of the last bits of its ends).
  composite.eastward = !(sin_equatorial < 0) ||
                       kDegreesPerQuarterTurn - std::fabs(vertex) < kPoleVertexDegrees;
  const double direction = composite.eastward ? 1 : -1;
  const double whole_run =
      std::fabs(point_at_arc(great_circle, great_circle.Arc()).longitude -
                great_circle.Longitude());

  // Both tangent legs lie on geodesics with a vertex on the limit, heading
  // due east or west there: one line serves for both, its longitudes counted
  // from its vertex.
  const double flattening = earth.Flattening();
  const Reduced limit_reduced = reduced_latitude(flattening, limit);
  const double along_azimuth = direction * kDegreesPerQuarterTurn;
  const GeodesicLine tangent =
      earth.Line(side * limit, 0, along_azimuth, kVertexLineCapabilities);
  const LinePoint before = point_at_arc(
      tangent,
      -degrees_from_vertex(limit_reduced,
                           side * reduced_latitude(flattening, departure.latitude).sin));
  const LinePoint after = point_at_arc(
      tangent,
      degrees_from_vertex(limit_reduced,
                          side * reduced_latitude(flattening, arrival.latitude).sin));
  const double before_run = std::fabs(before.longitude);
  const double after_run = std::fabs(after.longitude);
  double along_run = whole_run - before_run - after_run;
  if (!(along_run > 0)) along_run = 0;
  const double along_metres = earth.EquatorialRadius() * limit_reduced.cos *
                              static_cast<double>(degrees_to_radians(along_run));

  composite.limit_colatitude = colatitude_of(side * limit);
  composite.reached_longitude =
      radians_of(Math::AngNormalize(departure.longitude + direction * before_run));
  composite.left_longitude =
      radians_of(Math::AngNormalize(arrival.longitude - direction * after_run));
  composite.heading_along = heading_radians(along_azimuth);
  composite.before_arc = arc_of_metres(-before.metres);
  composite.along_arc = arc_of_metres(along_metres);
  composite.after_arc = arc_of_metres(after.metres);
  const double metres = -before.metres + along_metres + after.metres;
  composite.length_arc = arc_of_metres(metres);
  composite.departure_heading = heading_radians(before.azimuth);
  composite.arrival_heading_degrees = heading_degrees(after.azimuth);
  composite.arrival_heading = radians_of(composite.arrival_heading_degrees);
  const double excess = (metres - great_circle.Distance()) / kMetresPerNauticalMile;
  composite.excess_nautical_miles = excess > 0 ? excess : 0;
  return composite;
}

namespace {

// Radians of longitude per radian of arc run on a heading at a latitude.
double longitude_rate(double equatorial_radius, double flattening, double latitude,
                      double azimuth) {
  return Math::sind(azimuth) * kMetresPerRadianOfArc /
         parallel_radius(equatorial_radius, flattening, latitude);
}

// How fast a geodesic's longitude, colatitude and azimuth change with the arc
// run (radians per radian of arc) at a point: with the radii of curvature of
// the meridian, M = a (1 - e^2) / W^3, and of the prime vertical, N = a / W
// (W^2 = 1 - e^2 sin^2(latitude)), whose parallel has the radius N cos(latitude),
// d(longitude)/ds = sin(azimuth) / (N cos(latitude)),
// d(latitude)/ds = cos(azimuth) / M and
// d(azimuth)/ds = sin(azimuth) tan(latitude) / N.
void set_rates(double equatorial_radius, double flattening, double latitude,
               double azimuth, LongitudeRun* run) {
  double sin_latitude = 0;
  double cos_latitude = 0;
  Math::sincosd(latitude, sin_latitude, cos_latitude);
  double sin_azimuth = 0;
  double cos_azimuth = 0;
  Math::sincosd(azimuth, sin_azimuth, cos_azimuth);
  const double eccentricity_squared = flattening * (2 - flattening);
  const double w_squared = 1 - eccentricity_squared * sin_latitude * sin_latitude;
  const double prime_vertical = equatorial_radius / std::sqrt(w_squared);
  const double meridian = prime_vertical * (1 - eccentricity_squared) / w_squared;
  const double across = sin_azimuth * kMetresPerRadianOfArc / prime_vertical;
  run->rate = across / cos_latitude;
  run->colatitude_rate = -cos_azimuth * kMetresPerRadianOfArc / meridian;
  run->heading_rate = across * sin_latitude / cos_latitude;
}

// `origin`: degrees of unrolled longitude from the line's start to the
// course's.
LongitudeRun unrolled_run(const GeodesicLine& line, double metres, double origin) {
  double latitude = 0;
  double longitude = 0;
  double azimuth = 0;
  double unused = 0;
  line.GenPosition(false, metres, kUnrolledPosition, latitude, longitude, azimuth, unused,
                   unused, unused, unused, unused);
  LongitudeRun run{
      Waypoint{colatitude_of(latitude), radians_of(Math::AngNormalize(longitude)),
               heading_radians(azimuth)},
      radians_of(longitude - line.Longitude() - origin), 0, 0, 0};
  set_rates(line.EquatorialRadius(), line.Flattening(), latitude, azimuth, &run);
  return run;
}

// Along a meridian, or passing a pole within a metre: the sine of the
// azimuth at the equator is the cosine of the vertex's reduced latitude.
bool line_along_meridian(const GeodesicLine& line) {
  double sin_equatorial = 0;
  double cos_equatorial = 0;
  line.EquatorialAzimuth(sin_equatorial, cos_equatorial);
  return std::fabs(sin_equatorial) < kPoleVertexCosine;
}

}  // namespace

VertexCourse vertex_course(const Geodesic& earth, const NavProblem& vertex,
                           double start_arc) {
  const GeographicPoint place =
      geographic_point(vertex.departure_colatitude, vertex.departure_longitude);
  VertexCourse course{
      earth.Line(place.latitude, place.longitude,
                 static_cast<double>(radians_to_degrees(vertex.departure_heading)),
                 kWaypointCapabilities),
      metres_of_arc(start_arc), 0};
  double latitude = 0;
  double azimuth = 0;
  double unused = 0;
  if (course.start_metres != 0) {
    course.line.GenPosition(false, course.start_metres, kUnrolledPosition, latitude,
                            course.start_longitude, azimuth, unused, unused, unused,
                            unused, unused);
    course.start_longitude -= course.line.Longitude();
  }
  return course;
}

Waypoint waypoint_on(const VertexCourse& course, double position) {
  double latitude = 0;
  double longitude = 0;
  double azimuth = 0;
  course.line.Position(course.start_metres + metres_of_arc(position), latitude, longitude,
                       azimuth);
  return Waypoint{colatitude_of(latitude), radians_of(longitude),
                  heading_radians(azimuth)};
}

ParallelCourse parallel_course(const Geodesic& earth, const NavProblem& start) {
  const double latitude = static_cast<double>(
      kDegreesPerQuarterTurn - radians_to_degrees(start.departure_colatitude));
  const double rate =
      longitude_rate(earth.EquatorialRadius(), earth.Flattening(), latitude,
                     static_cast<double>(radians_to_degrees(start.departure_heading)));
  return ParallelCourse{start.departure_colatitude, start.departure_longitude,
                        start.departure_heading, rate};
}

Waypoint waypoint_on(const ParallelCourse& course, double position) {
  return Waypoint{
      course.colatitude,
      longitude_within_half_turn(course.longitude + course.longitude_per_arc * position),
      course.heading};
}

LongitudeRun longitude_run_on(const EllipsoidCourse& course, double position) {
  return unrolled_run(course.line, metres_of_arc(position), 0);
}

LongitudeRun longitude_run_on(const VertexCourse& course, double position) {
  return unrolled_run(course.line, course.start_metres + metres_of_arc(position),
                      course.start_longitude);
}

LongitudeRun longitude_run_on(const ParallelCourse& course, double position) {
  const double run = course.longitude_per_arc * position;
  return LongitudeRun{waypoint_on(course, position), run, course.longitude_per_arc, 0, 0};
}

// A rhumb line's longitude runs as its isometric latitude: the rates are a
// geodesic's at the same point and azimuth, save that the heading stays.
LongitudeRun longitude_run_on(const RhumbCourse& course, double position) {
  double latitude = 0;
  double longitude = 0;
  double unused = 0;
  course.line.GenPosition(metres_of_arc(position),
                          GeographicLib::RhumbLine::LATITUDE |
                              GeographicLib::RhumbLine::LONGITUDE |
                              GeographicLib::RhumbLine::LONG_UNROLL,
                          latitude, longitude, unused);
  const double azimuth = course.line.Azimuth();
  LongitudeRun run{
      Waypoint{colatitude_of(latitude), radians_of(Math::AngNormalize(longitude)),
               heading_radians(azimuth)},
      radians_of(longitude - course.line.Longitude()), 0, 0, 0};
  set_rates(course.line.EquatorialRadius(), course.line.Flattening(), latitude, azimuth,
            &run);
  run.heading_rate = 0;
  return run;
}

// A rhumb line runs along a meridian only on a course due north or south:
// any other course crosses every meridian at the same angle.
bool along_meridian(const RhumbCourse& course) {
  return Math::sind(course.line.Azimuth()) == 0;
}

double geodesic_circuit_arc(const GeodesicLine& line) {
  const Geodesic earth(line.EquatorialRadius(), line.Flattening());
  const GeodesicLine circuit = earth.Line(line.Latitude(), line.Longitude(),
                                          line.Azimuth(), GeodesicLine::DISTANCE);
  double metres = 0;
  double unused = 0;
  circuit.GenPosition(true, kDegreesPerTurn, GeodesicLine::DISTANCE, unused, unused,
                      unused, metres, unused, unused, unused, unused);
  return metres / kMetresPerRadianOfArc;
}

double geodesic_turn_rate(const GeodesicLine& line, const Waypoint& waypoint) {
  const double sin_latitude = std::cos(waypoint.colatitude);
  const double cos_latitude = std::sin(waypoint.colatitude);
  const double flattening = line.Flattening();
  const double eccentricity_squared = flattening * (2 - flattening);
  const double prime_vertical =
      line.EquatorialRadius() /
      std::sqrt(1 - eccentricity_squared * sin_latitude * sin_latitude);
  return std::sin(waypoint.heading) * sin_latitude / cos_latitude *
         kMetresPerRadianOfArc / prime_vertical;
}

bool along_meridian(const EllipsoidCourse& course) {
  return line_along_meridian(course.line);
}

bool along_meridian(const VertexCourse& course) {
  return line_along_meridian(course.line);
}

}  // namespace gcnav
