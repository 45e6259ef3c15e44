// Reporting the solution of a problem.
//
// The direct problem (departure, heading, distance) reports the arrival. The
// inverse problem (departure, arrival) reports the distance and the headings
// at both ends, waits for one character of input (the pause), then writes the
// waypoint table: the position and heading to steer every 10 nautical miles,
// or every fifth of the distance when the whole distance is under 10 nautical
// miles, listing neither end.
//
// Solving and writing are apart: the solvers (sphere.h) hand small records
// (problem.h) to the writers here, which turn them into lines. The record
// keeps the solved quantities until the next problem.
#pragma once

#include <cstdio>

#include "problem.h"

namespace gcnav {

void report_solution(NavProblem* problem, std::FILE* in, std::FILE* out);

void report_direct(NavProblem* problem, std::FILE* out);
void report_inverse(NavProblem* problem, std::FILE* out);
void write_waypoint_table(const NavProblem* problem, std::FILE* out);

// The lines themselves.
void write_arrival(const Arrival& arrival, std::FILE* out);
void write_track(const Track& track, std::FILE* out);
void write_waypoint(const Waypoint& waypoint, double position, double distance_arc,
                    std::FILE* out);

}  // namespace gcnav
