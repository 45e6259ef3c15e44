/*
 * Reads problems from one stream and reports each before reading the next, all through a single
 * record, until the reader returns a negative status.
 */
#include "problem.h"

#include <unistd.h>

#include "input.h"
#include "report.h"

namespace gcnav {

OutputMode output_mode_of(std::FILE* out) {
  // A pipe or regular file is no terminal, so redirected output selects echo.
  return isatty(fileno(out)) ? OutputMode::prompting : OutputMode::echo;
}

RunEnd solve_problems(std::FILE* in, std::FILE* out) {
  return solve_problems_in_mode(in, out, output_mode_of(out));
}

RunEnd solve_problems_in_mode(std::FILE* in, std::FILE* out, OutputMode mode) {
  NavProblem problem;
  int status = read_problem_in_mode(&problem, in, out, mode);
  for (; status >= 0; status = read_problem_in_mode(&problem, in, out, mode)) {
    report_solution(&problem, in, out);
  }
  // Every other negative status counts as input exhausted.
  return status == kInputEndedInProblem ? RunEnd::input_cut_short
                                        : RunEnd::input_exhausted;
}

}  // namespace gcnav
