// Reading one problem, and its echo.
//
// Problems are line-oriented text, one value per line: departure latitude,
// departure longitude, heading (an empty line asks for the arrival instead),
// then the distance in nautical miles or the arrival latitude and longitude
// (the notation of each value: notation.h). A line ends at LF or CR LF; only
// its first kValueLineLength characters are the value and the rest is
// skipped, so a line of any length is read in bounded memory.
//
// When the output is a terminal the reader prompts for every value; otherwise
// it echoes each problem before its result.
#pragma once

#include <cstddef>
#include <cstdio>

#include "problem.h"

namespace gcnav {

// How a run meets its user: prompts before every value when the output is a
// terminal, otherwise an echo of every problem before its result.
enum class OutputMode { prompting, echo };

// What reading a problem came to; the values are what read_problem returns.
enum class ReadStatus : int {
  problem_read = 0,
  run_ends = -1,         // end of input, or an empty departure latitude line
  input_cut_short = -2,  // the input ended in the middle of a problem
};

inline constexpr std::size_t kValueLineLength = 80;  // characters kept

// A value line as read: the kept characters, then the line end if it was
// among them (so an empty line is "\n"), then a NUL.
struct ValueLine {
  char text[kValueLineLength + 2];
  std::size_t length;
};

// Reads one line. Returns false when the input ends (or fails) before any
// character of it.
bool read_value_line(std::FILE* in, ValueLine* line);

// Reads the single character of the pause before a waypoint table; CR LF
// counts as one character. Returns it, or EOF.
int read_pause(std::FILE* in);

// Reads one problem into the record, deciding the mode from the output.
// Returns a ReadStatus as an int.
int read_problem(NavProblem* problem, std::FILE* in, std::FILE* out);
ReadStatus read_problem_in_mode(NavProblem* problem, std::FILE* in, std::FILE* out,
                                OutputMode mode);

OutputMode output_mode_of(std::FILE* out);

}  // namespace gcnav
