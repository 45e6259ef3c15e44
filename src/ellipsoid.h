// The three problems on the WGS84 ellipsoid, and the other sailings (the
// rhumb line and the vertex) on the ellipsoid and on the sphere.
//
// GeographicLib solves the geodesics and rhumb lines to round-off; this file
// only carries the problem between gcnav's records and GeographicLib's
// degrees and metres. Same units and records as the sphere (problem.h):
// colatitudes, longitudes and headings in radians, distances as arcs on
// which one nautical mile is one minute, a nautical mile being 1852 m on the
// ellipsoid.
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

#include <GeographicLib/GeodesicLine.hpp>

#include "problem.h"

namespace gcnav {

Arrival ellipsoid_arrival(const NavProblem& problem);
Track ellipsoid_track(const NavProblem& problem);

// The direct problem as it is sailed forward from the departure: a geodesic
// runs on past any length, and a negative distance is the same geodesic
// sailed the other way.
NavProblem ellipsoid_sailed_forward(const NavProblem& problem);

// The geodesic from the departure to the arrival of an inverse problem, laid
// out once per table; every waypoint is one position along it.
struct EllipsoidCourse {
  GeographicLib::GeodesicLine line;
};
EllipsoidCourse ellipsoid_course(const NavProblem& problem);
// The geodesic leaving the departure on the problem's heading, however far
// it is sailed: the course of a direct problem.
EllipsoidCourse ellipsoid_heading_course(const NavProblem& problem);
Waypoint waypoint_on(const EllipsoidCourse& course, double position);

// The rhumb line between the two points of an inverse problem, and the first
// vertex of the great circle (the geodesic) reached sailing from the
// departure: where the heading to steer is due east or due west, the highest
// latitude of the track in its hemisphere. GeographicLib solves both on the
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
Sailings ellipsoid_sailings(const NavProblem& problem);
Sailings sphere_sailings(const NavProblem& problem);

}  // namespace gcnav
