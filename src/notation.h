// Angles and their notations: everything between the radians gcnav computes
// with and the degrees, minutes and seconds people read and write.
//
// Conventions:
//  - Latitudes are north-positive degrees, longitudes east-positive degrees,
//    headings degrees clockwise from north. Radians follow the same signs;
//    inside the program a latitude is held as its colatitude.
//  - A negative DmsAngle carries its sign on every part (-10 deg 30' 36" is
//    {-10, -30, -36}); a zero part carries none. An angle smaller than one
//    degree therefore shows its sign only in minutes or seconds, which is why
//    the hemisphere letters look at all three parts.
//  - The conversions work in x87 extended precision (64-bit significand).
//    Those returning long double leave the rounding to double to the caller,
//    which rounds where it stores the value or passes it on as a double.
//  - Every float-to-integer conversion truncates toward zero.
//
// Text in: a value line is "dd.mm.ss", negative by a leading minus sign or,
// on a latitude or longitude line, by the letter S or W; its grammar is
// written below, at "The grammar of a value line". A distance line is a
// decimal number of nautical miles.
// Text out: the position notation "%4d°%2d'%2d\" %c" (magnitudes and a
// hemisphere letter) and the heading notation "%4d°%2d'%2d\" (%s)" (signed
// degrees and a compass point).
#pragma once

#include <cstddef>
#include <cstdint>

#include "constants.h"
#include "text.h"

namespace gcnav {

// Whole degrees, minutes and seconds of arc. Values made by degrees_to_dms
// have minutes and seconds of magnitude 0..59; values parsed from text are
// not normalised.
struct DmsAngle {
  std::int16_t degrees;
  std::int16_t minutes;
  std::int16_t seconds;
};

// The size of one part without its sign, as the notations print it.
inline int magnitude(std::int16_t part) { return part < 0 ? -part : part; }

// ---- conversions

// Degrees + minutes/60 + seconds/3600, the parts taken as they are.
long double dms_to_degrees(DmsAngle angle);

long double degrees_to_radians(double degrees);
long double radians_to_degrees(double radians);

// Rounds to the nearest whole second (halves upward) and carries into minutes
// and degrees. Degrees are never reduced (359.9999 gives 360 0 0); whole
// degrees beyond the 16-bit range saturate at +-32767, and a value that is not
// a number gives 0 0 0.
DmsAngle degrees_to_dms(double degrees);

// Degrees to radians rounded to double; a latitude in degrees to its
// colatitude in radians, and a colatitude back to the latitude in whole
// seconds.
double radians_of(long double degrees);
double colatitude_of(long double latitude_degrees);
DmsAngle latitude_dms(double colatitude);
// A longitude or heading in radians, in whole seconds.
DmsAngle dms_of(double radians);

// ---- reducing angles

// The value reduced into [0, modulus]: the truncating remainder, plus the
// modulus when negative. The modulus itself comes back when a tiny negative
// remainder rounds up to it.
double wrap_positive(double value, double modulus);

// A computed longitude brought into [-pi, pi] by one turn at most: exactly pi
// or -pi stays, and so does a longitude that started more than a turn out.
// Entered longitudes are never reduced.
double longitude_within_half_turn(double longitude);

// Whether an angle lies beyond what a line of its kind may hold: a latitude
// beyond [-90, 90], a longitude beyond [-180, 180], a heading outside [0, 360].
enum class AngleKind { latitude, longitude, heading };
bool beyond_range(long double degrees, AngleKind kind);

// ---- names and letters

char north_south_letter(DmsAngle latitude);
char east_west_letter(DmsAngle longitude);

// Name of the nearest of the 32 compass points to a heading in radians of
// any size; each point owns the half-open sector from 5.625 degrees before it
// to 5.625 degrees after it.
const char* compass_point_name(double heading);

// ---- reading values

// The largest part of an angle; longer runs of digits saturate here.
inline constexpr std::int16_t kLargestAnglePart = 32767;

// A dotted angle line, "dd.mm.ss": the first three runs of digits are the
// degrees, minutes and seconds, whatever separates them (missing parts are
// 0, and a run of digits beyond the 16-bit range counts as
// kLargestAnglePart). A leading minus sign (after blanks and tabs) makes the
// angle negative, and so does, anywhere before a NUL, S or s on a latitude
// line and W or w on a longitude line (a heading takes no letters). Read
// without rewriting the line, together with what a navigator should hear
// about the reading.
struct DottedReading {
  DmsAngle angle;
  bool has_digit;        // no digit at all: the angle is 0
  bool saturated;        // a run of digits beyond kLargestAnglePart
  bool decimal_minutes;  // "40 42.5", "40\u00b042.5'", "40:42.5", "40-42.5N": degrees
                         // and decimal minutes, whose decimals are read as seconds
  // The first hemisphere letter standing alone (not within a word) that does
  // not belong to the kind: E or W on a latitude line, N or S on a longitude
  // line, any of the four on a heading line; 0 when there is none.
  char foreign_letter;
  // On a heading line, a quadrant bearing such as "N75W" or "S 10 E": the
  // letters it starts and ends with (N or S, then E or W), or 0 and 0.
  char quadrant_from;
  char quadrant_toward;
};
DottedReading read_dotted(const char* text, AngleKind kind);

// The plain dotted line nearly every file holds: an optional leading minus,
// then one to three runs of one to four figures joined by single points
// ("-33.52.07"), then the line end. Such a line is inside the grammar below
// and its reading needs no letter, so it is read in one pass, as read_dotted
// reads it; false for any other line, which the two full passes take.
bool read_plain_dotted(const char* text, std::size_t length, DottedReading* reading);

// ---- a value line as the reader hands it on

inline constexpr std::size_t kValueLineLength = 80;  // characters kept

// A value line as read: the kept characters, then the line end if it was
// among them (so an empty line is "\n"), then a NUL.
struct ValueLine {
  char text[kValueLineLength + 2];
  std::size_t length;
  bool cut;  // the line was longer, and its rest was skipped
};

// ---- the grammar of a value line
//
// What each notation reads without a word. A line outside it is read as the
// reading functions above and below read it (so a plain run's report never
// changes), and the reader says so: a warning naming how it was read, or,
// under --strict and in the degrees notation, an error.
//
// Dotted (the default), a latitude, longitude or heading line:
//
//   line      = blanks [sign blanks] [letter blanks] angle [letter blanks]
//   sign      = "-" | "+"                         first on the line, ASCII only
//   angle     = figures {gap figures} [gap]      at most three runs of figures
//   figures   = digit {digit}
//   gap       = (blank | mark) {blank | mark}, or one "-" between two figures
//   mark      = "." | ":" | "'" | '"' | U+00B0 | U+2032 | U+2033, or "d" or
//               "D" right after figures
//   letter    = one hemisphere letter of the line's kind, standing alone (not
//               within a word), before or after the angle: N or S on a
//               latitude line, E or W on a longitude line, T (true) on a
//               heading line; either case; at most one, and nothing after
//               the one that follows the angle
//   blanks    = {" " | TAB}
//
// and a sign and a letter, when both are given, agree ("-" with S or W, "+"
// with N or E). Outside the grammar, the first of these in the order of
// DottedDeparture is said. Hemisphere letters of the wrong kind, quadrant
// bearings, minutes or seconds of 60 and more, decimal minutes and digit runs
// beyond 32767 are inside it but said all the same (DottedReading).
//
// Degrees (--angles=degrees): what read_degrees reads as an angle (below),
// with neither a NUL byte nor a sign together with a hemisphere letter
// (GeographicLib multiplies the two: "-151.2 W" would be east); the Unicode
// minus and dashes are minus signs there, as GeographicLib reads them.
//
// A distance line, in either notation: blanks, a number as "%lf" reads it in
// the C locale, then blanks, optionally the unit "nm", "NM" or "nmi" (nautical
// miles, the only unit gcnav takes), then blanks; no NUL byte.
enum class DottedDeparture : std::uint8_t {
  none,
  nul_byte,             // a NUL byte: the value ends there
  stray_sign,           // a minus sign that does not make the angle negative
  sign_against_letter,  // a sign and a hemisphere letter that disagree
  decimal_comma,        // a comma: the figures after it are the next part
  text_after_letter,    // anything but blanks after the closing letter
  heading_unit,         // M (magnetic) or C (compass) after a heading
  stray_letters,        // letters besides the one hemisphere letter
  fourth_group,         // figures beyond the seconds, ignored
  stray_character,      // any other character
};
struct DottedGrammar {
  DottedDeparture departure;
  // The hemisphere letter (or heading unit) of the line, upper case, or 0.
  char letter;
  // An S (latitude) or W (longitude) within a word made the angle negative,
  // where neither the sign nor the line's letter did.
  bool word_made_negative;
  bool figures_after_letter;  // text after the letter holds figures
  // Where the departure's character or sign begins, and its length in bytes.
  std::size_t at;
  std::size_t at_length;
};
// One pass over the `length` bytes of a line (a line end stops it).
DottedGrammar dotted_grammar(const char* text, std::size_t length, AngleKind kind);

// A quadrant bearing (N or S, an angle, E or W) as degrees clockwise from
// north: N 75 W is 285.
long double heading_of_quadrant_bearing(char from, long double angle, char toward);

// The nautical miles on a distance line, read as "%lf" reads them (leading
// white space, a sign, decimal or hexadecimal notation) but in the C locale
// whatever the user's. A line without a number, an infinity, a NaN or an
// overflow is 1000 nautical miles.
double nautical_miles_of(const char* text);

enum class DistanceForm {
  number,      // a finite number (an underflow counts as 0)
  none,        // no number where "%lf" would convert one
  not_finite,  // an infinity, a NaN, or a number beyond the range of a double
};
struct DistanceReading {
  double nautical_miles;  // kDefaultDistance unless the form is a number
  DistanceForm form;
  const char* end;  // just past the characters the number was read from
};
inline constexpr double kDefaultDistance = 1000.0;  // nautical miles
// Once round the earth: 360 degrees of 60 nautical miles. A longer distance
// only sails round again.
inline constexpr double kNauticalMilesRoundTheEarth =
    kDegreesPerTurn * kNauticalMilesPerDegree;
DistanceReading read_distance(const char* text);

// A distance line's departure from its grammar: a NUL byte, or text after the
// number (a unit other than nautical miles). `reading` is read_distance's.
enum class DistanceDeparture : std::uint8_t { none, nul_byte, text_after };
DistanceDeparture distance_departure(const char* text, std::size_t length,
                                     const DistanceReading& reading);

// The distance as an arc, with anything under one second of arc (1/60
// nautical mile) raised to that.
double distance_arc_of(double nautical_miles);

// An angle line in degrees as GeographicLib's DMS decodes it (decimal
// degrees; components marked with d, \u00b0, ', " or their Unicode primes, or
// separated by colons; hemisphere letters before or after), with blanks
// allowed between the components as well ("40 42.5 N"), and the degrees and
// decimal minutes of notices to mariners, "50-09.5N" (a hyphen between the
// two and a hemisphere letter). Any other sum or difference of terms, which
// DMS would add up, is refused. Latitudes take N or S, longitudes E or W,
// headings no letter.
enum class DegreesForm {
  angle,            // read; `degrees` holds it
  unreadable,       // not an angle in degrees
  wrong_letter,     // a hemisphere letter that does not belong to the kind
  sum_of_terms,     // "50+30", "50-09.5" without a letter: a sum or difference
  decimal_comma,    // unreadable, and a comma stands where a point was meant
  no_digit,         // no digit at all
  nul_byte,         // a NUL byte within the line
  sign_and_letter,  // a sign and a hemisphere letter, which DMS would multiply
  heading_unit,     // a heading marked M (magnetic) or C (compass)
};
struct DegreesReading {
  double degrees;
  DegreesForm form;
};
DegreesReading read_degrees(const char* text, std::size_t length, AngleKind kind);

// ---- writing values

void append_position(TextLine* line, DmsAngle angle, char letter);
void append_heading(TextLine* line, DmsAngle angle, const char* name);
// A point as its latitude and longitude, one blank apart.
void append_place(TextLine* line, double colatitude, double longitude);
void append_latitude(TextLine* line, double colatitude);
void append_longitude(TextLine* line, double longitude);
// The compass name comes from the heading in radians, not from the rounded
// degrees, so 5.624999 degrees is "N" even though it prints as 5 37 30.
void append_heading_of(TextLine* line, double heading);

}  // namespace gcnav
