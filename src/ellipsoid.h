// The three problems on an ellipsoid, and the other sailings (the rhumb line
// and the vertex) on an ellipsoid or on the sphere.
//
// GeographicLib solves the geodesics and rhumb lines to round-off; this file
// only carries the problem between gcnav's records and GeographicLib's
// degrees and metres, on whichever earth it is handed (earth.h holds the
// earths and builds each one's Geodesic and Rhumb once). Same units and
// records as the sphere (problem.h): colatitudes, longitudes and headings in
// radians, distances as arcs on which one nautical mile is one minute, a
// nautical mile being 1852 m on an ellipsoid.
//
// Conventions on the ellipsoid:
//  - Headings are azimuths, clockwise from north, brought into [0, 360]
//    degrees by adding a turn to a negative one (so a heading a hair west of
//    north prints as 360 degrees, as on the sphere).
//  - The record's arrival angle is pi minus the heading of arrival, the
//    angle the sphere keeps too: the triangle's angle at the arrival, turned
//    to the west side when the track runs west.
//  - A latitude beyond a pole is carried over it, to the other side of the
//    earth (95 N 0 E is 85 N 180 E), as the sphere's triangle does; any other
//    value goes to GeographicLib as it is, which reduces longitudes itself.
//  - Direct distances may be negative (sailed backwards) and of any length
//    (geodesics on the ellipsoid are not closed, so a long one simply goes
//    on round the earth).
#pragma once

#include <GeographicLib/Geodesic.hpp>
#include <GeographicLib/GeodesicLine.hpp>
#include <GeographicLib/Rhumb.hpp>

#include "problem.h"

namespace gcnav {

Arrival ellipsoid_arrival(const GeographicLib::Geodesic& earth,
                          const NavProblem& problem);
Track ellipsoid_track(const GeographicLib::Geodesic& earth, const NavProblem& problem);

// The direct problem as it is sailed forward from the departure: a geodesic
// runs on past any length, and a negative distance is the same geodesic
// sailed the other way.
NavProblem ellipsoid_sailed_forward(const NavProblem& problem);

// The geodesic from the departure to the arrival of an inverse problem, laid
// out once per table; every waypoint is one position along it.
struct EllipsoidCourse {
  GeographicLib::GeodesicLine line;
};
EllipsoidCourse ellipsoid_course(const GeographicLib::Geodesic& earth,
                                 const NavProblem& problem);
// The geodesic leaving the departure on the problem's heading, however far
// it is sailed: the course of a direct problem on an ellipsoid, and on the
// sphere for a track longer than half a turn (earth.h).
EllipsoidCourse heading_course(const GeographicLib::Geodesic& earth,
                               const NavProblem& problem);
Waypoint waypoint_on(const EllipsoidCourse& course, double position);

// The rhumb line between the two points of an inverse problem, and the first
// vertex of the great circle (the geodesic) reached sailing from the
// departure: where the heading to steer is due east or due west, the highest
// latitude of the track in its hemisphere. GeographicLib solves both on an
// ellipsoid, and on the sphere of the plain calculator too (as an ellipsoid
// of flattening 0 on which a nautical mile of 1852 m is a minute of arc).
struct Sailings {
  double rhumb_nautical_miles;
  double rhumb_course;                 // radians, clockwise from north, in [0, 2 pi]
  double rhumb_excess_nautical_miles;  // over the great circle, never negative
  bool has_vertex;                     // false: the track follows the equator
  double vertex_colatitude;
  double vertex_longitude;
  double vertex_nautical_miles;  // along the track from the departure
  bool vertex_beyond_arrival;
};
Sailings ellipsoid_sailings(const GeographicLib::Geodesic& geodesic,
                            const GeographicLib::Rhumb& rhumb, const NavProblem& problem);

// The rhumb line between the two points of an inverse problem as a track
// sailed: its length, and its one course at both ends (the heading of arrival
// is the course). A point at a pole is reached or left along a meridian.
Track ellipsoid_rhumb_track(const GeographicLib::Rhumb& rhumb, const NavProblem& problem);

// The rhumb line of an inverse problem, laid out once per table from the same
// solution as the report's track, so that the table runs along the very line
// whose length bounds it. Its course is constant: every waypoint's heading is
// the course, and its longitude changes in step with the isometric latitude.
struct RhumbCourse {
  GeographicLib::RhumbLine line;
};
RhumbCourse rhumb_course(const GeographicLib::Rhumb& rhumb, const NavProblem& problem);

// The direct problem sailed as a rhumb line: dead reckoning on the heading
// given, held as one constant course for the distance (negative: the same
// rhumb line sailed the other way). Its course, laid out from the departure
// however far it is sailed (a course near east or west winds round the earth
// in longitude as often as its length takes it), and the arrival it reaches.
RhumbCourse rhumb_heading_course(const GeographicLib::Rhumb& rhumb,
                                 const NavProblem& problem);
Arrival ellipsoid_rhumb_arrival(const GeographicLib::Rhumb& rhumb,
                                const NavProblem& problem);
// Whether the heading of a direct problem is due north or south: its rhumb
// line is then the meridian, a geodesic too, and is sailed as one (over a
// pole and down the meridian beyond, as the great circle is).
bool heading_along_meridian(const NavProblem& problem);
// How far a rhumb line on the heading of a direct problem sailed forward
// (its distance not negative) runs before it reaches the pole it spirals
// into, as an arc: the meridian's arc from the departure to that pole over
// |cos(course)|; infinite due east or west. A departure at a pole on any
// course but due north or south leaves it winding round it without end.
struct RhumbPoleReach {
  double arc_to_pole;
  bool north;      // the pole reached is the North Pole
  bool from_pole;  // the departure lies at a pole
};
RhumbPoleReach rhumb_pole_reach(const GeographicLib::Rhumb& rhumb,
                                const NavProblem& problem);
Waypoint waypoint_on(const RhumbCourse& course, double position);

// Composite sailing: the shortest track between two points that keeps within
// a limiting latitude of the equator. Where the great circle (the geodesic)
// between them runs poleward of the limit, the track is the geodesic from
// the departure that touches the limit's parallel (its vertex on it), the
// parallel itself, and the geodesic that leaves the parallel at its vertex
// for the arrival. By Clairaut's relation, cos(beta) sin(azimuth) is the
// same all along a geodesic (beta the reduced latitude, on GeographicLib's
// auxiliary sphere); at a vertex on the limit it is cos(beta_limit), and the
// arc from that vertex to a point of reduced latitude beta is sigma with
// sin(beta) = sin(beta_limit) cos(sigma). Both tangent legs are therefore
// laid out from their vertices, exact in tangency by construction. On the
// sphere the same with flattening 0.
enum class CompositeKind {
  composite,         // tangent leg, parallel, tangent leg
  within,            // the great circle keeps within the limit
  departure_beyond,  // the departure lies poleward of the limit
  arrival_beyond,    // so does the arrival
  rhumb_line,        // the leg is a rhumb line: within the latitudes of its ends
};
struct Composite {
  CompositeKind kind;
  bool eastward;
  double limit_colatitude;   // the parallel sailed: the limit, north or south
  double reached_longitude;  // where the track reaches the limit ...
  double left_longitude;     // ... and where it leaves it, within [-pi, pi]
  double heading_along;      // due east or due west, radians
  double before_arc;         // from the departure to the limit
  double along_arc;          // along the parallel
  double after_arc;          // from the limit to the arrival
  double length_arc;
  double departure_heading;  // radians, in [0, 2 pi]
  double arrival_heading;
  double arrival_heading_degrees;
  double excess_nautical_miles;  // over the great circle, never negative
};
Composite ellipsoid_composite(const GeographicLib::Geodesic& earth,
                              const NavProblem& problem, double limit_degrees);

// The legs of a composite track on either earth. A tangent leg is the
// geodesic through `vertex` (a point on the limit, heading due east or west),
// run from start_arc along it: negative for the leg that reaches the vertex,
// 0 for the one that leaves it. A parallel is run due east or west from its
// start at the parallel's own radius.
struct VertexCourse {
  GeographicLib::GeodesicLine line;
  double start_metres;
  double start_longitude;  // degrees, unrolled from the vertex
};
VertexCourse vertex_course(const GeographicLib::Geodesic& earth, const NavProblem& vertex,
                           double start_arc);
Waypoint waypoint_on(const VertexCourse& course, double position);

struct ParallelCourse {
  double colatitude;
  double longitude;
  double heading;
  double longitude_per_arc;  // signed: negative westward
};
ParallelCourse parallel_course(const GeographicLib::Geodesic& earth,
                               const NavProblem& start);
Waypoint waypoint_on(const ParallelCourse& course, double position);

// How far in longitude each course has run (problem.h).
LongitudeRun longitude_run_on(const EllipsoidCourse& course, double position);
LongitudeRun longitude_run_on(const VertexCourse& course, double position);
LongitudeRun longitude_run_on(const ParallelCourse& course, double position);
LongitudeRun longitude_run_on(const RhumbCourse& course, double position);
bool along_meridian(const EllipsoidCourse& course);
bool along_meridian(const RhumbCourse& course);
// How fast a geodesic's azimuth turns with the arc run (radians per radian of
// arc) at a waypoint on it, from the waypoint alone: sin(azimuth) tan(latitude)
// / N, with N the radius of curvature of the prime vertical.
// The arc (radians, a nautical mile a minute) after which a geodesic comes
// round to the same latitude and azimuth: its azimuth is periodic in the arc
// run with this period.
double geodesic_circuit_arc(const GeographicLib::GeodesicLine& line);
double geodesic_turn_rate(const GeographicLib::GeodesicLine& line,
                          const Waypoint& waypoint);
bool along_meridian(const VertexCourse& course);
inline bool along_meridian(const ParallelCourse&) { return false; }

}  // namespace gcnav
