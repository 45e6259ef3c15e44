// Route files for chart plotters and other programs: GPX 1.1, GeoJSON and
// CSV, each holding every problem of the run as one route of points
// (departure, waypoints, arrival).
//
// Each format is one writer (routes/): what it writes at the head of the
// file, as a route begins, at each point, as the route ends, and at the
// foot, with its own state. The formats are a table of writers in the order
// of RouteFormat; every writer receives the same records of a route and of
// each point, made from the point records of the walk (record.h), so that a
// field that some format prints is added to the point record once.
//
// A route file is whole or absent: where it goes and how it replaces its
// FILE are the rules of output.h.
//
// Points are written as they come; only GeoJSON holds the points of the
// route in hand, because whether its geometry is one line or several, cut at
// the 180th meridian, is known only at the end. It keeps a fixed number in
// memory and spills the rest of a longer route to an unnamed file in TMPDIR.
// GPX holds the points of a voyage, whose name comes before them and is
// known only at its end, in such a file.
#pragma once

#include <cstddef>

#include "passage.h"
#include "problem.h"
#include "record.h"

namespace gcnav {

// The route files of a run.
struct Routes;
struct OutputFile;  // output.h

// Creates the route files named (checked already by check_files): *routes
// is null when none is. False, with the reason
// on standard error, when a file cannot be created (nothing is then left
// behind).
// With a speed in the plan of its leg, every point carries the time to reach
// it (CSV elapsed_h; GeoJSON speed_kn and duration_h; RTZ the manual
// schedule of each leg's speed), and with a departure time its time of
// arrival too (GPX <time>, CSV eta, GeoJSON departure_time, arrival_time and
// coordTimes, RTZ the calculated schedule), to the minute as the report
// gives them. The plan of a leg is the run's, or for a route file read the
// voyage's own (its schedule, where the command line gives none): the files
// follow the legs as sailed. The run is held by reference, and must outlive
// the routes.
//
// What INPUT holds is known before the files open, and decides the CSV's
// columns, which come before the first route: see csv.h.
struct PointsRead {
  bool named = false;      // a route file whose format names its points
  bool scheduled = false;  // a route file whose format may carry a schedule
};
bool open_routes(const RouteFiles& files, Routes** routes, const RunConfig& run,
                 const PointsRead& points_read = {});

// INPUT turned out to be an RTZ file, whose legs may each be sailed in a
// current of its own: told before its first route begins.
void read_legs_in_currents(Routes* routes);

// Completes the documents when the run ended well, and closes the files.
// True when every route file holds the whole run.
bool finish_routes(Routes* routes, bool run_ended_well);

// The route files of the run, for replace_output_files (output.h) to
// replace with the other files of the run as one set; their number.
std::size_t route_outputs(Routes* routes, OutputFile** files);

// The temporary files go, and standard error says so.
void discard_routes(Routes* routes);

// Closes what is still open (a temporary file goes) and frees the routes.
void free_routes(Routes* routes);

// When `keep`, the route files replace theirs, all or none; otherwise the
// temporary files go and standard error says so. Frees the routes. Call
// with the signals held (output.h). True when every route file was kept.
bool replace_routes(Routes* routes, bool keep);

// Both for a run with no other output file: finishes the route files and
// keeps them when the run ended well and they were written whole.
bool close_routes(Routes* routes, bool run_ended_well);

// One route per problem, fed the records of its points (record.h) as they
// come: begun with the leg's record (which writes its departure), given the
// points of the track's walk between its ends in order, and ended with the
// leg's record again (which writes its arrival).
//
// A voyage is one route of several legs: each later leg goes on in the
// route begun by the first (its departure, the joint, is written once), and
// the route ends after the last leg, with end_voyage_route; its name says
// from where to where and how many legs. A point's run counts from the
// voyage's departure, as its record does.
void begin_leg_route(Routes* routes, const LegRecord& leg);
void add_route_point(Routes* routes, const PointRecord& point);
void end_leg_route(Routes* routes, const LegRecord& leg);
void end_voyage_route(Routes* routes);

}  // namespace gcnav
