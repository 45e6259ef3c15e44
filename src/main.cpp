// gcnav: great-circle navigation.
//
//   gcnav [OPTIONS] [INPUT [OUTPUT]]
//
// Problems come from INPUT (standard input when absent or "-", or when it
// cannot be opened and no OUTPUT file is named) and results go to OUTPUT
// (standard output when absent, "-" or not creatable); output.h says how a
// file is held, written and replaced. At a
// terminal gcnav prompts for every value; otherwise it echoes each problem
// before its result, so a file of problems gives a self-contained report.
// Exit status: 0 when all went well; 1 when the input ended in the middle of
// a problem or could not be read, when problems with errors were left out,
// when the results could not be written, or when a named INPUT cannot be
// opened while an OUTPUT file is named; 2 for a usage error.
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>

#include "arguments.h"
#include "loop.h"
#include "output.h"
#include "problem.h"
#include "routes.h"
#include "routes/read.h"
#include "text.h"
#include "usage_text.h"  // generated from docs/gcnav.1

namespace {

constexpr int kExitSuccess = 0;
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;
// Batch output goes out in large blocks: a long waypoint table is written
// with few system calls.
constexpr std::size_t kOutputBufferBytes = 1 << 16;
char output_buffer[kOutputBufferBytes];

std::FILE* open_input(const char* name) {
  int error = 0;
  std::FILE* in = gcnav::open_input_file(name, &error);
  if (error != 0) {
    std::fprintf(stderr,
                 "gcnav: cannot open input file '%s': %s; reading standard input\n",
                 gcnav::shown_name(name).c_str(), std::strerror(error));
  }
  return in;
}

void open_report(const char* name, gcnav::OutputFile* report) {
  int error = 0;
  if (!gcnav::open_output_file(name, report, &error)) {
    std::fprintf(stderr,
                 "gcnav: cannot open output file '%s': %s; writing standard output\n",
                 gcnav::shown_name(name).c_str(), std::strerror(error));
    gcnav::open_output_file(nullptr, report, &error);
  }
}

// Write errors stick to the stream, so one check when the run ends catches
// any of them, including those that only the final flush meets.
bool finish_report(gcnav::OutputFile* report) {
  const int error = gcnav::finish_output_file(report);
  if (error != 0) {
    const std::string destination = report->name != nullptr
                                        ? "'" + gcnav::shown_name(report->name) + "'"
                                        : "standard output";
    std::fprintf(stderr, "gcnav: cannot write results to %s: %s\n", destination.c_str(),
                 std::strerror(error));
  }
  return error == 0;
}

// The usage text or the version, on standard output.
int print_information(const char* text) {
  std::fputs(text, stdout);
  gcnav::OutputFile out;
  int unused = 0;
  gcnav::open_output_file(nullptr, &out, &unused);
  return finish_report(&out) ? kExitSuccess : kExitFailure;
}

// The files of the run replace theirs all or none. When they cannot, the
// report is not lost: it goes to standard output, as for an OUTPUT that
// cannot be created.
bool replace_files(gcnav::OutputFile* const* files, std::size_t count,
                   gcnav::OutputFile* report) {
  std::size_t failed = 0;
  const int error = gcnav::replace_output_files(files, count, &failed);
  if (error == 0) return true;
  // ESTALE: what the name holds now is not the file that was checked.
  std::fprintf(stderr, "gcnav: cannot replace %s file '%s': %s; no file was replaced\n",
               files[failed] == report ? "output" : "route",
               gcnav::shown_name(files[failed]->name).c_str(),
               error == ESTALE ? "it changed during the run" : std::strerror(error));
  if (files[0] == report) {
    std::fprintf(stderr, "gcnav: the report for '%s' follows on standard output\n",
                 gcnav::shown_name(report->name).c_str());
    if (!gcnav::copy_output_file(*report, stdout)) {
      std::fprintf(stderr, "gcnav: cannot write results to standard output\n");
    }
  }
  for (std::size_t i = 0; i < count; ++i) gcnav::discard_output_file(files[i]);
  return false;
}

// The report replaces OUTPUT when it was written whole and the input could
// be read, even if it ended in the middle of a problem: the report of what
// was read. Route files replace theirs only when the run ended well. All
// renames happen with the signals held.
int run(gcnav::Settings settings) {
  std::FILE* in = open_input(settings.input_file);
  // Messages name what is really read (before `in` may become a stream that
  // gives the first line looked at again).
  if (in == stdin) settings.input_file = nullptr;
  // What INPUT holds is known before the route files begin: a route file
  // read may name its points, and a GPX or an RTZ file (XML until its root
  // element is read) may carry a schedule.
  bool names_points = false;
  bool schedules = false;
  if (!settings.input_format_forced ||
      settings.input_format != gcnav::route_input::InputFormat::line) {
    const gcnav::route_input::InputFormat found =
        gcnav::route_input::recognise_format(&in, &names_points);
    if (!settings.input_format_forced) settings.input_format = found;
    settings.input_format_forced = true;
    if (settings.input_format != gcnav::route_input::InputFormat::csv) {
      names_points = settings.input_format != gcnav::route_input::InputFormat::line;
      schedules = names_points;
    }
  }
  gcnav::Routes* routes = nullptr;
  if (!gcnav::open_routes(settings.route_files, &routes, settings,
                          {names_points, schedules})) {
    return kExitUsage;
  }

  gcnav::OutputFile report;
  open_report(settings.output_file, &report);
  settings.output_file = report.name;

  const gcnav::OutputMode mode = gcnav::output_mode_of(report.stream);
  if (mode == gcnav::OutputMode::prompting) {
    gcnav::use_utf8_degree_sign(gcnav::user_locale_is_utf8());
  } else {
    std::setvbuf(report.stream, output_buffer, _IOFBF, kOutputBufferBytes);
  }

  const gcnav::ReadStatus end =
      gcnav::solve_problems_with(settings, routes, in, report.stream, mode);
  const bool written = finish_report(&report);
  // Every other end than the plain one has been said already.
  const bool ended_well = written && end == gcnav::ReadStatus::run_ends;
  const bool routes_written = gcnav::finish_routes(routes, ended_well);

  const bool keep_report = written && end != gcnav::ReadStatus::input_unreadable;
  const gcnav::HeldSignals held;
  gcnav::OutputFile* files[1 + gcnav::kRouteFormats];
  std::size_t count = 0;
  if (keep_report) {
    files[count++] = &report;
  } else {
    gcnav::discard_output_file(&report);
  }
  if (ended_well && routes_written) {
    count += gcnav::route_outputs(routes, files + count);
  } else {
    gcnav::discard_routes(routes);
  }
  const bool kept =
      replace_files(files, count, &report) && (routes == nullptr || routes_written);
  gcnav::free_routes(routes);
  return ended_well && kept ? kExitSuccess : kExitFailure;
}

}  // namespace

int main(int argc, char** argv) {
  // Before anything is opened, so that no file lands on a closed standard
  // descriptor.
  gcnav::take_standard_descriptors();
  gcnav::Settings settings;
  std::string error;
  switch (gcnav::parse_arguments(argc, argv, &settings, &error)) {
    case gcnav::Invocation::help:
      return print_information(gcnav::kUsageText);
    case gcnav::Invocation::version:
      return print_information(gcnav::kVersionText);
    case gcnav::Invocation::usage_error:
      break;
    case gcnav::Invocation::run:
      switch (gcnav::check_files(
          {settings.input_file, settings.output_file, settings.route_files}, &error)) {
        case gcnav::FilesCheck::usable:
          return run(settings);
        case gcnav::FilesCheck::no_input:
          std::fprintf(stderr, "gcnav: %s\n", error.c_str());
          return kExitFailure;
        case gcnav::FilesCheck::usage_error:
          break;
      }
      break;
  }
  std::fprintf(stderr, "gcnav: %s; see 'gcnav --help'\n", error.c_str());
  return kExitUsage;
}
