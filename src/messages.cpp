/*
 * Builds one-line diagnostics about the input and writes them to the stream named by the place
 * they concern. A say_ function starts a Message with the place and severity, appends clauses in
 * reading order and ends with send, which adds the newline and writes the buffer. The severity
 * picks the wording: an error says what is refused, a warning also says what the run goes on with.
 * Readings arrive already parsed, so the functions choose words and change no value. Nothing is
 * kept between calls.
 */
#include "messages.h"

#include <cmath>
#include <cstdlib>
#include <string_view>

namespace gcnav {
namespace {

// One line of a message, built on the stack and written in one piece. A line
// too long for it (a very long file name) is written in parts: still one line.
constexpr std::size_t kMessageCapacity = 512;
// The bytes are not NUL-terminated; length alone says how many are pending. The stream and the
// bytes start uninitialised, so message_at is the place to make one. There is no destructor that
// writes: text still pending when a Message goes out of scope is lost.
struct Message {
  std::FILE* to;
  char bytes[kMessageCapacity];
  std::size_t length = 0;
};

// Resets the length so that the same buffer takes the rest of a long line. The result of fwrite is
// not looked at: a message that cannot be written does not change the run.
void flush_message(Message* message) {
  std::fwrite(message->bytes, 1, message->length, message->to);
  message->length = 0;
}

// The test comes before the store, so the index stays below the capacity. A full buffer is written
// when one more character arrives: a line of 513 bytes goes out as 512 and then 1.
void add(Message* message, char c) {
  if (message->length == kMessageCapacity) flush_message(message);
  message->bytes[message->length++] = c;
}

// Copies the text as it is, control characters included. Text that comes from the user has to pass
// through add_escaped, or be escaped already, to keep the message on one line.
void add(Message* message, std::string_view text) {
  for (const char c : text) add(message, c);
}

// The digits are put in from the back of the array and the start is returned, so the length comes
// from the two pointers. For 285 the last three places are used, and no terminator is needed.
void add_number(Message* message, unsigned long value) {
  char digits[kLongestDecimal];
  char* const end = digits + sizeof digits;
  const char* const first = put_digits_before(end, value);
  add(message, std::string_view(first, static_cast<std::size_t>(end - first)));
}

// Two digits, with a leading zero: the minutes and seconds of dd.mm.ss.
void add_two_digits(Message* message, int value) {
  // The remainder keeps the value within two digits, as 7 gives 07. The cast to unsigned expects a
  // value that is not negative, so callers pass magnitudes.
  char pair[2];
  put_digit_pair(pair, static_cast<unsigned>(value) % 100);
  add(message, std::string_view(pair, 2));
}

// Kept out of line so that its buffer and the call do not weigh on the loops over plain bytes. One
// byte can become several characters, and show_escaped_byte returns how many it put in the buffer.
[[gnu::noinline]] void add_escape(Message* message, unsigned char byte) {
  char shown[kLongestShownByte];
  add(message, std::string_view(shown, show_escaped_byte(byte, shown)));
}

// A byte of the user's text, shown so that the message stays one line (the
// escapes apart, so that a plain byte costs a test and its copy).
void add_escaped(Message* message, unsigned char byte) {
  // The byte is taken as unsigned so that values from 128 up do not turn negative where char is
  // signed.
  if (shows_as_itself(byte)) {
    add(message, static_cast<char>(byte));
  } else {
    add_escape(message, byte);
  }
}

// A value as typed: its text up to the line end, in quotes, with control
// characters (a NUL among them) escaped so that the message stays one line.
void add_value(Message* message, const ValueLine& line) {
  // The loop goes by the length and not by a terminator, which is what lets a NUL inside the line
  // be shown and the text after it still be quoted.
  add(message, '\'');
  for (std::size_t i = 0; i < line.length; ++i) {
    const char c = line.text[i];
    if (c == '\n') break;
    add_escaped(message, static_cast<unsigned char>(c));
  }
  add(message, '\'');
}

// "gcnav: NAME:LINE: warning: "
Message message_at(const MessagePlace& place) {
  Message message;
  // Set before the first add, because a long input name can fill the buffer and be flushed to this
  // stream while the opening is still being built.
  message.to = place.to;
  add(&message, "gcnav: ");
  add(&message, place.input_name);
  add(&message, ':');
  add_number(&message, place.line_number);
  add(&message, place.severity == Severity::error ? ": error: " : ": warning: ");
  return message;
}

// Has to be the last step on each path of a say_ function, early returns included. Until then the
// line may sit unwritten in the buffer.
void send(Message* message) {
  add(message, '\n');
  flush_message(message);
}

bool is_error(const MessagePlace& place) { return place.severity == Severity::error; }

// What a value came to: "read as" when the run goes on with it, "is" when it
// is refused and so never read as anything.
void add_outcome(Message* message, const MessagePlace& place) {
  add(message, is_error(place) ? " is " : " read as ");
}

// An angle in whole seconds as people write it, 158°48'0" N: magnitudes and
// a hemisphere letter for a position, a signed angle for a heading.
void add_angle(Message* message, long double degrees, AngleKind kind) {
  // The split into whole degrees, minutes and seconds is made once, and the sign is then shown
  // apart from the magnitudes.
  const DmsAngle angle = degrees_to_dms(static_cast<double>(degrees));
  // The sign is looked for in all three parts because a whole number 0 carries none: half a degree
  // south has 0 degrees, and its sign can show only in the minutes. Testing the degrees alone
  // would call it north. An angle whose parts are all 0 counts as north or east.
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

// A heading as it is typed in the dotted notation: 285.00.00.
void add_dotted_heading(Message* message, long double degrees) {
  // Signs are dropped, so this suits a heading already brought to 0 or above. Minutes and seconds
  // are padded and degrees are not: 5 degrees gives 5.00.00.
  const DmsAngle angle = degrees_to_dms(static_cast<double>(degrees));
  add_number(message, static_cast<unsigned long>(std::abs(angle.degrees)));
  add(message, '.');
  add_two_digits(message, std::abs(angle.minutes));
  add(message, '.');
  add_two_digits(message, std::abs(angle.seconds));
}

// What a line of each kind may hold, said of a value beyond it.
const char* range_of(AngleKind kind) {
  // The heading leaves the switch and is answered below it, so the function returns on every path.
  // Without a default, a compiler that checks switches can point out a kind added later.
  switch (kind) {
    case AngleKind::latitude:
      return "beyond 90\u00b0";
    case AngleKind::longitude:
      return "beyond 180\u00b0";
    case AngleKind::heading:
      break;
  }
  return "outside 0\u00b0 to 360\u00b0";
}

void add_range(Message* message, AngleKind kind) {
  add(message, ", ");
  add(message, range_of(kind));
}

// How a value of each kind is written in the degrees notation.
const char* degrees_example_of(AngleKind kind) {
  switch (kind) {
    case AngleKind::latitude:
      return "40.7128 or 40 42.5 N";
    case AngleKind::longitude:
      return "-74.006 or 74 0 21.6 W";
    case AngleKind::heading:
      break;
  }
  return "45.5 or 45 30";
}

// Any letter but N and S is called a longitude, so the caller passes a hemisphere letter in upper
// case.
const char* kind_of_letter(char letter) {
  return letter == 'N' || letter == 'S' ? "a latitude" : "a longitude";
}

// An empty line counts as blank, since the loop then finds nothing against it. Only the space and
// the tab are blanks here, and what follows a NUL is not looked at.
bool only_blanks(const ValueLine& line) {
  for (std::size_t i = 0; i < line.length; ++i) {
    const char c = line.text[i];
    if (c == '\0' || c == '\n') break;
    if (c != ' ' && c != '\t') return false;
  }
  return true;
}

// The one cure a dotted angle's message ends with: the likeliest meaning of
// what was typed first. False when none of these doubts holds, and the cure
// is the grammar's.
bool add_dotted_cure(Message* message, AngleKind kind, const DottedReading& reading,
                     long double degrees) {
  // The first doubt that holds wins, so the order matters. The quadrant letters come first because
  // they change the meaning of the whole line; the magnitude is passed, as the two letters already
  // give the direction.
  if (reading.quadrant_from != 0) {
    add(message, ": write it clockwise from north, as ");
    add_dotted_heading(
        message, heading_of_quadrant_bearing(reading.quadrant_from, std::fabs(degrees),
                                             reading.quadrant_toward));
  } else if (reading.decimal_minutes) {
    add(message, ": for degrees and decimal minutes use --angles=degrees");
  } else if (std::abs(reading.angle.minutes) >= kMinutesPerDegree) {
    // Minutes are tested before seconds: for 10.75.80 both are too large, but 75 in the second
    // place suggests a decimal fraction of a degree, and that one cure is given.
    add(message, ": for decimal degrees use --angles=degrees");
  } else if (std::abs(reading.angle.seconds) >= kSecondsPerMinute) {
    add(message, ": seconds run from 0 to 59 (for decimal minutes use --angles=degrees)");
  } else if (reading.foreign_letter != 0 && kind != AngleKind::heading) {
    // A letter of the other kind in a position suggests that the two lines were swapped. A heading
    // takes no hemisphere letter at all, so it has its own branch, shared with a heading out of
    // range.
    add(message, ": latitude comes first, then longitude");
  } else if (kind == AngleKind::heading &&
             (reading.foreign_letter != 0 || beyond_range(degrees, kind))) {
    add(message, ": a heading runs clockwise from north, 0 to 360");
  } else {
    return false;
  }
  return true;
}

// The part of a line a departure points at, quoted as typed.
void add_quoted_part(Message* message, const ValueLine& line,
                     const DottedGrammar& grammar) {
  add(message, '\'');
  // Two bounds hold the loop: the part the grammar marked and the end of the line. With at 3 and a
  // length of 2, the characters at 3 and 4 are quoted if the line reaches that far.
  for (std::size_t i = grammar.at; i < grammar.at + grammar.at_length && i < line.length;
       ++i) {
    add_escaped(message, static_cast<unsigned char>(line.text[i]));
  }
  add(message, '\'');
}

// "south" or "west": what the negative letter of a kind makes an angle.
const char* negative_side(AngleKind kind) {
  return kind == AngleKind::longitude ? "west" : "south";
}

// How a line outside the dotted grammar departs from it, and, in a warning,
// what became of the part that departs.
void add_departure(Message* message, const MessagePlace& place, AngleKind kind,
                   const ValueLine& line, const DottedGrammar& grammar) {
  // An error names the departure and stops there. What became of the odd part is said only in a
  // warning, where an angle was taken from the line.
  const bool warning = !is_error(place);
  // Cases that return have said everything. Those that break go on to the clause after the switch,
  // about a word whose letter decided the sign.
  switch (grammar.departure) {
    case DottedDeparture::none:
      return;
    case DottedDeparture::nul_byte:
      add(message, warning ? "; a NUL byte ends the value there" : "; a NUL byte");
      return;
    case DottedDeparture::stray_sign:
      add(message, "; the sign ");
      add_quoted_part(message, line, grammar);
      // Two faults share this case, and the byte at the marked place tells them apart: an ASCII
      // hyphen is in the wrong position, while anything else is a sign of another character set.
      // The marked place must lie within the line.
      add(message, line.text[grammar.at] == '-' ? " does not stand first on the line"
                                                : " is not the ASCII '-'");
      if (warning) add(message, " and is ignored");
      return;
    case DottedDeparture::sign_against_letter:
      add(message, "; the sign and the letter ");
      add(message, grammar.letter);
      add(message, " disagree");
      if (warning) {
        add(message, ", and the angle is taken as ");
        add(message, negative_side(kind));
      }
      return;
    case DottedDeparture::decimal_comma:
      add(message, warning ? "; the comma separates parts, so the figures after it are "
                             "the next part"
                           : "; a comma");
      return;
    case DottedDeparture::text_after_letter:
      add(message, "; text follows the letter ");
      add(message, grammar.letter);
      if (!warning) return;
      // Figures after the letter were used, so they must not be called ignored. Nor may the text
      // be when a letter inside a word turned the angle: the clause after the switch then says
      // what it did.
      if (grammar.figures_after_letter) {
        add(message, ", and its figures are read as part of the angle");
      } else if (!grammar.word_made_negative) {
        add(message, " and is ignored");
      }
      break;
    case DottedDeparture::heading_unit:
      add(message, grammar.letter == 'M' ? "; the letter M marks a magnetic heading"
                                         : "; the letter C marks a compass heading");
      if (warning) add(message, ", taken as true");
      return;
    case DottedDeparture::stray_letters:
      add(message, "; letters besides one hemisphere letter");
      if (warning && !grammar.word_made_negative) add(message, " are ignored");
      break;
    case DottedDeparture::fourth_group:
      add(message, warning ? "; figures after the seconds are ignored"
                           : "; figures after the seconds");
      return;
    case DottedDeparture::stray_character:
      add(message, "; the character ");
      add_quoted_part(message, line, grammar);
      add(message, warning ? " is no part of the notation and is ignored"
                           : " is no part of the notation");
      return;
  }
  // For a latitude with stray letters the warning reads "; letters besides one hemisphere letter,
  // and the S within a word makes the angle south". An error leaves this out, having no resulting
  // angle to describe.
  if (warning && grammar.word_made_negative) {
    add(message, ", and the ");
    add(message, kind == AngleKind::longitude ? "W" : "S");
    add(message, " within a word makes the angle ");
    add(message, negative_side(kind));
  }
}

// The cure for a line outside the dotted grammar.
void add_departure_cure(Message* message, AngleKind kind, const DottedGrammar& grammar) {
  // Departures with a cure of their own return from this switch. The rest fall through to the
  // general rule for writing the kind, which for a heading offers neither a sign nor a letter.
  switch (grammar.departure) {
    case DottedDeparture::none:
      return;
    case DottedDeparture::nul_byte:
      add(message, ": remove the NUL byte");
      return;
    case DottedDeparture::decimal_comma:
      add(message,
          ": for degrees and decimal minutes use --angles=degrees, with a "
          "decimal point");
      return;
    case DottedDeparture::heading_unit:
      add(message, grammar.letter == 'M'
                       ? ": gcnav works in true headings; apply the variation"
                       : ": gcnav works in true headings; apply the deviation and the "
                         "variation");
      return;
    default:
      break;
  }
  switch (kind) {
    case AngleKind::latitude:
      add(message,
          ": write dd.mm.ss, south with '-' first or one letter N or S, and "
          "nothing else");
      return;
    case AngleKind::longitude:
      add(message,
          ": write dd.mm.ss, west with '-' first or one letter E or W, and "
          "nothing else");
      return;
    case AngleKind::heading:
      break;
  }
  add(message, ": write dd.mm.ss, clockwise from north, and nothing else");
}

}  // namespace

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

// The line passed is the part that was kept, which a warning quotes as what is read. An error
// gives the limit instead, since none of the line is used. The word in what opens the sentence, so
// it has to fit before "line longer than".
void say_line_cut(const MessagePlace& place, const char* what, const ValueLine& line) {
  Message message = message_at(place);
  add(&message, what);
  add(&message, " line longer than ");
  add_number(&message, kValueLineLength);
  add(&message, " characters");
  if (is_error(place)) {
    add(&message, ": a value takes at most ");
    add_number(&message, kValueLineLength);
  } else {
    add(&message, "; only ");
    add_value(&message, line);
    add(&message, " is read");
  }
  send(&message);
}

// The clauses follow a fixed order: the value as typed, what it came to, the doubts about it, its
// departure from the grammar, and at most one cure. Several doubts can be listed together, because
// each is tested on its own.
void say_dotted_angle(const MessagePlace& place, AngleKind kind, const ValueLine& line,
                      const DottedReading& reading, const DottedGrammar& grammar,
                      long double degrees) {
  Message message = message_at(place);
  add(&message, name_of(kind));
  add(&message, ' ');
  add_value(&message, line);
  // Without a digit there is no angle to describe, so the message is sent here and the clauses
  // below are skipped.
  if (!reading.has_digit) {
    add(&message, is_error(place) ? " holds no digit" : " holds no digit; read as 0");
    add(&message, ": write the angle as dd.mm.ss");
    // An empty heading line has a meaning of its own, so the hint is given when the line holds
    // blanks alone. A line with other text was an attempt at a heading and gets just the notation.
    if (kind == AngleKind::heading && only_blanks(line)) {
      add(&message, ", or leave the line empty to give the arrival");
    }
    send(&message);
    return;
  }
  add_outcome(&message, place);
  add_angle(&message, degrees, kind);
  if (beyond_range(degrees, kind)) add_range(&message, kind);
  // The magnitude is tested because the parts of a negative angle may carry the sign. The limit
  // itself is already too large: 59 passes and 60 is reported.
  if (std::abs(reading.angle.minutes) >= kMinutesPerDegree) {
    add(&message, "; minutes above 59");
  }
  if (std::abs(reading.angle.seconds) >= kSecondsPerMinute) {
    add(&message, "; seconds above 59");
  }
  if (reading.saturated) {
    add(&message, is_error(place) ? "; a number above 32767"
                                  : "; a number above 32767 taken as 32767");
  }
  if (reading.decimal_minutes) {
    add(&message, "; the figures after the point are seconds");
  }
  // A letter of 0 means there was none. The quadrant letters are tested first so that a line
  // explained as a quadrant bearing is not also said to hold a foreign letter.
  if (reading.quadrant_from != 0) {
    add(&message, "; the letters ");
    add(&message, reading.quadrant_from);
    add(&message, " and ");
    add(&message, reading.quadrant_toward);
    add(&message, " make it a quadrant bearing");
  } else if (reading.foreign_letter != 0) {
    add(&message, "; the letter ");
    add(&message, reading.foreign_letter);
    if (kind == AngleKind::heading) {
      add(&message, " is a hemisphere letter, which a heading does not take");
    } else {
      add(&message, " belongs to ");
      add(&message, kind_of_letter(reading.foreign_letter));
      if (!is_error(place)) add(&message, " and is ignored");
    }
  }
  add_departure(&message, place, kind, line, grammar);
  // The cure for the likeliest meaning goes before the one for the grammar, and they are never
  // both given. With no doubt and no departure the message ends without a cure.
  if (!add_dotted_cure(&message, kind, reading, degrees)) {
    add_departure_cure(&message, kind, grammar);
  }
  send(&message);
}

// The wording is that of a refusal whatever the severity, which shows only in the opening. The
// form alone picks the sentence, so each gives one fault and its cure.
void say_degrees_angle(const MessagePlace& place, AngleKind kind, const ValueLine& line,
                       const DegreesReading& reading) {
  Message message = message_at(place);
  add(&message, name_of(kind));
  add(&message, ' ');
  add_value(&message, line);
  switch (reading.form) {
    case DegreesForm::no_digit:
      add(&message, " holds no digit: write it in degrees, as ");
      add(&message, degrees_example_of(kind));
      break;
    case DegreesForm::unreadable:
      add(&message, " is not an angle in degrees: write it as ");
      add(&message, degrees_example_of(kind));
      break;
    case DegreesForm::decimal_comma:
      add(&message, " is not an angle in degrees: the decimal point is '.'");
      break;
    case DegreesForm::sum_of_terms:
      add(&message,
          " is a sum or difference of angles: write degrees and minutes apart, as ");
      // The heading example has no hemisphere letter, as a heading takes none. A position may join
      // its parts with a hyphen when the letter is there to give the side.
      add(&message, kind == AngleKind::heading ? "45 30"
                                               : "50 09.5 N, or with a hyphen and a "
                                                 "hemisphere letter, as 50-09.5N");
      break;
    case DegreesForm::wrong_letter:
      add(&message, kind == AngleKind::latitude
                        ? " has a letter E or W; a latitude takes N or S"
                    : kind == AngleKind::longitude
                        ? " has a letter N or S; a longitude takes E or W"
                        : " has a hemisphere letter; a heading takes none");
      break;
    case DegreesForm::nul_byte:
      add(&message, " holds a NUL byte: remove it");
      break;
    case DegreesForm::sign_and_letter:
      add(&message, " has both a sign and a hemisphere letter: write one of them, as ");
      // The two ways of writing are the same angle: 0.2 of a degree is 12 minutes, so -151.2 is
      // 151 12 W, and 0.9 is 54 minutes, so -33.9 is 33 54 S.
      add(&message,
          kind == AngleKind::longitude ? "-151.2 or 151 12 W" : "-33.9 or 33 54 S");
      break;
    case DegreesForm::heading_unit:
      add(&message,
          " is not a true heading: gcnav works in true headings; apply the variation "
          "(and the deviation to a compass heading)");
      break;
    // The angle itself was readable, so what is left to complain of is its range. This case must
    // be reached only for a value beyond it: a longitude of 190 is said to be beyond 180°.
    case DegreesForm::angle:
      add(&message, " is ");
      add(&message, range_of(kind));
      add(&message, kind == AngleKind::latitude ? ": a latitude is at most 90 N or S"
                    : kind == AngleKind::longitude
                        ? ": a longitude is at most 180 E or W (GPS-style 06146.0W "
                          "is written 61 46.0 W)"
                        : ": a heading runs clockwise from north, 0 to 360");
      break;
  }
  send(&message);
}

// The number of a distance line as typed, without the blanks before it.
void add_number_as_typed(Message* message, const ValueLine& line,
                         const DistanceReading& reading) {
  // Skips the space and the control characters from tab to carriage return, the white space of the
  // C locale. The end of the number must point into the text of this same line, as it bounds both
  // loops.
  const char* first = line.text;
  while (first < reading.end && (*first == ' ' || (*first >= '\t' && *first <= '\r'))) {
    ++first;
  }
  for (const char* p = first; p < reading.end; ++p) {
    add_escaped(message, static_cast<unsigned char>(*p));
  }
}

// A distance whose number is sound but whose line holds more: a NUL byte, or
// text after the number (a unit).
void add_distance_departure(Message* message, const MessagePlace& place,
                            const ValueLine& line, const DistanceReading& reading,
                            DistanceDeparture departure) {
  // A warning first says which number was kept, so the clause that follows starts with a
  // semicolon. In an error the clause follows the quoted value directly.
  if (!is_error(place)) {
    add(message, " read as ");
    add_number_as_typed(message, line, reading);
    add(message, " nautical miles");
  }
  if (departure == DistanceDeparture::nul_byte) {
    add(message, is_error(place) ? " holds a NUL byte" : "; a NUL byte ends the number");
    add(message, ": remove it");
    return;
  }
  add(message, is_error(place) ? " holds text after the number"
                               : "; the text after the number is ignored");
  add(message, ": gcnav works in nautical miles; write the distance in them, as 12.5");
}

// A readable number is sorted in this order: figures after it, then a length beyond once round the
// earth, then the departure given by the caller. So "12,5" is a second number, "30000" is too
// long, and "12.5 km" holds text after the number. The departure is used in the last case alone.
void say_distance(const MessagePlace& place, const ValueLine& line,
                  const DistanceReading& reading, DistanceDeparture departure) {
  Message message = message_at(place);
  add(&message, "distance ");
  add_value(&message, line);
  // The form is tested first because the end is used only when a number was read. The scan runs to
  // the terminator, which the text must have; figures behind a NUL byte are not seen, and the line
  // is then left to the later tests.
  const bool figures_after = reading.form == DistanceForm::number && [&reading] {
    for (const char* p = reading.end; *p != '\0'; ++p) {
      if (*p >= '0' && *p <= '9') return true;
    }
    return false;
  }();
  // The magnitude is compared, so a negative distance is held to the same limit. Exactly once
  // round is not reported.
  const bool round_the_earth =
      reading.form == DistanceForm::number && !figures_after &&
      std::fabs(reading.nautical_miles) > kNauticalMilesRoundTheEarth;
  if (reading.form == DistanceForm::number && !figures_after && !round_the_earth) {
    add_distance_departure(&message, place, line, reading, departure);
    send(&message);
    return;
  }
  // Only a warning names the distance used in place of the unreadable one, as a refused line gets
  // none.
  const char* const assumed = is_error(place) ? "" : "; 1000 nautical miles assumed";
  switch (reading.form) {
    case DistanceForm::none:
      add(&message, " holds no number");
      add(&message, assumed);
      add(&message, ": write it in nautical miles, as 12.5");
      break;
    case DistanceForm::not_finite:
      add(&message, " is no finite number");
      add(&message, assumed);
      add(&message, ": write it in nautical miles, as 12.5");
      break;
    case DistanceForm::number: {
      // A sound number within the limit has returned above, so either figures follow the number or
      // it is too long. The figures are asked about first: the number before a decimal comma is
      // just part of what was meant, and its size says little.
      bool second_number = false;
      for (const char* p = reading.end; *p != '\0'; ++p) {
        if (*p >= '0' && *p <= '9') second_number = true;
      }
      if (second_number) {
        const char* first = line.text;
        while (first < reading.end &&
               (*first == ' ' || (*first >= '\t' && *first <= '\r'))) {
          ++first;
        }
        add(&message, is_error(place) ? " holds a second number after " : " read as ");
        for (const char* p = first; p < reading.end; ++p) {
          add_escaped(&message, static_cast<unsigned char>(*p));
        }
        add(&message, is_error(place) ? ": the decimal point is '.'"
                                      : " nautical miles; a second number follows: the "
                                        "decimal point is '.'");
        break;
      }
      add(&message, " is more than once round the earth (21600 nautical miles)");
      break;
    }
  }
  send(&message);
}

// The character has to be a byte that was read and not EOF, which the cast would usually turn into
// byte 255 and show as if it had been typed.
void say_missing_spare_line(const MessagePlace& place, int character) {
  Message message = message_at(place);
  add(&message, "the pause before the waypoint table took '");
  const auto byte = static_cast<unsigned char>(character);
  char shown[kLongestShownByte];
  add(&message, std::string_view(shown, show_lone_byte(byte, shown)));
  add(&message,
      "', not a line end: the spare line after the problem is missing, and the next "
      "problem lost its first character");
  // The loss of the character is told in both severities; that the run stops is true only of an
  // error.
  if (is_error(place)) add(&message, "; the run stops");
  send(&message);
}

void say_text_at_pause(const MessagePlace& place, const ValueLine& line) {
  Message message = message_at(place);
  add(&message, "the pause before the waypoint table took the line ");
  add_value(&message, line);
  add(&message, ", which is ignored: press Enter alone to see the table");
  send(&message);
}

// The name of the value due is set between "where the" and "was due", so it is a noun without an
// article.
void say_input_cut_short(const MessagePlace& place, const char* value_due) {
  Message message = message_at(place);
  add(&message, "the input ended in the middle of a problem, where the ");
  add(&message, value_due);
  add(&message, " was due");
  send(&message);
}

// Both leg numbers are passed, so the earlier leg need not be the one numbered just before. An
// error states the rule that legs join; a warning says how the voyage is reckoned in spite of the
// gap.
void say_voyage_gap(const MessagePlace& place, unsigned long leg,
                    unsigned long leg_before, double gap_nautical_miles) {
  Message message = message_at(place);
  add(&message, "leg ");
  add_number(&message, leg);
  add(&message, " departs ");
  char miles[kFormattedNumberCapacity];
  // The formatter returns the end of what it wrote, and the length is taken from that. With three
  // decimals a gap of 1.5 reads 1.500.
  const char* const end = format_fixed(miles, gap_nautical_miles, 0, 3);
  add(&message, std::string_view(miles, static_cast<std::size_t>(end - miles)));
  add(&message, " naut. miles from where leg ");
  add_number(&message, leg_before);
  add(&message, is_error(place)
                    ? " arrived; the legs of a voyage must join (within 0.01 "
                      "naut. miles)"
                    : " arrived; the leg is sailed from its own departure and "
                      "the gap is left out of the voyage");
  send(&message);
}

void say_voyage_too_long(const MessagePlace& place, unsigned long leg,
                         double longest_nautical_miles) {
  Message message = message_at(place);
  add(&message, "leg ");
  add_number(&message, leg);
  add(&message, " would make the voyage longer than ");
  char miles[32];
  // The limit is shown as a power of ten: for 1e12 the logarithm is 12 and the text 1e12. A limit
  // between powers would be rounded to the nearest exponent, and one of 0 or less has no such
  // form.
  std::snprintf(miles, sizeof miles, "1e%.0f", std::log10(longest_nautical_miles));
  add(&message, miles);
  add(&message, " naut. miles, more than its totals can be written in");
  send(&message);
}

namespace {

void add_fixed(Message* message, double value, int decimals) {
  char digits[kFormattedNumberCapacity];
  const char* const end = format_fixed(digits, value, 0, decimals);
  add(message, std::string_view(digits, static_cast<std::size_t>(end - digits)));
}

// A name is added unescaped, so it must already be fit for one line. An end without a name is
// shown by its position, and the two ends of a leg are judged separately.
void add_leg_end(Message* message, const RouteLegEnd& end) {
  if (!end.name.empty()) {
    add(message, end.name);
    return;
  }
  add_angle(message, end.latitude, AngleKind::latitude);
  add(message, ' ');
  add_angle(message, end.longitude, AngleKind::longitude);
}

void add_route_leg(Message* message, const RouteLegText& leg) {
  add(message, "leg ");
  add_number(message, leg.leg);
  add(message, ", ");
  add_leg_end(message, leg.from);
  add(message, " to ");
  add_leg_end(message, leg.to);
}

}  // namespace

// A null leg means the problem stands alone; with a leg, the message names it and says it is left
// out. The reason after that is the same in both.
void say_current_blocks(const MessagePlace& place, const CurrentFailureText& failure,
                        const RouteLegText* leg) {
  Message message = message_at(place);
  if (leg != nullptr) {
    add_route_leg(&message, *leg);
    add(&message, ", left out: ");
  }
  add(&message, "the track cannot be sailed in the current: at ");
  add_angle(&message, failure.latitude, AngleKind::latitude);
  add(&message, ' ');
  add_angle(&message, failure.longitude, AngleKind::longitude);
  add(&message, ", ");
  add_fixed(&message, failure.run_nautical_miles, 3);
  add(&message, " naut. miles from the departure, on the course ");
  add_angle(&message, failure.course, AngleKind::heading);
  // To hold the track she must head into the stream enough to cancel its push across. With 5 knots
  // across and 5 through the water, the whole speed goes to that and none is left for headway,
  // hence "not less than". The magnitude is shown because the stream may set to either side.
  if (failure.across) {
    add(&message, " the stream sets her ");
    add_fixed(&message, std::fabs(failure.across_knots), 2);
    add(&message, " knots across the track, not less than her ");
    add_fixed(&message, failure.speed_knots, 2);
    add(&message, " knots through the water");
  } else {
    add(&message, " the stream sets her back ");
    // Here the speed along the track is negative, against her, and is turned round for print: -3.5
    // is shown as 3.50 knots back.
    add_fixed(&message, -failure.along_knots, 2);
    add(&message, " knots along the track: at ");
    add_fixed(&message, failure.speed_knots, 2);
    add(&message, " knots through the water no heading makes way along it");
  }
  send(&message);
}

void say_file_current_unsailed(const MessagePlace& place, const RouteLegText& leg) {
  Message message = message_at(place);
  add_route_leg(&message, leg);
  add(&message,
      ": the route file gives a current, and the route no speed through the water "
      "(the file's schedule or --speed) to sail it at; the route is sailed without "
      "its currents");
  send(&message);
}

// A rhumb line on a slanting course winds round the pole endlessly, yet its length to the pole is
// finite. On a sphere, from 60° N on course 45°, the 1800 minutes of latitude divided by the
// cosine give about 2546 nautical miles.
void say_rhumb_reaches_pole(const MessagePlace& place, const RhumbPoleText& failure) {
  Message message = message_at(place);
  const char* const pole = failure.north ? "North Pole" : "South Pole";
  add(&message, "the rhumb line on course ");
  add_angle(&message, failure.course_degrees, AngleKind::heading);
  // A departure from the pole has no run up to it, so neither distance is used in this branch. In
  // the other, the distance to the pole is expected to be shorter than the one to be sailed.
  if (failure.from_pole) {
    add(&message, " departs from the ");
    add(&message, pole);
    add(&message, ", round which it winds without end");
  } else {
    add(&message, " reaches the ");
    add(&message, pole);
    add(&message, " after ");
    add_fixed(&message, failure.to_pole_nautical_miles, 3);
    add(&message, " naut. miles, short of the ");
    add_fixed(&message, failure.distance_nautical_miles, 3);
    add(&message, " to be sailed, and has no course beyond it");
  }
  add(&message,
      ": only due north or south does a rhumb line pass a pole; without --legs=rhumb "
      "the problem is sailed on the great circle");
  send(&message);
}

}  // namespace gcnav
