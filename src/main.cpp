// gcnav: great-circle navigation.
//
//   gcnav [OPTIONS] [INPUT [OUTPUT]]
//
// Problems come from INPUT (standard input when absent or unreadable) and
// results go to OUTPUT (standard output when absent or not creatable). At a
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

std::FILE* open_output(const char* name) {
  std::FILE* out = std::fopen(name, "w");
  if (out == nullptr) {
    std::fprintf(stderr,
                 "gcnav: cannot open output file '%s': %s; writing standard output\n",
                 gcnav::shown_name(name).c_str(), std::strerror(errno));
    return stdout;
  }
  return out;
}

// Write errors stick to the stream, so one check when the run ends catches
// any of them, including those that only the final flush meets. `name` is
// the output file, or null for standard output.
bool finish_output(std::FILE* out, const char* name) {
  const bool failed = std::fflush(out) != 0 || std::ferror(out) != 0;
  const int saved_errno = errno;
  const bool close_failed = std::fclose(out) != 0;
  if (failed || close_failed) {
    const std::string destination =
        name != nullptr ? "'" + gcnav::shown_name(name) + "'" : "standard output";
    std::fprintf(stderr, "gcnav: cannot write results to %s: %s\n", destination.c_str(),
                 std::strerror(failed ? saved_errno : errno));
    return false;
  }
  return true;
}

// The usage text or the version, on standard output.
int print_information(const char* text) {
  std::fputs(text, stdout);
  return finish_output(stdout, nullptr) ? kExitSuccess : kExitFailure;
}

int run_with(gcnav::Settings settings, gcnav::Routes* routes) {
  std::FILE* in =
      settings.input_file != nullptr ? open_input(settings.input_file) : stdin;
  std::FILE* out =
      settings.output_file != nullptr ? open_output(settings.output_file) : stdout;
  // A file that could not be opened was replaced by the standard stream, and
  // messages name what is really read or written.
  if (in == stdin) settings.input_file = nullptr;
  if (out == stdout) settings.output_file = nullptr;

  const gcnav::OutputMode mode = gcnav::output_mode_of(out);
  if (mode == gcnav::OutputMode::prompting) {
    gcnav::use_utf8_degree_sign(gcnav::user_locale_is_utf8());
  } else {
    std::setvbuf(out, output_buffer, _IOFBF, kOutputBufferBytes);
  }

  const gcnav::ReadStatus end =
      gcnav::solve_problems_with(settings, routes, in, out, mode);
  const bool written = finish_output(out, settings.output_file);
  if (end == gcnav::ReadStatus::input_cut_short) {
    std::fputs("gcnav: the input ended in the middle of a problem\n", stderr);
    return kExitFailure;
  }
  // Every other end than the plain one has been said already.
  return written && end == gcnav::ReadStatus::run_ends ? kExitSuccess : kExitFailure;
}

// Route files are created before anything is read, and replace their FILE
// only when the run ends well.
int run(const gcnav::Settings& settings) {
  gcnav::Routes* routes = nullptr;
  if (!gcnav::open_routes(settings, &routes)) return kExitUsage;
  const int status = run_with(settings, routes);
  return gcnav::close_routes(routes, status == kExitSuccess) ? status : kExitFailure;
}

}  // namespace

int main(int argc, char** argv) {
  gcnav::Settings settings;
  std::string error;
  switch (gcnav::parse_arguments(argc, argv, &settings, &error)) {
    case gcnav::Invocation::help:
      return print_information(gcnav::kUsageText);
    case gcnav::Invocation::version:
      return print_information(gcnav::kVersionText);
    case gcnav::Invocation::usage_error:
      std::fprintf(stderr, "gcnav: %s; see 'gcnav --help'\n", error.c_str());
      return kExitUsage;
    case gcnav::Invocation::run:
      break;
  }
  return run(settings);
}
