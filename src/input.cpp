#include "input.h"

#include <unistd.h>

#include "notation.h"
#include "text.h"

namespace gcnav {
namespace {

constexpr char kDepartureLatitudePrompt[] =
    "\nLatitude of departure? (dd.mm.ss, south is negative)\t";
constexpr char kDepartureLongitudePrompt[] =
    "Longitude of departure? (dd.mm.ss, west is negative)\t";
constexpr char kHeadingPrompt[] =
    "Heading of departure?\n"
    "(dd.mm.ss, clockwise, zero is north, just enter is arrival)\t";
constexpr char kDistancePrompt[] = "Distance (naut. miles)?\t";
constexpr char kArrivalLatitudePrompt[] =
    "Latitude of arrival? (dd.mm.ss, south is negative)\t";
constexpr char kArrivalLongitudePrompt[] =
    "Longitude of arrival? (dd.mm.ss, west is negative)\t";

bool is_empty(const ValueLine& line) { return line.text[0] == '\n'; }

DmsAngle angle_of(ValueLine* line, AngleKind kind) {
  return angle_of_line(line->text, line->length, kind);
}

double colatitude_on(ValueLine* line) {
  return colatitude_of(dms_to_degrees(angle_of(line, AngleKind::latitude)));
}

double radians_on(ValueLine* line, AngleKind kind) {
  return radians_of(dms_to_degrees(angle_of(line, kind)));
}

// Prompts at a terminal (flushed, since no prompt ends its line) and reads the
// value line.
bool read_value(std::FILE* in, std::FILE* out, OutputMode mode, const char* prompt,
                ValueLine* line) {
  if (mode == OutputMode::prompting) {
    std::fputs(prompt, out);
    std::fflush(out);
  }
  return read_value_line(in, line);
}

void echo_problem(const NavProblem& problem, std::FILE* out) {
  TextLine line;
  append_text(&line, "Departure from:\t");
  append_place(&line, problem.departure_colatitude, problem.departure_longitude);
  append_char(&line, '\n');
  if (problem.heading_given != 0) {
    append_text(&line, "Heading of departure ");
    append_heading_of(&line, problem.departure_heading);
  } else {
    append_text(&line, "Arrival at:\t");
    append_place(&line, problem.arrival_colatitude, problem.arrival_longitude);
  }
  append_char(&line, '\n');
  write_line(line, out);
}

}  // namespace

// Keeps the first kValueLineLength characters and skips the rest of the line,
// so no line, however long, spills into the next value. CR LF ends a line as
// LF does; a lone CR is an ordinary character.
bool read_value_line(std::FILE* in, ValueLine* line) {
  int c = std::getc(in);
  if (c == EOF) return false;
  // Counted in a local: stores through the text pointer could alias a member.
  std::size_t length = 0;
  for (; c != EOF; c = std::getc(in)) {
    if (c == '\r') {
      const int next = std::getc(in);
      if (next == '\n')
        c = next;
      else if (next != EOF)
        std::ungetc(next, in);
    }
    if (c == '\n') {
      line->text[length++] = '\n';
      break;
    }
    if (length < kValueLineLength) line->text[length++] = static_cast<char>(c);
  }
  line->text[length] = '\0';
  line->length = length;
  return true;
}

int read_pause(std::FILE* in) {
  const int c = std::getc(in);
  if (c == '\r') {
    const int next = std::getc(in);
    if (next == '\n') return next;
    if (next != EOF) std::ungetc(next, in);
  }
  return c;
}

OutputMode output_mode_of(std::FILE* out) {
  return isatty(fileno(out)) ? OutputMode::prompting : OutputMode::echo;
}

int read_problem(NavProblem* problem, std::FILE* in, std::FILE* out) {
  return static_cast<int>(read_problem_in_mode(problem, in, out, output_mode_of(out)));
}

ReadStatus read_problem_in_mode(NavProblem* problem, std::FILE* in, std::FILE* out,
                                OutputMode mode) {
  *problem = NavProblem{};
  ValueLine line;
  if (!read_value(in, out, mode, kDepartureLatitudePrompt, &line)) {
    return ReadStatus::run_ends;
  }
  if (is_empty(line)) return ReadStatus::run_ends;
  problem->departure_colatitude = colatitude_on(&line);

  if (!read_value(in, out, mode, kDepartureLongitudePrompt, &line)) {
    return ReadStatus::input_cut_short;
  }
  problem->departure_longitude = radians_on(&line, AngleKind::longitude);

  problem->heading_given = 0;
  if (!read_value(in, out, mode, kHeadingPrompt, &line)) {
    return ReadStatus::input_cut_short;
  }
  if (!is_empty(line)) {
    problem->heading_given = 1;
    problem->departure_heading = radians_on(&line, AngleKind::heading);
    if (!read_value(in, out, mode, kDistancePrompt, &line)) {
      return ReadStatus::input_cut_short;
    }
    problem->distance_arc = distance_arc_of(nautical_miles_of(line.text));
  } else {
    if (!read_value(in, out, mode, kArrivalLatitudePrompt, &line)) {
      return ReadStatus::input_cut_short;
    }
    problem->arrival_colatitude = colatitude_on(&line);
    if (!read_value(in, out, mode, kArrivalLongitudePrompt, &line)) {
      return ReadStatus::input_cut_short;
    }
    problem->arrival_longitude = radians_on(&line, AngleKind::longitude);
  }

  if (mode == OutputMode::echo) echo_problem(*problem, out);
  return ReadStatus::problem_read;
}

}  // namespace gcnav
