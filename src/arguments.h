// The command line: gcnav [OPTIONS] [INPUT [OUTPUT]].
//
// Options follow the conventions of Unix tools (getopt_long): they come
// before the file names, "--" ends them, and "--name=value" and
// "--name value" are the same, except for the route files: they are named
// only as "--gpx=FILE", so that a slip such as "--gpx passage.txt" cannot
// take the problems' file for a route and replace it. "-" alone is
// standard input as INPUT and standard output as OUTPUT; a file whose name
// begins with "-" is given as ./-name or after "--". A long option may be
// shortened while it stays unambiguous. Without options gcnav is the plain
// calculator on the sphere.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "problem.h"
#include "routes/read.h"
#include "run.h"
#include "text.h"

namespace gcnav {

// The run's configuration (run.h) and the files the command line names.
struct Settings : RunConfig {
  RouteFiles route_files{};  // by RouteFormat
  // What INPUT holds: recognised from its first line, unless --from says.
  route_input::InputFormat input_format = route_input::InputFormat::line;
  bool input_format_forced = false;
  const char* input_file = nullptr;   // null or "-": standard input
  const char* output_file = nullptr;  // null or "-": standard output
};

// The long options, by name (without "--"), as the command line knows them.
std::vector<std::string_view> long_option_names();

enum class Invocation { run, help, version, usage_error };

// Parses the command line into settings. On a usage error, `error` holds one
// line (without "gcnav: " and without a newline) naming the problem.
Invocation parse_arguments(int argc, char** argv, Settings* settings, std::string* error);

}  // namespace gcnav
