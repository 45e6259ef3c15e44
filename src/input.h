// Reading one problem and echoing it.
//
// Problems are line-oriented text, one value per line: departure latitude,
// departure longitude, heading (an empty line asks for the arrival instead),
// then the distance in nautical miles or the arrival latitude and longitude.
// Angles are sexagesimal ("dd.mm.ss"; any non-digit separates the parts),
// south and west negative by a leading minus sign or by the letter S or W
// on a latitude or longitude line. A line ends at LF or CR LF; only its first
// kValueLineLength characters are the value and the rest is skipped, so a
// line of any length is read in bounded memory.
#pragma once

#include <cstddef>
#include <cstdio>

#include "angles.h"
#include "problem.h"

namespace gcnav {

inline constexpr int kProblemRead = 0;
inline constexpr int kRunEnds = -1;
inline constexpr int kInputEndedInProblem = -2;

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

// Reads one problem into the record. Returns kProblemRead, kRunEnds (end of
// input or an empty first line) or kInputEndedInProblem.
int read_problem(NavProblem* problem, std::FILE* in, std::FILE* out);
int read_problem_in_mode(NavProblem* problem, std::FILE* in, std::FILE* out,
                         OutputMode mode);

// Parses "dd.mm.ss" from a NUL-terminated line, rewriting every non-digit in
// it to a blank. A leading minus sign (after blanks and tabs) makes the angle
// negative; missing parts are 0, and a run of digits beyond the 16-bit range
// counts as 32767.
DmsAngle* parse_dms(DmsAngle* angle, char* line);

}  // namespace gcnav
