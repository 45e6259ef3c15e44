// Solving a problem and reporting its result.
//
// The direct problem (departure, heading, distance) reports the arrival. The
// inverse problem (departure, arrival) reports the distance and the headings
// at both ends, waits for one character of input, then writes the waypoint
// table: the position and heading to steer every 10 nautical miles, or every
// fifth of the distance when the whole distance is under 10 nautical miles.
// Every result is one solve_triangle on the triangle North Pole, departure,
// arrival (or waypoint). East or west is settled from the sign of a sine: of
// the heading for a longitude, of the difference of longitude for a heading.
#pragma once

#include <cstdio>

#include "problem.h"

namespace gcnav {

inline constexpr double kKilometresPerNauticalMile = 1.852;
inline constexpr double kStatuteMilesPerKilometre = 0.6215040397762585512;
inline constexpr double kNauticalMilesPerDegree = 60.0;

void report_solution(NavProblem* problem, std::FILE* in, std::FILE* out);

void report_direct(NavProblem* problem, std::FILE* out);
void report_inverse(NavProblem* problem, std::FILE* in, std::FILE* out);
void write_waypoint_table(const NavProblem* problem, std::FILE* out);

}  // namespace gcnav
