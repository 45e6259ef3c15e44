// Reporting the solution of a problem.
//
// The direct problem (departure, heading, distance) reports the arrival. The
// inverse problem (departure, arrival) reports the distance and the headings
// at both ends, waits for one character of input (the pause), then writes the
// waypoint table: the position and heading to steer at every interval (10
// nautical miles unless chosen), or every fifth of the distance when the
// whole distance is under the interval, listing neither end.
//
// Solving and writing are apart: the chosen earth (earth.h) solves, the walk
// along the track gives one record per point (record.h), and the sinks print
// them: the table (table.h) and the route files (routes.h). Here are each
// problem's own lines, above the table, and the voyage's totals. Nothing
// here depends on the model of the earth. The problem's record keeps the
// solved quantities until the next problem.
#pragma once

#include <cstdio>
#include <string_view>

#include "problem.h"
#include "record.h"
#include "run.h"

namespace gcnav {

struct Routes;

// Reports a problem up to the pause, on the run's configuration, as the leg
// at `place` of its voyage; true when a table is to follow it. `routes`
// (null for none) receives the problem as a route. *leg receives the leg's
// record, for the table and a voyage's totals: always for an inverse
// problem; for a direct one when the run has a speed or route files.
bool report_problem(const RunConfig& run, const LegPlace& place, Routes* routes,
                    NavProblem* problem, LegRecord* leg, std::FILE* out);
// The waypoint table of an inverse problem already reported as `leg`, and
// the rest of its route.
void report_table(const RunConfig& run, const LegRecord& leg, Routes* routes,
                  const NavProblem* problem, std::FILE* out);

// With a current at least as fast as the boat, where the problem's track
// first cannot be sailed (the drift across it at least her speed, or a
// stream against her that leaves no way made good); checked before the
// problem is echoed, so that it is left out whole.
CurrentBlock current_block(const RunConfig& run, const LegPlace& place,
                           const NavProblem& problem);

// The length of the track a problem sails once it is reported, in nautical
// miles: the composite track's when it keeps within a limit, the great
// circle's otherwise (a direct problem sailed backwards sails the same
// distance). A voyage's totals and times add these.
double leg_nautical_miles(const NavProblem& problem);

// A voyage's totals after its last leg: its length, and with a speed its
// time on passage and arrival time, those of the last leg's arrival.
// A route file's voyage may plan its own: the plan of its last leg (null:
// the run's) and whether every leg sailed at that one speed without stays.
struct VoyagePlan {
  const PassagePlan* last_leg = nullptr;
  bool one_speed = true;
};
void write_voyage_totals(const RunConfig& run, long legs, double nautical_miles,
                         const PointRecord& last_arrival, std::FILE* out,
                         const VoyagePlan& voyage_plan = {});

// The line that leads each leg of a route read from a file, "Leg 2: Funchal
// to Mindelo": each end by its name, or without one by its place as the
// route files name places (50°22'00" N 5°12'00" W).
struct LegEndName {
  std::string_view name;  // UTF-8; empty for none
  double colatitude;
  double longitude;
};
void write_leg_title(long leg, const LegEndName& from, const LegEndName& to,
                     std::FILE* out);

// Where a leg's plan comes from when the command line does not give it:
// "Speed  12.00 knots from the route file", "Departure 2027-03-01 06:00Z
// from the route file", "Stay at Bravo    0 d  1 h 30 min from the route
// file" (the time in port before the leg departs).
void write_speed_from_file(double knots, std::FILE* out);
void write_departure_from_file(const PassagePlan& plan, std::FILE* out);
void write_stay_from_file(const LegEndName& place, double minutes, std::FILE* out);
// "Current  30°00'00\" at  2.50 knots from the route file": the leg's
// current, the file's, as it begins or changes.
void write_current_from_file(const Current& current, std::FILE* out);

// The lines themselves.
void write_arrival(const Arrival& arrival, std::FILE* out);
void write_track(const Track& track, std::FILE* out);
// "Sailed as a rhumb line", after the headings of a leg sailed so.
void write_rhumb_sailed(std::FILE* out);
struct Sailings;
void write_sailings(const Sailings& sailings, std::FILE* out);
struct Composite;
void write_composite(const Composite& composite, double limit_degrees, std::FILE* out);

}  // namespace gcnav
