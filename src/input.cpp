#include "input.h"

#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <string_view>

#include "notation.h"
#include "text.h"

namespace gcnav {
namespace {

// What the reader asks for, in the notation it reads.
struct Prompts {
  const char* departure_latitude;
  const char* departure_longitude;
  const char* heading;
  const char* distance;
  const char* arrival_latitude;
  const char* arrival_longitude;
};

constexpr char kDistancePrompt[] = "Distance (naut. miles)?\t";

constexpr Prompts kDottedPrompts = {
    "\nLatitude of departure? (dd.mm.ss, south is negative)\t",
    "Longitude of departure? (dd.mm.ss, west is negative)\t",
    "Heading of departure?\n"
    "(dd.mm.ss, clockwise, zero is north, just enter is arrival)\t",
    kDistancePrompt,
    "Latitude of arrival? (dd.mm.ss, south is negative)\t",
    "Longitude of arrival? (dd.mm.ss, west is negative)\t",
};

constexpr Prompts kDegreesPrompts = {
    "\nLatitude of departure? (degrees, as 40.7128 or 40 42.5 N)\t",
    "Longitude of departure? (degrees, as -74.006 or 74 0 21.6 W)\t",
    "Heading of departure?\n"
    "(degrees, as 45.5 or 45 30, clockwise, zero is north, just enter is arrival)\t",
    kDistancePrompt,
    "Latitude of arrival? (degrees, as 50.8967 or 50 53.8 N)\t",
    "Longitude of arrival? (degrees, as -1.4043 or 1 24.26 W)\t",
};

const Prompts& prompts_of(const Reader& reader) {
  return reader.angles == AngleNotation::degrees ? kDegreesPrompts : kDottedPrompts;
}

constexpr double kLargestLatitude = kDegreesPerQuarterTurn;
constexpr double kLargestLongitude = kDegreesPerHalfTurn;
constexpr int kLargestMinutes = kMinutesPerDegree - 1;
constexpr int kLargestSeconds = kSecondsPerMinute - 1;

// ---- messages

enum class Severity { warning, error };

// One line of a message, built on the stack and written in one piece. A line
// too long for it (a very long file name) is written in parts: still one line.
constexpr std::size_t kMessageCapacity = 512;
struct Message {
  std::FILE* to;
  char bytes[kMessageCapacity];
  std::size_t length = 0;
};

void flush_message(Message* message) {
  std::fwrite(message->bytes, 1, message->length, message->to);
  message->length = 0;
}

void add(Message* message, char c) {
  if (message->length == kMessageCapacity) flush_message(message);
  message->bytes[message->length++] = c;
}

void add(Message* message, std::string_view text) {
  for (const char c : text) add(message, c);
}

void add_number(Message* message, unsigned long value) {
  char digits[24];
  std::size_t count = 0;
  do {
    digits[count++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  while (count > 0) add(message, digits[--count]);
}

void add_escaped(Message* message, unsigned char byte) {
  static constexpr char kHex[] = "0123456789abcdef";
  if (byte == '\n') {
    add(message, "\\n");
  } else if (byte == '\t') {
    add(message, "\\t");
  } else if (byte == '\\') {
    add(message, "\\\\");
  } else if (byte < 0x20 || byte == 0x7F) {
    add(message, "\\x");
    add(message, kHex[byte >> 4]);
    add(message, kHex[byte & 0xF]);
  } else {
    add(message, static_cast<char>(byte));
  }
}

// A value as typed: its text up to the line end or a NUL, whichever comes
// first, in quotes, with control characters escaped so that the message
// stays one line.
void add_value(Message* message, const ValueLine& line) {
  add(message, '\'');
  for (std::size_t i = 0; i < line.length; ++i) {
    const char c = line.text[i];
    if (c == '\0' || c == '\n') break;
    add_escaped(message, static_cast<unsigned char>(c));
  }
  add(message, '\'');
}

// "gcnav: NAME:LINE: warning: "
Message message_on(const Reader& reader, unsigned long line_number, Severity severity) {
  Message message;
  message.to = reader.messages;
  add(&message, "gcnav: ");
  add(&message, reader.input_name);
  add(&message, ':');
  add_number(&message, line_number);
  add(&message, severity == Severity::error ? ": error: " : ": warning: ");
  return message;
}

void send(Message* message) {
  add(message, '\n');
  flush_message(message);
}

// An angle in whole seconds as people write it, 158°48'0" N: magnitudes and
// a hemisphere letter for a position, a signed angle for a heading.
void add_angle(Message* message, long double degrees, AngleKind kind) {
  const DmsAngle angle = degrees_to_dms(static_cast<double>(degrees));
  const bool negative = angle.degrees < 0 || angle.minutes < 0 || angle.seconds < 0;
  if (negative && kind == AngleKind::heading) add(message, '-');
  add_number(message, static_cast<unsigned long>(std::abs(angle.degrees)));
  add(message, "\u00b0");
  add_number(message, static_cast<unsigned long>(std::abs(angle.minutes)));
  add(message, '\'');
  add_number(message, static_cast<unsigned long>(std::abs(angle.seconds)));
  add(message, '"');
  if (kind == AngleKind::latitude) {
    add(message, negative ? " S" : " N");
  } else if (kind == AngleKind::longitude) {
    add(message, negative ? " W" : " E");
  }
}

const char* name_of(AngleKind kind) {
  switch (kind) {
    case AngleKind::latitude:
      return "latitude";
    case AngleKind::longitude:
      return "longitude";
    case AngleKind::heading:
      break;
  }
  return "heading";
}

Severity severity_of(const Reader& reader) {
  return reader.strict ? Severity::error : Severity::warning;
}

// ---- reading lines

// Reads a value line, counting it; on a failed read, notes its errno.
bool read_line(Reader* reader, ValueLine* line) {
  if (!read_value_line(reader->in, line)) {
    if (std::ferror(reader->in)) reader->read_error = errno != 0 ? errno : EIO;
    return false;
  }
  if (line->length > 0 && line->text[line->length - 1] == '\n') ++reader->line_number;
  return true;
}

// Prompts at a terminal (flushed, since no prompt ends its line) and reads the
// value line; `line_number` receives the number of its line.
bool read_value(Reader* reader, const char* prompt, ValueLine* line,
                unsigned long* line_number) {
  if (reader->mode == OutputMode::prompting) {
    std::fputs(prompt, reader->out);
    std::fflush(reader->out);
  }
  *line_number = reader->line_number;
  return read_line(reader, line);
}

bool is_empty(const ValueLine& line) { return line.text[0] == '\n'; }

// ---- judging values

// The messages are written only for doubtful values: kept out of line, so
// that reading a sound value costs no more than the reading itself.
#define GCNAV_COLD [[gnu::cold, gnu::noinline]]

// A line longer than kValueLineLength: only its start was read.
GCNAV_COLD Severity report_cut(const Reader& reader, const ValueLine& line,
                               unsigned long line_number, const char* what) {
  const Severity severity = severity_of(reader);
  Message message = message_on(reader, line_number, severity);
  add(&message, what);
  add(&message, " line longer than ");
  add_number(&message, kValueLineLength);
  add(&message, " characters; only ");
  add_value(&message, line);
  add(&message, " is read");
  send(&message);
  return severity;
}

bool minutes_or_seconds_too_large(DmsAngle angle) {
  return std::abs(angle.minutes) > kLargestMinutes ||
         std::abs(angle.seconds) > kLargestSeconds;
}

bool beyond_range(long double degrees, AngleKind kind) {
  if (kind == AngleKind::latitude) return std::fabs(degrees) > kLargestLatitude;
  if (kind == AngleKind::longitude) return std::fabs(degrees) > kLargestLongitude;
  return false;
}

void add_range(Message* message, AngleKind kind) {
  add(message, kind == AngleKind::latitude ? ", beyond 90\u00b0" : ", beyond 180\u00b0");
}

// Everything doubtful about a dotted angle in one line: what was made of it,
// then each doubt, then the cure when there is one.
GCNAV_COLD Severity report_dotted(const Reader& reader, const ValueLine& line,
                                  unsigned long line_number, AngleKind kind,
                                  const DottedReading& reading, long double degrees) {
  const Severity severity = severity_of(reader);
  Message message = message_on(reader, line_number, severity);
  add(&message, name_of(kind));
  add(&message, ' ');
  add_value(&message, line);
  if (!reading.has_digit) {
    add(&message, " holds no digit; read as 0");
    send(&message);
    return severity;
  }
  add(&message, " read as ");
  add_angle(&message, degrees, kind);
  if (beyond_range(degrees, kind)) add_range(&message, kind);
  const char* cure = nullptr;
  if (std::abs(reading.angle.minutes) > kLargestMinutes) {
    add(&message, "; minutes above 59");
    cure = "for decimal degrees use --angles=degrees";
  }
  if (std::abs(reading.angle.seconds) > kLargestSeconds) {
    add(&message, "; seconds above 59");
  }
  if (reading.saturated) {
    add(&message, "; a number above 32767 taken as 32767");
  }
  if (reading.point_after_blank) {
    add(&message, "; the figures after the point are seconds");
    cure = "for degrees and decimal minutes use --angles=degrees";
  }
  if (cure != nullptr) {
    add(&message, ": ");
    add(&message, cure);
  }
  send(&message);
  return severity;
}

// True when the value is accepted; an error leaves it to the caller.
bool take_dotted(const Reader& reader, const ValueLine& line, unsigned long line_number,
                 AngleKind kind, long double* degrees) {
  const DottedReading reading = read_dotted(line.text, kind);
  *degrees = dms_to_degrees(reading.angle);
  bool accepted = true;
  if (line.cut) {
    accepted = report_cut(reader, line, line_number, name_of(kind)) != Severity::error;
  }
  const bool doubtful =
      !reading.has_digit || reading.saturated || reading.point_after_blank ||
      minutes_or_seconds_too_large(reading.angle) || beyond_range(*degrees, kind);
  if (doubtful) {
    accepted = report_dotted(reader, line, line_number, kind, reading, *degrees) !=
                   Severity::error &&
               accepted;
  }
  return accepted;
}

// In degrees every misreading is an error: the notation is new, and nothing
// relies on leniency in it. A longitude beyond 180 degrees is a doubt as in
// the dotted notation.
bool take_degrees(const Reader& reader, const ValueLine& line, unsigned long line_number,
                  AngleKind kind, long double* degrees) {
  const DegreesReading reading = read_degrees(line.text, line.length, kind);
  bool accepted = true;
  if (line.cut) {
    accepted = report_cut(reader, line, line_number, name_of(kind)) != Severity::error;
  }
  *degrees = reading.degrees;
  Severity severity = Severity::error;
  Message message = message_on(reader, line_number, severity);
  add(&message, name_of(kind));
  add(&message, ' ');
  add_value(&message, line);
  switch (reading.form) {
    case DegreesForm::unreadable:
      add(&message, " cannot be read as degrees (");
      for (const char* p = reading.reason; *p != '\0'; ++p) {
        add_escaped(&message, static_cast<unsigned char>(*p));
      }
      add(&message, ")");
      break;
    case DegreesForm::wrong_letter:
      add(&message, kind == AngleKind::latitude
                        ? " has a letter E or W; a latitude takes N or S"
                    : kind == AngleKind::longitude
                        ? " has a letter N or S; a longitude takes E or W"
                        : " has a hemisphere letter; a heading takes none");
      break;
    case DegreesForm::angle:
      if (!beyond_range(*degrees, kind)) return accepted;
      if (kind == AngleKind::longitude) {
        severity = severity_of(reader);
        message = message_on(reader, line_number, severity);
        add(&message, name_of(kind));
        add(&message, ' ');
        add_value(&message, line);
      }
      add(&message, " read as ");
      add_angle(&message, *degrees, kind);
      add_range(&message, kind);
      break;
  }
  send(&message);
  return severity != Severity::error && accepted;
}

bool take_angle(const Reader& reader, const ValueLine& line, unsigned long line_number,
                AngleKind kind, long double* degrees) {
  if (reader.angles == AngleNotation::degrees) {
    return take_degrees(reader, line, line_number, kind, degrees);
  }
  return take_dotted(reader, line, line_number, kind, degrees);
}

bool holds_digit(const char* first) {
  for (const char* p = first; *p != '\0'; ++p) {
    if (*p >= '0' && *p <= '9') return true;
  }
  return false;
}

void add_span(Message* message, const char* first, const char* last) {
  for (const char* p = first; p < last; ++p) {
    add_escaped(message, static_cast<unsigned char>(*p));
  }
}

GCNAV_COLD Severity report_distance(const Reader& reader, const ValueLine& line,
                                    unsigned long line_number,
                                    const DistanceReading& reading) {
  const Severity severity = severity_of(reader);
  Message message = message_on(reader, line_number, severity);
  add(&message, "distance ");
  add_value(&message, line);
  switch (reading.form) {
    case DistanceForm::none:
      add(&message, " holds no number; 1000 nautical miles assumed");
      break;
    case DistanceForm::not_finite:
      add(&message, " is no finite number; 1000 nautical miles assumed");
      break;
    case DistanceForm::number: {
      const char* first = line.text;
      while (first < reading.end &&
             (*first == ' ' || (*first >= '\t' && *first <= '\r'))) {
        ++first;
      }
      add(&message, " read as ");
      add_span(&message, first, reading.end);
      add(&message, " nautical miles; a second number follows: the decimal point is '.'");
      break;
    }
  }
  send(&message);
  return severity;
}

bool take_distance(const Reader& reader, const ValueLine& line, unsigned long line_number,
                   double* nautical_miles) {
  const DistanceReading reading = read_distance(line.text);
  *nautical_miles = reading.nautical_miles;
  bool accepted = true;
  if (line.cut) {
    accepted = report_cut(reader, line, line_number, "distance") != Severity::error;
  }
  const bool sound = reading.form == DistanceForm::number && !holds_digit(reading.end);
  if (sound) return accepted;
  return report_distance(reader, line, line_number, reading) != Severity::error &&
         accepted;
}

// ---- reading values

enum class Got { value, empty, ended };

// Reads one value and judges it with `take`. After an error the value is
// asked for again when the input is a terminal; otherwise the problem is
// marked rejected and reading goes on. `empty_has_meaning`: an empty line is
// handed back as such (the end of the run, or the choice of an arrival).
template <typename Take>
Got get_value(Reader* reader, const char* prompt, bool empty_has_meaning, bool* rejected,
              Take take) {
  ValueLine line;
  for (;;) {
    unsigned long line_number = 0;
    if (!read_value(reader, prompt, &line, &line_number)) return Got::ended;
    if (empty_has_meaning && is_empty(line)) return Got::empty;
    if (take(line, line_number)) return Got::value;
    if (!reader->input_is_terminal) {
      *rejected = true;
      return Got::value;
    }
  }
}

Got get_angle(Reader* reader, const char* prompt, AngleKind kind, bool empty_has_meaning,
              bool* rejected, long double* degrees) {
  return get_value(reader, prompt, empty_has_meaning, rejected,
                   [&](const ValueLine& line, unsigned long line_number) {
                     return take_angle(*reader, line, line_number, kind, degrees);
                   });
}

Got get_distance(Reader* reader, const char* prompt, bool* rejected,
                 double* nautical_miles) {
  return get_value(reader, prompt, false, rejected,
                   [&](const ValueLine& line, unsigned long line_number) {
                     return take_distance(*reader, line, line_number, nautical_miles);
                   });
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

void add_pause_character(Message* message, int c) {
  const auto byte = static_cast<unsigned char>(c);
  if (byte >= 0x80) {
    static constexpr char kHex[] = "0123456789abcdef";
    add(message, "\\x");
    add(message, kHex[byte >> 4]);
    add(message, kHex[byte & 0xF]);
  } else {
    add_escaped(message, byte);
  }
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
  bool cut = false;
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
    if (length < kValueLineLength) {
      line->text[length++] = static_cast<char>(c);
    } else {
      cut = true;
    }
  }
  line->text[length] = '\0';
  line->length = length;
  line->cut = cut;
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

namespace {

GCNAV_COLD Severity report_pause(const Reader& reader, unsigned long line_number, int c) {
  const Severity severity = severity_of(reader);
  Message message = message_on(reader, line_number, severity);
  add(&message, "the pause before the waypoint table took '");
  add_pause_character(&message, c);
  add(&message,
      "', not a line end: the spare line after the problem is missing, and the next "
      "problem lost its first character");
  if (severity == Severity::error) add(&message, "; the run stops");
  send(&message);
  return severity;
}

}  // namespace

bool take_pause(Reader* reader) {
  const unsigned long line_number = reader->line_number;
  const int c = read_pause(reader->in);
  if (c == '\n') {
    ++reader->line_number;
    return true;
  }
  if (c == EOF) {
    if (std::ferror(reader->in)) reader->read_error = errno != 0 ? errno : EIO;
    return true;
  }
  if (reader->input_is_terminal) return true;
  return report_pause(*reader, line_number, c) != Severity::error;
}

OutputMode output_mode_of(std::FILE* out) {
  return isatty(fileno(out)) ? OutputMode::prompting : OutputMode::echo;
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

int read_problem(NavProblem* problem, std::FILE* in, std::FILE* out) {
  return static_cast<int>(read_problem_in_mode(problem, in, out, output_mode_of(out)));
}

ReadStatus read_problem_in_mode(NavProblem* problem, std::FILE* in, std::FILE* out,
                                OutputMode mode) {
  Reader reader;
  reader.in = in;
  reader.out = out;
  reader.mode = mode;
  return read_problem_with(&reader, problem);
}

ReadStatus read_problem_with(Reader* reader, NavProblem* problem) {
  *problem = NavProblem{};
  const Prompts& prompts = prompts_of(*reader);
  bool rejected = false;
  auto ended = [reader](ReadStatus status) {
    return reader->read_error != 0 ? ReadStatus::input_unreadable : status;
  };

  long double degrees = 0;
  Got got = get_angle(reader, prompts.departure_latitude, AngleKind::latitude, true,
                      &rejected, &degrees);
  if (got != Got::value) return ended(ReadStatus::run_ends);
  problem->departure_colatitude = colatitude_of(degrees);

  if (get_angle(reader, prompts.departure_longitude, AngleKind::longitude, false,
                &rejected, &degrees) != Got::value) {
    return ended(ReadStatus::input_cut_short);
  }
  problem->departure_longitude = radians_of(degrees);

  problem->heading_given = 0;
  got = get_angle(reader, prompts.heading, AngleKind::heading, true, &rejected, &degrees);
  if (got == Got::ended) return ended(ReadStatus::input_cut_short);
  if (got == Got::value) {
    problem->heading_given = 1;
    problem->departure_heading = radians_of(degrees);
    double nautical_miles = 0;
    if (get_distance(reader, prompts.distance, &rejected, &nautical_miles) !=
        Got::value) {
      return ended(ReadStatus::input_cut_short);
    }
    problem->distance_arc = distance_arc_of(nautical_miles);
  } else {
    if (get_angle(reader, prompts.arrival_latitude, AngleKind::latitude, false, &rejected,
                  &degrees) != Got::value) {
      return ended(ReadStatus::input_cut_short);
    }
    problem->arrival_colatitude = colatitude_of(degrees);
    if (get_angle(reader, prompts.arrival_longitude, AngleKind::longitude, false,
                  &rejected, &degrees) != Got::value) {
      return ended(ReadStatus::input_cut_short);
    }
    problem->arrival_longitude = radians_of(degrees);
  }

  if (rejected) return ReadStatus::problem_rejected;
  if (reader->mode == OutputMode::echo) echo_problem(*problem, reader->out);
  return ReadStatus::problem_read;
}

}  // namespace gcnav
