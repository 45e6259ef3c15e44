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
//
// A UTF-8 byte-order mark at the start of the input is skipped.
//
// A value that is read in a doubtful way (a latitude beyond 90 degrees,
// minutes of 60 or more, degrees and decimal minutes, a hemisphere letter of
// the wrong kind, a distance line without a number, any line outside the
// grammar of its notation in notation.h...) gets one line on standard error
// (messages.h): a warning, or under --strict an error. A
// problem with an error is left out (neither echoed nor reported) when the
// input is a file or a pipe; at a terminal the value is asked for again. An
// input that ends in the middle of a problem is an error naming the value
// that was due.
#pragma once

#include <cstddef>
#include <cstdio>

#include "notation.h"
#include "problem.h"

namespace gcnav {

// How a run meets its user: prompts before every value when the output is a
// terminal, otherwise an echo of every problem before its result.
enum class OutputMode { prompting, echo };

// What reading a problem came to.
enum class ReadStatus : int {
  problem_read = 0,
  problem_rejected = 1,    // read, with an error: neither echoed nor reported
  run_ends = -1,           // end of input, or an empty departure latitude line
  input_cut_short = -2,    // the input ended in the middle of a problem
  input_unreadable = -3,   // a read failed; Reader::read_error holds errno
  problems_left_out = -4,  // the run ended after leaving out problems with errors
  run_stopped = -5,        // a missing spare line under --strict stopped the run
};

// Where a run reads from, and how it treats what it reads.
struct Reader {
  std::FILE* in = stdin;
  std::FILE* out = stdout;
  OutputMode mode = OutputMode::echo;
  bool strict = false;  // every diagnostic an error
  AngleNotation angles = AngleNotation::dotted;
  // Input typed at a terminal: a value with an error is asked for again, and
  // the pause is the line the user typed.
  bool input_is_terminal = false;
  std::FILE* messages = stderr;
  const char* input_name = "standard input";  // shown in messages, escaped
  unsigned long line_number = 1;              // the line the next byte is on
  bool at_start = true;                       // nothing read yet: a BOM may come
  int read_error = 0;                         // errno of a failed read
  // The caller echoes a problem read (a voyage first sees that the leg
  // joins the one before it).
  bool echo_deferred = false;
};

// Reads one line. Returns false when the input ends (or fails) before any
// character of it.
bool read_value_line(std::FILE* in, ValueLine* line);

// Reads the single character of the pause before a waypoint table; CR LF
// counts as one character. Returns it, or EOF.
int read_pause(std::FILE* in);

// Reads the pause before a waypoint table; true when the run goes on. At a
// terminal the pause is the whole line typed, and text on it is ignored with
// a warning. Elsewhere it is one character: one other than a line end means
// that the spare line after the problem is missing and that the next problem
// lost its first character: a warning, or under --strict an error that stops
// the run.
bool take_pause(Reader* reader);

// With the plain settings; line numbers in messages count from the call.
ReadStatus read_problem_in_mode(NavProblem* problem, std::FILE* in, std::FILE* out,
                                OutputMode mode);
// Returns problem_read, problem_rejected (only under --strict or
// --angles=degrees), run_ends, input_cut_short or input_unreadable.
ReadStatus read_problem_with(Reader* reader, NavProblem* problem);

OutputMode output_mode_of(std::FILE* out);

// The echo of a problem: its departure, then its heading or its arrival.
void echo_problem(const NavProblem& problem, std::FILE* out);

}  // namespace gcnav
