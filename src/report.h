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
// along the track (track.h) gives the table's and the routes' points, and
// the writers here turn the small records (problem.h) into lines. Nothing
// here depends on the model of the earth. The record keeps the solved
// quantities until the next problem.
#pragma once

#include <cstdio>
#include <string_view>

#include "passage.h"
#include "problem.h"

namespace gcnav {

struct Routes;

struct ReportSettings {
  double table_interval = kDefaultTableInterval;  // nautical miles
  EarthModel earth = EarthModel::sphere;
  bool sailings = false;        // the rhumb line and the vertex after the headings
  double limit_degrees = 0;     // composite sailing within this latitude; 0: none
  double meridian_degrees = 0;  // points where the track crosses these; 0: none
  Routes* routes = nullptr;     // route files to add every problem to
  // With a speed, the time on passage after the headings and the time to
  // reach every waypoint; with a departure time too, the times of day.
  PassagePlan passage;
  // Of a voyage: the run of the legs before this problem's, whose times
  // run on from them; its route is one, which a later leg continues.
  bool voyage = false;
  bool continues_route = false;
  double run_before_nautical_miles = 0;
  // Of a voyage: every leg sailed at the plan's speed, which its totals
  // name (a route file's schedule may give each leg its own).
  bool one_speed = true;
};

// Reports a problem up to the pause; true when a table is to follow it.
bool report_problem(const ReportSettings& settings, NavProblem* problem, std::FILE* out);
// The waypoint table of an inverse problem already reported.
void report_table(const ReportSettings& settings, const NavProblem* problem,
                  std::FILE* out);

// The length of the track a problem sails once it is reported, in nautical
// miles: the composite track's when it keeps within a limit, the great
// circle's otherwise (a direct problem sailed backwards sails the same
// distance). A voyage's totals and times add these.
double leg_nautical_miles(const NavProblem& problem);

// A voyage's totals after its last leg: its length, and with a speed its
// time on passage (and arrival time), from the settings' plan.
void write_voyage_totals(const ReportSettings& settings, long legs, double nautical_miles,
                         std::FILE* out);

// Ends the route of a voyage after its last leg.
void end_voyage_route(const ReportSettings& settings);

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

// The lines themselves.
void write_arrival(const Arrival& arrival, std::FILE* out);
void write_track(const Track& track, std::FILE* out);
struct Sailings;
void write_sailings(const Sailings& sailings, std::FILE* out);
struct Composite;
void write_composite(const Composite& composite, double limit_degrees, std::FILE* out);
void write_waypoint(const Waypoint& waypoint, double position, double distance_arc,
                    std::FILE* out);

}  // namespace gcnav
