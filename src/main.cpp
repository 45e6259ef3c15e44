// gcnav: great-circle navigation.
//
//   gcnav [OPTIONS] [INPUT [OUTPUT]]
//
// Problems come from INPUT (standard input when absent, "-" or not found)
// and results go to OUTPUT (standard output when absent, "-" or not
// creatable); output.h says how a file is written and replaced. At a
// terminal gcnav prompts for every value; otherwise it echoes each problem
// before its result, so a file of problems gives a self-contained report.
// Exit status: 0 when all went well; 1 when the input ended in the middle of
// a problem or could not be read, when problems with errors were left out,
// or when the results could not be written; 2 for a usage error.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "arguments.h"
#include "loop.h"
#include "output.h"
#include "routes.h"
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
  std::FILE* in = std::fopen(name, "r");
  if (in == nullptr) {
    std::fprintf(stderr,
                 "gcnav: cannot open input file '%s': %s; reading standard input\n",
                 gcnav::shown_name(name).c_str(), std::strerror(errno));
    return stdin;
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

// The report replaces OUTPUT when it was written whole and the input could
// be read, even if it ended in the middle of a problem: the report of what
// was read. Route files replace theirs only when the run ended well. All
// renames happen with the signals held.
int run(gcnav::Settings settings) {
  gcnav::Routes* routes = nullptr;
  if (!gcnav::open_routes(settings.route_files, &routes, settings.passage)) {
    return kExitUsage;
  }

  std::FILE* in = gcnav::names_standard_stream(settings.input_file)
                      ? stdin
                      : open_input(settings.input_file);
  gcnav::OutputFile report;
  open_report(settings.output_file, &report);
  // Messages name what is really read or written.
  if (in == stdin) settings.input_file = nullptr;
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
  bool kept = true;
  {
    const gcnav::HeldSignals held;
    if (keep_report) {
      const int error = gcnav::replace_with_output_file(&report);
      if (error != 0) {
        std::fprintf(stderr, "gcnav: cannot replace output file '%s': %s\n",
                     gcnav::shown_name(report.name).c_str(), std::strerror(error));
        kept = false;
      }
    } else {
      gcnav::discard_output_file(&report);
    }
    kept = gcnav::replace_routes(routes, ended_well && routes_written) && kept;
  }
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
      if (gcnav::check_files(settings, &error)) return run(settings);
      break;
  }
  std::fprintf(stderr, "gcnav: %s; see 'gcnav --help'\n", error.c_str());
  return kExitUsage;
}
