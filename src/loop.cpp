#include "loop.h"

#include <unistd.h>

#include <cstring>
#include <string>

#include "report.h"

namespace gcnav {
namespace {

ReportSettings report_settings_of(const Settings& settings, Routes* routes) {
  ReportSettings report;
  report.routes = routes;
  report.table_interval = settings.table_interval;
  report.earth = settings.earth;
  report.sailings = settings.sailings;
  report.limit_degrees = settings.limit_degrees;
  report.meridian_degrees = settings.meridian_degrees;
  return report;
}

void say_unreadable(const Reader& reader, const Settings& settings) {
  std::fputs("gcnav: cannot read ", reader.messages);
  if (settings.input_file != nullptr) {
    std::fprintf(reader.messages, "input file '%s'", reader.input_name);
  } else {
    std::fputs(reader.input_name, reader.messages);
  }
  std::fprintf(reader.messages, ": %s\n", std::strerror(reader.read_error));
}

}  // namespace

ReadStatus solve_problems_with(const Settings& settings, Routes* routes, std::FILE* in,
                               std::FILE* out, OutputMode mode) {
  // Escaped once per run, so that every message stays one line.
  const std::string name =
      settings.input_file != nullptr ? shown_name(settings.input_file) : std::string();
  Reader reader = reader_for(settings, in, out, mode,
                             settings.input_file != nullptr ? name.c_str() : nullptr);
  return solve_problems_by(&reader, settings, routes);
}

Reader reader_for(const Settings& settings, std::FILE* in, std::FILE* out,
                  OutputMode mode, const char* input_name) {
  Reader reader;
  reader.in = in;
  reader.out = out;
  reader.mode = mode;
  reader.strict = settings.strict;
  reader.angles = settings.angles;
  reader.input_is_terminal = isatty(fileno(in)) != 0;
  if (input_name != nullptr) reader.input_name = input_name;
  return reader;
}

ReadStatus solve_problems_by(Reader* reader, const Settings& settings, Routes* routes) {
  const ReportSettings report = report_settings_of(settings, routes);
  NavProblem problem;
  bool left_out = false;
  ReadStatus status = ReadStatus::run_ends;
  for (;;) {
    status = read_problem_with(reader, &problem);
    if (status == ReadStatus::problem_rejected) {
      left_out = true;
      // The spare line after a problem left out is still the problem's.
      if (problem.heading_given == 0 && !take_pause(reader)) {
        status = ReadStatus::run_stopped;
        break;
      }
      continue;
    }
    if (status != ReadStatus::problem_read) break;
    if (report_problem(report, &problem, reader->out)) {
      if (!take_pause(reader)) {
        status = ReadStatus::run_stopped;
        break;
      }
      report_table(report, &problem, reader->out);
    }
  }
  if (status == ReadStatus::input_unreadable) {
    say_unreadable(*reader, settings);
  } else if (status == ReadStatus::run_ends && left_out) {
    status = ReadStatus::problems_left_out;
  }
  return status;
}

void report_solution(NavProblem* problem, std::FILE* in, std::FILE* out) {
  const ReportSettings plain;
  if (report_problem(plain, problem, out)) {
    read_pause(in);
    report_table(plain, problem, out);
  }
}

}  // namespace gcnav
