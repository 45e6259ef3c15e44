#include "loop.h"

#include "report.h"

namespace gcnav {
namespace {

ReportSettings report_settings_of(const Settings& settings, Routes* routes) {
  ReportSettings report;
  report.routes = routes;
  report.table_interval = settings.table_interval;
  report.earth = settings.earth;
  report.sailings = settings.sailings;
  return report;
}

}  // namespace

ReadStatus solve_problems(std::FILE* in, std::FILE* out) {
  return solve_problems_in_mode(in, out, output_mode_of(out));
}

ReadStatus solve_problems_in_mode(std::FILE* in, std::FILE* out, OutputMode mode) {
  return solve_problems_with(Settings{}, nullptr, in, out, mode);
}

ReadStatus solve_problems_with(const Settings& settings, Routes* routes, std::FILE* in,
                               std::FILE* out, OutputMode mode) {
  const ReportSettings report = report_settings_of(settings, routes);
  NavProblem problem;
  ReadStatus status = read_problem_in_mode(&problem, in, out, mode);
  for (; status == ReadStatus::problem_read;
       status = read_problem_in_mode(&problem, in, out, mode)) {
    if (report_problem(report, &problem, out)) {
      read_pause(in);
      report_table(report, &problem, out);
    }
  }
  return status;
}

}  // namespace gcnav
