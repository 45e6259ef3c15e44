// Route files for chart plotters and other programs: GPX 1.1, GeoJSON and
// CSV, each holding every problem of the run as one route of points
// (departure, waypoints, arrival).
#pragma once

#include "problem.h"

namespace gcnav {

// The route files of a run.
struct Routes;

// One route per problem: begun with the problem as read, given its points in
// order (departure first, arrival last) with the arc run to each and the
// heading to steer from it, and ended with the track's summary.
void begin_route(Routes* routes, const NavProblem& problem);
void add_route_point(Routes* routes, const Waypoint& point, double run_arc);
void end_route(Routes* routes, const Track& track);

}  // namespace gcnav
