// One problem: what the navigator gives, and what solving it yields.
//
// All angles are radians: latitudes as colatitudes (0 at the North Pole, pi at
// the South Pole), longitudes east-positive, headings clockwise from north,
// distances as arcs on which one nautical mile is one minute (on the
// ellipsoid, the arc of the same number of nautical miles of 1852 m).
//
// NavProblem is the run's record: the reader clears and fills the given
// fields, and the report keeps the solved ones until the next problem. The
// small records below it are what the solvers hand to the writers.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace gcnav {

// How angle lines are read: the dotted "dd.mm.ss" of the plain calculator,
// or degrees in any common spelling (decimal, with marks, with blanks).
enum class AngleNotation { dotted, degrees };

// The earth the problems are solved on: a row of the table of earths
// (earth.h), by its place there. The first row, and the default, is the
// sphere on which a nautical mile is a minute of arc; the others are
// ellipsoids with a nautical mile of 1852 m. Every answer that depends on it
// comes from one room (earth.h).
struct EarthModel {
  std::uint8_t row = 0;
  static const EarthModel sphere;
  friend constexpr bool operator==(EarthModel, EarthModel) = default;
};
inline constexpr EarthModel EarthModel::sphere{};

// The spacing of the waypoint table and the route files.
inline constexpr double kDefaultTableInterval = 10.0;  // nautical miles

// The formats of route files (routes.h writes each); a run names at most
// one file of each, held by format: a name, or null for none.
enum class RouteFormat { gpx, geojson, csv, rtz, nmea };
inline constexpr std::size_t kRouteFormats = 5;
using RouteFiles = std::array<const char*, kRouteFormats>;

// How a leg is sailed: along the great circle (the geodesic of the chosen
// earth) or along the rhumb line, on one constant course that crosses every
// meridian at the same angle. A problem read without one (the line format
// gives none) takes the run's (--legs); a route file may give each leg its own.
enum class LegGeometry : std::uint8_t { from_run, great_circle, rhumb };

struct NavProblem {
  double departure_colatitude;
  double departure_longitude;  // as entered, never reduced
  double departure_heading;    // given (direct) or solved (inverse)
  double arrival_colatitude;   // given (inverse) or solved (direct)
  double arrival_longitude;    // given (inverse) or solved (direct)
  double arrival_angle;        // triangle angle at the arrival point
  double distance_arc;         // given (direct) or solved (inverse)
  double sailed_arc;           // solved: the track's length, a composite one's too
  std::int32_t heading_given;  // 1: direct problem, 0: inverse problem
  LegGeometry geometry;        // given, or from_run: the run's
};

// A point reached: the arrival of a direct problem, and the triangle's angle
// there, which the record keeps.
struct Arrival {
  double colatitude;
  double longitude;
  double arrival_angle;
};

// The track between two points: its length and the heading at each end. The
// heading of arrival, the direction of travel on arriving, comes in degrees
// in [0, 360] as it is printed, and in radians for its compass point;
// arrival_angle is the triangle's angle at the arrival, turned to the west
// side when the arrival lies west, which the record keeps.
struct Track {
  double distance_arc;
  double departure_heading;
  double arrival_angle;
  double arrival_heading_degrees;
  double arrival_heading;
};

// A position along the track and the heading to steer there.
struct Waypoint {
  double colatitude;
  double longitude;
  double heading;
};

// How far in longitude a course has run at a position along it: the
// waypoint there, its longitude counted on from the course's start without
// reduction (east positive, continuous along the course) and the rate at
// which it changes with the arc run (radians of longitude per radian of
// arc), and those of the colatitude and the heading, which carry the
// waypoint a short step on. A course along a meridian changes longitude only
// at a pole it passes, where every meridian meets; each course says whether
// it is one.
struct LongitudeRun {
  Waypoint waypoint;
  double longitude_run;
  double rate;
  double colatitude_rate;
  double heading_rate;
};

}  // namespace gcnav
