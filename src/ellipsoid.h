// The three problems on the WGS84 ellipsoid, and the other sailings (the
// rhumb line and the vertex) on either earth.
//
// Same units and records as the sphere (problem.h): colatitudes, longitudes
// and headings in radians, distances as arcs on which one nautical mile is
// one minute, a nautical mile being 1852 m on the ellipsoid.
#pragma once

#include "arguments.h"
#include "problem.h"

namespace gcnav {

Arrival ellipsoid_arrival(const NavProblem& problem);
Track ellipsoid_track(const NavProblem& problem);

// A geodesic laid out from the departure on its solved heading.
struct EllipsoidCourse {
  NavProblem start;
};
EllipsoidCourse ellipsoid_course(const NavProblem& problem);
Waypoint waypoint_on(const EllipsoidCourse& course, double position);

// The rhumb line between the two points of an inverse problem, and the first
// vertex of the great circle (geodesic) sailing from the departure.
struct Sailings {
  double rhumb_distance_arc;
  double rhumb_course;  // radians, clockwise from north
  bool has_vertex;      // false: the track follows the equator
  double vertex_colatitude;
  double vertex_longitude;
  double vertex_distance_arc;  // along the track from the departure
};
Sailings sailings_between(EarthModel earth, const NavProblem& problem);

}  // namespace gcnav
