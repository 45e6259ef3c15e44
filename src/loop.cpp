#include "loop.h"

#include "report.h"

namespace gcnav {

ReadStatus solve_problems(std::FILE* in, std::FILE* out) {
  return solve_problems_in_mode(in, out, output_mode_of(out));
}

ReadStatus solve_problems_in_mode(std::FILE* in, std::FILE* out, OutputMode mode) {
  NavProblem problem;
  ReadStatus status = read_problem_in_mode(&problem, in, out, mode);
  for (; status == ReadStatus::problem_read;
       status = read_problem_in_mode(&problem, in, out, mode)) {
    report_solution(&problem, in, out);
  }
  return status;
}

}  // namespace gcnav
