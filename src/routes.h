// Route files for chart plotters and other programs: GPX 1.1, GeoJSON and
// CSV, each holding every problem of the run as one route of points
// (departure, waypoints, arrival).
//
// A route file is whole or absent: where it goes and how it replaces its
// FILE are the rules of output.h.
//
// Points are written as they come; only GeoJSON holds the points of the
// route in hand, because whether its geometry is one line or several, cut at
// the 180th meridian, is known only at the end. It keeps a fixed number in
// memory and spills the rest of a longer route to an unnamed file in TMPDIR.
#pragma once

#include "arguments.h"
#include "problem.h"

namespace gcnav {

// The route files of a run.
struct Routes;

// Creates the route files the settings name (checked already by
// check_files): *routes is null when they name none. False, with the reason
// on standard error, when a file cannot be created (nothing is then left
// behind).
bool open_routes(const Settings& settings, Routes** routes);

// Completes the documents when the run ended well, and closes the files.
// True when every route file holds the whole run.
bool finish_routes(Routes* routes, bool run_ended_well);

// When `keep`, each route file replaces its FILE; otherwise the temporary
// files go and standard error says so. Frees the routes. Call with the
// signals held (output.h). True when every route file was kept.
bool replace_routes(Routes* routes, bool keep);

// Both for a run with no other output file: finishes the route files and
// keeps them when the run ended well and they were written whole.
bool close_routes(Routes* routes, bool run_ended_well);

// The two ends of a route: where it starts and finishes, the heading to steer
// at each and its length. The headings are radians; the arrival's heading
// comes in degrees too, as the report prints it.
struct RouteEnds {
  double departure_colatitude;
  double departure_longitude;
  double departure_heading;
  double arrival_colatitude;
  double arrival_longitude;
  double arrival_heading;  // radians, for its compass point
  double arrival_heading_degrees;
  double distance_arc;
};

// One route per problem: begun with its ends (which writes the departure),
// given the points between them in order with the arc run to each, and ended
// (which writes the arrival).
void begin_route(Routes* routes, const RouteEnds& ends);
void add_route_point(Routes* routes, const Waypoint& point, double run_arc);
void end_route(Routes* routes);

}  // namespace gcnav
