// The problem record and the loop over problems.
//
// NavProblem holds the given and solved quantities of one problem, all in
// radians: latitudes as colatitudes (0 at the North Pole, pi at the South
// Pole), longitudes east-positive and never reduced when entered, headings
// clockwise from north, distances as arcs of the sphere (one nautical mile is
// one minute of arc). The run owns a single record; read_problem clears it
// before every problem and report_solution fills in the solved fields.
#pragma once

#include <cstdint>
#include <cstdio>

namespace gcnav {

struct NavProblem {
  double departure_colatitude;
  double departure_longitude;
  double departure_heading;    // given (direct) or solved (inverse)
  double arrival_colatitude;   // given (inverse) or solved (direct)
  double arrival_longitude;    // given (inverse) or solved (direct)
  double arrival_angle;        // triangle angle at the arrival point
  double distance_arc;         // given (direct) or solved (inverse)
  std::int32_t heading_given;  // 1: direct problem, 0: inverse problem
};

// How a run meets its user: prompts before every value when the output is a
// terminal, otherwise an echo of every problem before its result.
enum class OutputMode { prompting, echo };

OutputMode output_mode_of(std::FILE* out);

// How a run of problems ended.
enum class RunEnd {
  input_exhausted,  // end of input or an empty departure latitude line
  input_cut_short,  // the input ended in the middle of a problem
};

// Reads and reports problems until the input is exhausted. The mode is
// decided once from the output stream, which stays the same for the run.
RunEnd solve_problems(std::FILE* in, std::FILE* out);
RunEnd solve_problems_in_mode(std::FILE* in, std::FILE* out, OutputMode mode);

}  // namespace gcnav
