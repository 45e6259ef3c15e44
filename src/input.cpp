#include "input.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <system_error>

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

// A distance line without a number means 1000 nautical miles; anything under
// one second of arc (1/60 nautical mile, as the nearest double) becomes that.
constexpr double kDefaultDistance = 1000.0;     // nautical miles
constexpr double kShortestDistance = 1.0 / 60;  // nautical miles
constexpr std::int16_t kLargestPart = 32767;
constexpr int kPartsPerAngle = 3;

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_blank(char c) { return c == ' ' || c == '\t'; }
// The white space that "%lf" skips in the C locale.
bool is_space(char c) { return is_blank(c) || (c >= '\n' && c <= '\r'); }

bool is_empty(const ValueLine& line) { return line.text[0] == '\n'; }

bool holds_letter(const ValueLine& line, char upper) {
  const char lower = static_cast<char>(upper - 'A' + 'a');
  for (std::size_t i = 0; i < line.length; ++i) {
    if (line.text[i] == upper || line.text[i] == lower) return true;
  }
  return false;
}

// A hemisphere letter makes the angle negative as a leading minus does; an
// angle that is negative already stays as it is.
DmsAngle made_negative(DmsAngle angle) {
  auto negative = [](std::int16_t part) {
    return static_cast<std::int16_t>(part > 0 ? -part : part);
  };
  return DmsAngle{negative(angle.degrees), negative(angle.minutes),
                  negative(angle.seconds)};
}

DmsAngle angle_of(ValueLine* line, char negative_letter) {
  const bool lettered = negative_letter != 0 && holds_letter(*line, negative_letter);
  DmsAngle angle{};
  parse_dms(&angle, line->text);
  return lettered ? made_negative(angle) : angle;
}

double colatitude_of(ValueLine* line) {
  const long double colatitude = kDegreesToPole - dms_to_degrees(angle_of(line, 'S'));
  return static_cast<double>(degrees_to_radians(static_cast<double>(colatitude)));
}

double radians_of(ValueLine* line, char negative_letter) {
  const long double degrees = dms_to_degrees(angle_of(line, negative_letter));
  return static_cast<double>(degrees_to_radians(static_cast<double>(degrees)));
}

// A value too large for a double overflows and one too small underflows; at
// most kValueLineLength characters hold at most that many mantissa digits, so
// a result out of range always comes from its exponent, whose sign tells the
// two apart.
bool exponent_is_negative(const char* first, const char* last, bool hex) {
  for (const char* p = first; p < last; ++p) {
    const bool marker = hex ? (*p == 'p' || *p == 'P') : (*p == 'e' || *p == 'E');
    if (marker) return p + 1 < last && p[1] == '-';
  }
  return false;
}

// from_chars takes a minus sign of its own, which "%lf" does not take after
// the one sign it allows or after the 0x of a hexadecimal number.
bool starts_hex(const char* p, const char* last) {
  return last - p > 2 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && p[2] != '-';
}

// The nautical miles on a distance line, read as "%lf" reads them (leading
// white space, a sign, decimal or hexadecimal notation) but in the C locale
// whatever the user's. Infinities, NaNs and overflows count as no number.
double nautical_miles_of(const ValueLine& line) {
  const char* p = line.text;
  const char* const last = line.text + std::strlen(line.text);
  while (p < last && is_space(*p)) ++p;
  bool negative = false;
  if (p < last && (*p == '+' || *p == '-')) negative = *p++ == '-';
  if (p < last && *p == '-') return kDefaultDistance;

  double value = 0;
  bool hex = false;
  std::from_chars_result result{p, std::errc::invalid_argument};
  if (starts_hex(p, last)) {
    result = std::from_chars(p + 2, last, value, std::chars_format::hex);
    hex = result.ec != std::errc::invalid_argument;
  }
  if (!hex) result = std::from_chars(p, last, value);

  if (result.ec == std::errc::result_out_of_range) {
    if (!exponent_is_negative(p, result.ptr, hex)) return kDefaultDistance;
    value = 0;
  } else if (result.ec != std::errc{} || !std::isfinite(value)) {
    return kDefaultDistance;
  }
  return negative ? -value : value;
}

// The distance as an arc in radians, by way of degrees (60 nautical miles to
// the degree) rounded to double.
double distance_arc_of(const ValueLine& line) {
  double miles = nautical_miles_of(line);
  if (!(std::fabs(miles) >= kShortestDistance)) miles = kShortestDistance;
  const double degrees = static_cast<double>(miles * kOneSixtieth);
  return static_cast<double>(degrees_to_radians(degrees));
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

DmsAngle* parse_dms(DmsAngle* angle, char* line) {
  char* p = line;
  while (is_blank(*p)) ++p;
  const bool negative = *p == '-';
  for (p = line; *p != '\0'; ++p) {
    if (!is_digit(*p)) *p = ' ';
  }

  // "%hd %hd %hd" on what is left, with runs beyond 16 bits saturated.
  std::int16_t parts[kPartsPerAngle] = {0, 0, 0};
  p = line;
  for (int part = 0; part < kPartsPerAngle; ++part) {
    while (*p == ' ') ++p;
    if (*p == '\0') break;
    int value = 0;
    for (; is_digit(*p); ++p) {
      value = value * 10 + (*p - '0');
      if (value > kLargestPart) value = kLargestPart;
    }
    parts[part] = static_cast<std::int16_t>(negative ? -value : value);
  }
  *angle = DmsAngle{parts[0], parts[1], parts[2]};
  return angle;
}

int read_problem(NavProblem* problem, std::FILE* in, std::FILE* out) {
  return read_problem_in_mode(problem, in, out, output_mode_of(out));
}

int read_problem_in_mode(NavProblem* problem, std::FILE* in, std::FILE* out,
                         OutputMode mode) {
  *problem = NavProblem{};
  ValueLine line;
  if (!read_value(in, out, mode, kDepartureLatitudePrompt, &line)) return kRunEnds;
  if (is_empty(line)) return kRunEnds;
  problem->departure_colatitude = colatitude_of(&line);

  if (!read_value(in, out, mode, kDepartureLongitudePrompt, &line)) {
    return kInputEndedInProblem;
  }
  problem->departure_longitude = radians_of(&line, 'W');

  problem->heading_given = 0;
  if (!read_value(in, out, mode, kHeadingPrompt, &line)) return kInputEndedInProblem;
  if (!is_empty(line)) {
    problem->heading_given = 1;
    problem->departure_heading = radians_of(&line, 0);
    if (!read_value(in, out, mode, kDistancePrompt, &line)) return kInputEndedInProblem;
    problem->distance_arc = distance_arc_of(line);
  } else {
    if (!read_value(in, out, mode, kArrivalLatitudePrompt, &line)) {
      return kInputEndedInProblem;
    }
    problem->arrival_colatitude = colatitude_of(&line);
    if (!read_value(in, out, mode, kArrivalLongitudePrompt, &line)) {
      return kInputEndedInProblem;
    }
    problem->arrival_longitude = radians_of(&line, 'W');
  }

  if (mode == OutputMode::echo) echo_problem(*problem, out);
  return kProblemRead;
}

}  // namespace gcnav
