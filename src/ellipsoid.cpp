#include "ellipsoid.h"

#include <GeographicLib/Geodesic.hpp>
#include <GeographicLib/Rhumb.hpp>
#include <cmath>
#include <limits>

#include "notation.h"

namespace gcnav {
namespace {

using GeographicLib::Geodesic;
using GeographicLib::GeodesicLine;
using GeographicLib::Rhumb;

constexpr long double kMetresPerDegreeOfArc =
    static_cast<long double>(kNauticalMilesPerDegree) * kMetresPerNauticalMile;
// The sphere on which a nautical mile of 1852 m is one minute of arc.
constexpr double kSphereRadius =
    kMetresPerNauticalMile * kNauticalMilesPerDegree * kDegreesPerHalfTurn / kPi;

// A departure within this arc of its vertex (a pole, or a track leaving due
// east or west) is its own vertex: the arc GeographicLib finds to it can come
// out a hair past it, which would name the next vertex, half the great circle
// ahead, for a point a tenth of a micrometre behind.
constexpr double kSameVertexDegrees = 1e-12;

// A vertex within this much latitude of a pole (about a metre) is the pole:
// its longitude there is set by the last bits of the two points (a track a
// micrometre off a meridian turns a quarter of the way round the pole), so
// it is named on the meridian the track climbs, as a vertex exactly at the
// pole is.
constexpr double kPoleVertexDegrees = 1e-5;

// The table's waypoints need positions and azimuths by distance only.
constexpr unsigned kWaypointCapabilities =
    GeodesicLine::LATITUDE | GeodesicLine::LONGITUDE | GeodesicLine::AZIMUTH |
    GeodesicLine::DISTANCE_IN;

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

// The sphere of the plain calculator, for the sailings.
const Geodesic& sphere_geodesic() {
  static const Geodesic sphere(kSphereRadius, 0);
  return sphere;
}

const Rhumb& sphere_rhumb() {
  static const Rhumb sphere(kSphereRadius, 0);
  return sphere;
}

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

Arrival ellipsoid_arrival(const NavProblem& problem) {
  const GeographicPoint departure = departure_of(problem);
  const double azimuth = departure_azimuth(problem, departure);
  double latitude = 0;
  double longitude = 0;
  double azimuth_there = 0;
  Geodesic::WGS84().Direct(departure.latitude, departure.longitude, azimuth,
                           metres_of_arc(problem.distance_arc), latitude, longitude,
                           azimuth_there);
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

Track ellipsoid_track(const NavProblem& problem) {
  const GeographicPoint departure = departure_of(problem);
  const GeographicPoint arrival = arrival_of(problem);
  double metres = 0;
  double azimuth_departing = 0;
  double azimuth_arriving = 0;
  Geodesic::WGS84().Inverse(departure.latitude, departure.longitude, arrival.latitude,
                            arrival.longitude, metres, azimuth_departing,
                            azimuth_arriving);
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
EllipsoidCourse ellipsoid_course(const NavProblem& problem) {
  const GeographicPoint departure = departure_of(problem);
  const GeographicPoint arrival = arrival_of(problem);
  return EllipsoidCourse{Geodesic::WGS84().InverseLine(
      departure.latitude, departure.longitude, arrival.latitude, arrival.longitude,
      kWaypointCapabilities)};
}

EllipsoidCourse ellipsoid_heading_course(const NavProblem& problem) {
  const GeographicPoint departure = departure_of(problem);
  return EllipsoidCourse{Geodesic::WGS84().Line(departure.latitude, departure.longitude,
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

namespace {

// From the two points, not from the report's headings: the great circle
// between nearly antipodal points turns on the last bits of its heading, and
// GeographicLib's inverse solution settles it to round-off.
Sailings sailings_between(const Geodesic& geodesic, const Rhumb& rhumb,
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

}  // namespace

Sailings ellipsoid_sailings(const NavProblem& problem) {
  return sailings_between(Geodesic::WGS84(), Rhumb::WGS84(), problem);
}

Sailings sphere_sailings(const NavProblem& problem) {
  return sailings_between(sphere_geodesic(), sphere_rhumb(), problem);
}

}  // namespace gcnav
