#include "input.h"

#include <stdio.h>  // getc_unlocked, flockfile (POSIX)
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>

#include "messages.h"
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

Severity severity_of(const Reader& reader) {
  return reader.strict ? Severity::error : Severity::warning;
}

MessagePlace place_of(const Reader& reader, unsigned long line_number,
                      Severity severity) {
  return MessagePlace{reader.messages, reader.input_name, line_number, severity};
}

// ---- reading lines

// The stream held for the reading of one line, whose bytes are then taken
// with getc_unlocked: straight from the stream's buffer, which the C library
// refills a block at a time, rather than through a call and a lock per byte.
class HeldStream {
 public:
  explicit HeldStream(std::FILE* stream) : stream_(stream) { flockfile(stream_); }
  ~HeldStream() { funlockfile(stream_); }
  HeldStream(const HeldStream&) = delete;
  HeldStream& operator=(const HeldStream&) = delete;

 private:
  std::FILE* stream_;
};

// Editors on some systems begin a UTF-8 file with the byte-order mark U+FEFF;
// it is no part of the first value (before "-33.54" it would hide the sign).
constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";
constexpr std::size_t kByteOrderMarkLength = sizeof kByteOrderMark - 1;

void skip_byte_order_mark(ValueLine* line) {
  if (line->length < kByteOrderMarkLength ||
      std::memcmp(line->text, kByteOrderMark, kByteOrderMarkLength) != 0) {
    return;
  }
  line->length -= kByteOrderMarkLength;
  std::memmove(line->text, line->text + kByteOrderMarkLength, line->length + 1);
}

// Reads a value line, counting it; on a failed read, notes its errno.
// A line read counts as one whether or not it ends in a line end: after the
// last, unfinished line the next value would be due on the line after it.
bool read_line(Reader* reader, ValueLine* line) {
  if (!read_value_line(reader->in, line)) {
    if (std::ferror(reader->in)) reader->read_error = errno != 0 ? errno : EIO;
    return false;
  }
  ++reader->line_number;
  if (reader->at_start) {
    reader->at_start = false;
    skip_byte_order_mark(line);
  }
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

// A line longer than kValueLineLength: only its start was read.
bool take_cut(const Reader& reader, const ValueLine& line, unsigned long line_number,
              const char* what) {
  if (!line.cut) return true;
  const Severity severity = severity_of(reader);
  say_line_cut(place_of(reader, line_number, severity), what, line);
  return severity != Severity::error;
}

bool minutes_or_seconds_too_large(DmsAngle angle) {
  return std::abs(angle.minutes) >= kMinutesPerDegree ||
         std::abs(angle.seconds) >= kSecondsPerMinute;
}

bool doubtful(const DottedReading& reading, long double degrees, AngleKind kind) {
  return !reading.has_digit || reading.saturated || reading.decimal_minutes ||
         reading.foreign_letter != 0 || minutes_or_seconds_too_large(reading.angle) ||
         beyond_range(degrees, kind);
}

// True when the value is accepted; an error leaves it to the caller. A line
// outside the grammar (notation.h) is read all the same, and said.
bool take_dotted(const Reader& reader, const ValueLine& line, unsigned long line_number,
                 AngleKind kind, long double* degrees) {
  DottedReading reading;
  DottedGrammar grammar{};
  if (!read_plain_dotted(line.text, line.length, &reading)) {
    reading = read_dotted(line.text, kind);
    if (reading.has_digit) grammar = dotted_grammar(line.text, line.length, kind);
  }
  *degrees = dms_to_degrees(reading.angle);
  bool accepted = take_cut(reader, line, line_number, name_of(kind));
  if (doubtful(reading, *degrees, kind) || grammar.departure != DottedDeparture::none) {
    const Severity severity = severity_of(reader);
    say_dotted_angle(place_of(reader, line_number, severity), kind, line, reading,
                     grammar, *degrees);
    accepted = accepted && severity != Severity::error;
  }
  return accepted;
}

// In degrees every misreading is an error: the notation is new, and nothing
// relies on leniency in it. So is an angle beyond the range of its kind: the
// value was typed in degrees, and no reading of it lies within the range.
bool take_degrees(const Reader& reader, const ValueLine& line, unsigned long line_number,
                  AngleKind kind, long double* degrees) {
  const DegreesReading reading = read_degrees(line.text, line.length, kind);
  const bool accepted = take_cut(reader, line, line_number, name_of(kind));
  *degrees = reading.degrees;
  if (reading.form == DegreesForm::angle && !beyond_range(*degrees, kind))
    return accepted;
  say_degrees_angle(place_of(reader, line_number, Severity::error), kind, line, reading);
  return false;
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

bool take_distance(const Reader& reader, const ValueLine& line, unsigned long line_number,
                   double* nautical_miles) {
  const DistanceReading reading = read_distance(line.text);
  *nautical_miles = reading.nautical_miles;
  const bool accepted = take_cut(reader, line, line_number, "distance");
  const DistanceDeparture departure = distance_departure(line.text, line.length, reading);
  const bool sound = reading.form == DistanceForm::number && !holds_digit(reading.end) &&
                     std::fabs(reading.nautical_miles) <= kNauticalMilesRoundTheEarth;
  if (sound && departure == DistanceDeparture::none) return accepted;
  // A sound number on a line outside the grammar is an error in the degrees
  // notation, as every misreading there is; the older distance messages keep
  // their severity in both notations.
  const bool outside_in_degrees = reader.angles == AngleNotation::degrees && sound;
  const Severity severity = outside_in_degrees ? Severity::error : severity_of(reader);
  say_distance(place_of(reader, line_number, severity), line, reading, departure);
  return accepted && severity != Severity::error;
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

}  // namespace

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

// Keeps the first kValueLineLength characters and skips the rest of the line,
// so no line, however long, spills into the next value. CR LF ends a line as
// LF does; a lone CR is an ordinary character.
bool read_value_line(std::FILE* in, ValueLine* line) {
  const HeldStream held(in);
  int c = getc_unlocked(in);
  if (c == EOF) return false;
  // Counted in a local: stores through the text pointer could alias a member.
  std::size_t length = 0;
  bool cut = false;
  for (; c != EOF; c = getc_unlocked(in)) {
    if (c == '\r') {
      const int next = getc_unlocked(in);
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
  const HeldStream held(in);
  const int c = getc_unlocked(in);
  if (c == '\r') {
    const int next = getc_unlocked(in);
    if (next == '\n') return next;
    if (next != EOF) std::ungetc(next, in);
  }
  return c;
}

// At a terminal the pause is the line the user typed, however long: text
// typed there is never the next problem's first value. Elsewhere it is one
// character, which must be a line end.
bool take_pause(Reader* reader) {
  const unsigned long line_number = reader->line_number;
  if (reader->input_is_terminal) {
    ValueLine line;
    if (read_line(reader, &line) && !is_empty(line)) {
      say_text_at_pause(place_of(*reader, line_number, Severity::warning), line);
    }
    return true;
  }
  const int c = read_pause(reader->in);
  if (c == '\n') {
    ++reader->line_number;
    return true;
  }
  if (c == EOF) {
    if (std::ferror(reader->in)) reader->read_error = errno != 0 ? errno : EIO;
    return true;
  }
  const Severity severity = severity_of(*reader);
  say_missing_spare_line(place_of(*reader, line_number, severity), c);
  return severity != Severity::error;
}

OutputMode output_mode_of(std::FILE* out) {
  return isatty(fileno(out)) ? OutputMode::prompting : OutputMode::echo;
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
  // The input ended with a problem begun: said here, where the line and the
  // value due are known.
  auto cut_short = [reader](const char* value_due) {
    if (reader->read_error != 0) return ReadStatus::input_unreadable;
    say_input_cut_short(place_of(*reader, reader->line_number, Severity::error),
                        value_due);
    return ReadStatus::input_cut_short;
  };

  long double degrees = 0;
  Got got = get_angle(reader, prompts.departure_latitude, AngleKind::latitude, true,
                      &rejected, &degrees);
  if (got != Got::value) return ended(ReadStatus::run_ends);
  problem->departure_colatitude = colatitude_of(degrees);

  if (get_angle(reader, prompts.departure_longitude, AngleKind::longitude, false,
                &rejected, &degrees) != Got::value) {
    return cut_short("departure longitude");
  }
  problem->departure_longitude = radians_of(degrees);

  problem->heading_given = 0;
  got = get_angle(reader, prompts.heading, AngleKind::heading, true, &rejected, &degrees);
  if (got == Got::ended) return cut_short("heading (or an empty line)");
  if (got == Got::value) {
    problem->heading_given = 1;
    problem->departure_heading = radians_of(degrees);
    double nautical_miles = 0;
    if (get_distance(reader, prompts.distance, &rejected, &nautical_miles) !=
        Got::value) {
      return cut_short("distance");
    }
    problem->distance_arc = distance_arc_of(nautical_miles);
  } else {
    if (get_angle(reader, prompts.arrival_latitude, AngleKind::latitude, false, &rejected,
                  &degrees) != Got::value) {
      return cut_short("arrival latitude");
    }
    problem->arrival_colatitude = colatitude_of(degrees);
    if (get_angle(reader, prompts.arrival_longitude, AngleKind::longitude, false,
                  &rejected, &degrees) != Got::value) {
      return cut_short("arrival longitude");
    }
    problem->arrival_longitude = radians_of(degrees);
  }

  if (rejected) return ReadStatus::problem_rejected;
  if (reader->mode == OutputMode::echo && !reader->echo_deferred) {
    echo_problem(*problem, reader->out);
  }
  return ReadStatus::problem_read;
}

}  // namespace gcnav
