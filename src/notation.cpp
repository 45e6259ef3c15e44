#include "notation.h"

#include <GeographicLib/DMS.hpp>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <exception>
#include <limits>
#include <string>
#include <system_error>

namespace gcnav {
namespace {

// Reciprocals held in extended precision: every division by 60, 3600 and 360
// is a multiplication by one of these.
constexpr long double kOneSixtieth = 1.0L / kMinutesPerDegree;
constexpr long double kOne3600th = 1.0L / (kMinutesPerDegree * kSecondsPerMinute);
constexpr long double kOne360th = 1.0L / kDegreesPerTurn;
// 1 divided by the double two pi, not the extended value nearest to 1/(2 pi):
// the two differ in their last bits, and the round trip degrees -> radians ->
// degrees stays exact at whole seconds with this one.
constexpr long double kOneOverTwoPi = 1.0L / kTwoPi;
constexpr long double kHalf = 0.5L;
constexpr double kLargestDegrees = std::numeric_limits<std::int16_t>::max();
constexpr int kPartsPerAngle = 3;

// Anything under one second of arc (1/60 nautical mile, as the nearest
// double) becomes that.
constexpr double kShortestDistance = 1.0 / kSecondsPerMinute;  // nautical miles

constexpr const char* kCompassPointNames[kCompassPoints] = {
    "N",    "NbE", "NNE",  "NEbN", "NE",  "NEbE", "ENE", "EbN",  "E",    "EbS", "ESE",
    "SEbE", "SE",  "SEbS", "SSE",  "SbE", "S",    "SbW", "SSW",  "SWbS", "SW",  "SWbW",
    "WSW",  "WbS", "W",    "WbN",  "WNW", "NWbW", "NW",  "NWbN", "NNW",  "NbW"};

bool is_negative(DmsAngle angle) {
  return angle.degrees < 0 || angle.minutes < 0 || angle.seconds < 0;
}

// The sixtieths of a fraction, rounded once to double. The exact product of
// a 53-bit significand and 60 (15 times a power of two) has at most 57
// significant bits, so the double product is that exact product rounded once,
// as an extended product rounded to double would be.
double sixtieths(double fraction) { return fraction * kMinutesPerDegree; }

// A non-negative number of seconds rounded to a whole second, halves
// upward: the fraction left by truncation is exact, so comparing it with a
// half rounds as adding the half exactly would (adding it in double could
// round 0.5 - 2^-54 up to 1).
int nearest_second(double seconds) {
  const int whole = static_cast<int>(seconds);
  return seconds - whole >= 0.5 ? whole + 1 : whole;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_blank(char c) { return c == ' ' || c == '\t'; }
// The white space that "%lf" skips in the C locale.
bool is_space(char c) { return is_blank(c) || (c >= '\n' && c <= '\r'); }

// A hemisphere letter makes the angle negative as a leading minus does; an
// angle that is negative already stays as it is.
DmsAngle made_negative(DmsAngle angle) {
  auto negative = [](std::int16_t part) {
    return static_cast<std::int16_t>(part > 0 ? -part : part);
  };
  return DmsAngle{negative(angle.degrees), negative(angle.minutes),
                  negative(angle.seconds)};
}

char negative_letter_of(AngleKind kind) {
  switch (kind) {
    case AngleKind::latitude:
      return 'S';
    case AngleKind::longitude:
      return 'W';
    case AngleKind::heading:
      break;
  }
  return 0;
}

// A value too large for a double overflows and one too small underflows; a
// value line holds only so many mantissa digits, so a result out of range
// always comes from its exponent, whose sign tells the two apart.
bool exponent_is_negative(const char* first, const char* last, bool hex) {
  for (const char* p = first; p < last; ++p) {
    const bool marker = hex ? (*p == 'p' || *p == 'P') : (*p == 'e' || *p == 'E');
    if (marker) return p + 1 < last && p[1] == '-';
  }
  return false;
}

bool is_hex_digit(char c) {
  return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

const char* after_hex_digits(const char* p, const char* last) {
  while (p < last && is_hex_digit(*p)) ++p;
  return p;
}

// The end of a hexadecimal number whose digits start at `p`: the mantissa,
// and the binary exponent only when a decimal digit follows its 'p' and its
// one sign. from_chars would also take "p+-3" as "p-3", where "%lf" stops
// before the 'p'.
const char* end_of_hex(const char* p, const char* last) {
  p = after_hex_digits(p, last);
  if (p < last && *p == '.') p = after_hex_digits(p + 1, last);
  if (p < last && (*p == 'p' || *p == 'P')) {
    const char* exponent = p + 1;
    if (exponent < last && (*exponent == '+' || *exponent == '-')) ++exponent;
    if (exponent < last && is_digit(*exponent)) {
      while (exponent < last && is_digit(*exponent)) ++exponent;
      return exponent;
    }
  }
  return p;
}

bool starts_hex(const char* p, const char* last) {
  return last - p >= 2 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X');
}

}  // namespace

long double dms_to_degrees(DmsAngle angle) {
  long double degrees = angle.degrees;
  degrees += static_cast<long double>(angle.minutes) * kOneSixtieth;
  degrees += static_cast<long double>(angle.seconds) * kOne3600th;
  return degrees;
}

long double degrees_to_radians(double degrees) {
  return kOne360th * degrees * static_cast<long double>(kTwoPi);
}

long double radians_to_degrees(double radians) {
  return kOneOverTwoPi * radians * static_cast<long double>(kDegreesPerTurn);
}

// std::modf of a magnitude: below 2^52 the conversion to an integer
// truncates exactly and the fraction left is exact, as modf's is, without
// its call on every angle of a table.
double split_magnitude(double magnitude, double* whole) {
  constexpr double kExactlyTruncated = 0x1p52;
  if (magnitude >= 0 && magnitude < kExactlyTruncated) {
    *whole = static_cast<double>(static_cast<std::int64_t>(magnitude));
    return magnitude - *whole;
  }
  return std::modf(magnitude, whole);
}

DmsAngle degrees_to_dms(double degrees) {
  const bool negative = degrees < 0;
  double whole_degrees = 0;
  const double degree_fraction = split_magnitude(std::fabs(degrees), &whole_degrees);
  if (!(whole_degrees == whole_degrees)) return DmsAngle{0, 0, 0};
  double whole_minutes = 0;
  const double seconds =
      sixtieths(split_magnitude(sixtieths(degree_fraction), &whole_minutes));

  // After rounding, seconds are at most 60 and minutes at most 59, so one
  // carry each suffices. Degrees are only saturated to fit 16 bits.
  int d = static_cast<int>(std::fmin(whole_degrees, kLargestDegrees));
  int m = static_cast<int>(whole_minutes);
  int s = nearest_second(seconds);
  if (s >= kSecondsPerMinute) {
    ++m;
    s -= kSecondsPerMinute;
  }
  if (m >= kMinutesPerDegree) {
    d = static_cast<int>(std::fmin(d + 1, kLargestDegrees));
    m -= kMinutesPerDegree;
  }
  if (negative) {
    d = -d;
    m = -m;
    s = -s;
  }
  return DmsAngle{static_cast<std::int16_t>(d), static_cast<std::int16_t>(m),
                  static_cast<std::int16_t>(s)};
}

double radians_of(long double degrees) {
  return static_cast<double>(degrees_to_radians(static_cast<double>(degrees)));
}

double colatitude_of(long double latitude_degrees) {
  return radians_of(kDegreesPerQuarterTurn - latitude_degrees);
}

DmsAngle latitude_dms(double colatitude) {
  return degrees_to_dms(
      static_cast<double>(kDegreesPerQuarterTurn - radians_to_degrees(colatitude)));
}

DmsAngle dms_of(double radians) {
  return degrees_to_dms(static_cast<double>(radians_to_degrees(radians)));
}

double wrap_positive(double value, double modulus) {
  // fmod leaves a value already within [0, modulus) as it is.
  if (value >= 0 && value < modulus) return value;
  double remainder = std::fmod(value, modulus);
  if (remainder < 0) {
    remainder = static_cast<double>(static_cast<long double>(remainder) +
                                    static_cast<long double>(modulus));
  }
  return remainder;
}

bool beyond_range(long double degrees, AngleKind kind) {
  switch (kind) {
    case AngleKind::latitude:
      return std::fabs(degrees) > kDegreesPerQuarterTurn;
    case AngleKind::longitude:
      return std::fabs(degrees) > kDegreesPerHalfTurn;
    case AngleKind::heading:
      break;
  }
  return degrees < 0 || degrees > kDegreesPerTurn;
}

double longitude_within_half_turn(double longitude) {
  if (longitude > kPi) return longitude - kTwoPi;
  if (longitude < -kPi) return longitude + kTwoPi;
  return longitude;
}

char north_south_letter(DmsAngle latitude) { return is_negative(latitude) ? 'S' : 'N'; }

char east_west_letter(DmsAngle longitude) { return is_negative(longitude) ? 'W' : 'E'; }

namespace {

// The whole part of a small non-negative extended value. Converting the
// extended value to an integer directly makes the x87 change its rounding
// mode and back, a stall on every heading printed; its double, converted by
// SSE, can only have rounded up to the next whole number, which one
// comparison in extended precision undoes.
int whole_part(long double value) {
  int whole = static_cast<int>(static_cast<double>(value));
  if (static_cast<long double>(whole) > value) --whole;
  return whole;
}

// The compass point of a quotient computed in double, when it lies clear of
// a boundary: within 1e-14 of the extended quotient (an addition and a
// division, each rounded once, of a value under 33), so that a fraction
// farther than this from a whole number is the extended one's too.
constexpr double kClearOfBoundary = 1e-12;

}  // namespace

const char* compass_point_name(double heading) {
  constexpr double kPointStep = kTwoPi / kCompassPoints;  // pi/16, exact
  const double reduced = wrap_positive(heading, kTwoPi);
  const double estimate = (kPointStep * 0.5 + reduced) / kPointStep;
  if (estimate >= 0 && estimate < kCompassPoints + 1) {
    const int whole = static_cast<int>(estimate);
    const double fraction = estimate - whole;
    if (fraction > kClearOfBoundary && fraction < 1 - kClearOfBoundary) {
      return kCompassPointNames[whole % kCompassPoints];
    }
  }
  // Half a step forward, then whole steps: a quotient that is exactly whole
  // belongs to the point clockwise of the boundary. Extended precision keeps
  // the double just below a boundary on its own side.
  const long double quotient =
      (static_cast<long double>(kPointStep) * kHalf + reduced) / kPointStep;
  // reduced lies in [0, 2 pi], so the quotient lies in [0.5, 32.5]; anything
  // else is a heading that was not a number.
  if (!(quotient >= 0 && quotient < kCompassPoints + 1)) return kCompassPointNames[0];
  return kCompassPointNames[whole_part(quotient) % kCompassPoints];
}

namespace {

bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
char upper_case(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// N, E, S or W (in either case) standing alone, not within a word such as
// "deg" or "North"; 0 for anything else.
char lone_hemisphere_letter(const char* text, const char* p) {
  const char c = upper_case(*p);
  if (c != 'N' && c != 'S' && c != 'E' && c != 'W') return 0;
  if (p > text && is_letter(p[-1])) return 0;
  if (is_letter(p[1])) return 0;
  return c;
}

bool belongs_to(char letter, AngleKind kind) {
  if (kind == AngleKind::latitude) return letter == 'N' || letter == 'S';
  if (kind == AngleKind::longitude) return letter == 'E' || letter == 'W';
  return false;
}

}  // namespace

// One pass over the line, reading what the first calculator's rewriting
// parser and the hemisphere letters read (the first three runs of digits,
// the sign from a leading minus or the letter) and noting on the way what
// makes the reading doubtful.
DottedReading read_dotted(const char* text, AngleKind kind) {
  const char letter = negative_letter_of(kind);
  const char lower = letter != 0 ? static_cast<char>(letter - 'A' + 'a') : 0;
  const char* p = text;
  while (is_blank(*p)) ++p;
  const bool negative = *p == '-';

  DottedReading reading{};
  int parts[kPartsPerAngle] = {0, 0, 0};
  int runs = 0;
  bool in_run = false;
  bool lettered = false;
  // Whether the separator since the last run of digits holds a point, and
  // whether the one between degrees and minutes did.
  bool separator_point = false;
  bool first_separator_point = false;
  // Hemisphere letters standing alone: the first, if no digit came before
  // it, and the last, if no digit came after it.
  char leading_letter = 0;
  char trailing_letter = 0;
  for (p = text; *p != '\0'; ++p) {
    const char c = *p;
    if (is_digit(c)) {
      if (!in_run) {
        if (runs == 1) first_separator_point = separator_point;
        if (runs == 2)
          reading.decimal_minutes = !first_separator_point && separator_point;
        ++runs;
        in_run = true;
        trailing_letter = 0;
      }
      reading.has_digit = true;
      if (runs <= kPartsPerAngle) {
        int& part = parts[runs - 1];
        part = part * 10 + (c - '0');
        if (part > kLargestAnglePart) {
          part = kLargestAnglePart;
          reading.saturated = true;
        }
      }
      continue;
    }
    if (in_run) {
      in_run = false;
      separator_point = false;
    }
    if (c == '.') separator_point = true;
    if (letter != 0 && (c == letter || c == lower)) lettered = true;
    if (is_letter(c)) {
      const char hemisphere = lone_hemisphere_letter(text, p);
      if (hemisphere != 0) {
        if (!belongs_to(hemisphere, kind) && reading.foreign_letter == 0) {
          reading.foreign_letter = hemisphere;
        }
        if (runs == 0 && leading_letter == 0) leading_letter = hemisphere;
        trailing_letter = hemisphere;
      }
    }
  }

  auto signed_part = [negative](int part) {
    return static_cast<std::int16_t>(negative ? -part : part);
  };
  reading.angle =
      DmsAngle{signed_part(parts[0]), signed_part(parts[1]), signed_part(parts[2])};
  if (lettered) reading.angle = made_negative(reading.angle);
  const bool quadrant = kind == AngleKind::heading && reading.has_digit && !negative &&
                        (leading_letter == 'N' || leading_letter == 'S') &&
                        (trailing_letter == 'E' || trailing_letter == 'W');
  if (quadrant) {
    reading.quadrant_from = leading_letter;
    reading.quadrant_toward = trailing_letter;
  }
  return reading;
}

bool read_plain_dotted(const char* text, std::size_t length, DottedReading* reading) {
  // Four figures stay below kLargestAnglePart, so no part saturates.
  constexpr std::ptrdiff_t kPlainFigures = 4;
  const char* p = text;
  const char* last = text + length;
  if (p < last && last[-1] == '\n') --last;
  const bool negative = p < last && *p == '-';
  if (negative) ++p;
  int parts[kPartsPerAngle] = {0, 0, 0};
  for (int runs = 0;; ++p) {
    if (runs == kPartsPerAngle) return false;
    const char* const run = p;
    int part = 0;
    for (; p < last && is_digit(*p) && p - run < kPlainFigures; ++p) {
      part = part * 10 + (*p - '0');
    }
    if (p == run) return false;
    parts[runs++] = part;
    if (p == last) break;
    if (*p != '.') return false;
  }
  auto signed_part = [negative](int part) {
    return static_cast<std::int16_t>(negative ? -part : part);
  };
  *reading = DottedReading{};
  reading->angle =
      DmsAngle{signed_part(parts[0]), signed_part(parts[1]), signed_part(parts[2])};
  reading->has_digit = true;
  return true;
}

namespace {

// The bytes of the Unicode signs people type for minus: U+2010 to U+2015
// (hyphens and dashes) and U+2212 (minus sign); 0 for anything else.
std::size_t unicode_minus_length(const char* p, const char* last) {
  if (last - p < 3 || static_cast<unsigned char>(p[0]) != 0xE2) return 0;
  const auto second = static_cast<unsigned char>(p[1]);
  const auto third = static_cast<unsigned char>(p[2]);
  if (second == 0x80 && third >= 0x90 && third <= 0x95) return 3;
  if (second == 0x88 && third == 0x92) return 3;
  return 0;
}

// The marks of degrees, minutes and seconds beyond ASCII: U+00B0, and the
// primes U+2032 and U+2033. Returns the length in bytes, or 0.
std::size_t unicode_mark_length(const char* p, const char* last) {
  const auto byte = [p](int k) { return static_cast<unsigned char>(p[k]); };
  if (last - p >= 2 && byte(0) == 0xC2 && byte(1) == 0xB0) return 2;
  if (last - p >= 3 && byte(0) == 0xE2 && byte(1) == 0x80 &&
      (byte(2) == 0xB2 || byte(2) == 0xB3)) {
    return 3;
  }
  return 0;
}

// The length of the UTF-8 sequence a byte begins (1 for a byte that begins
// none), cut at the end of the text.
std::size_t sequence_length(const char* p, const char* last) {
  const auto lead = static_cast<unsigned char>(*p);
  std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
  std::size_t k = 1;
  while (k < length && p + k < last && (static_cast<unsigned char>(p[k]) & 0xC0) == 0x80)
    ++k;
  return k;
}

bool is_ascii_mark(char c) {
  return c == '.' || c == ':' || c == '\'' || c == '"' || c == 'd' || c == 'D';
}

// The letter a line of the kind may carry: its hemisphere letters, or T
// (true) on a heading line.
bool is_line_letter(char upper, AngleKind kind) {
  if (kind == AngleKind::heading) return upper == 'T';
  return belongs_to(upper, kind);
}

bool letter_stands_alone(const char* text, const char* p) {
  return !(p > text && is_letter(p[-1])) && !is_letter(p[1]);
}

// The grammar's pass: notes the first departure of each kind's rank and keeps
// the foremost.
struct GrammarPass {
  DottedGrammar result{DottedDeparture::none, 0, false, false, 0, 0};
  void depart(DottedDeparture departure, std::size_t at, std::size_t length) {
    if (result.departure == DottedDeparture::none || departure < result.departure) {
      result.departure = departure;
      result.at = at;
      result.at_length = length;
    }
  }
};

}  // namespace

DottedGrammar dotted_grammar(const char* text, std::size_t length, AngleKind kind) {
  const char* const last = text + length;
  const char negative = negative_letter_of(kind);
  GrammarPass pass;
  char sign = 0;
  bool begun = false;  // a byte other than a blank came
  bool in_figures = false;
  bool closed = false;  // the line's letter followed the angle
  bool sign_letter_in_word = false;
  int groups = 0;
  for (const char* p = text; p < last && *p != '\n'; ++p) {
    const char c = *p;
    const auto at = static_cast<std::size_t>(p - text);
    // Figures and the ASCII marks between them first: most lines hold
    // nothing else.
    if (is_digit(c)) {
      begun = true;
      if (closed) {
        pass.result.figures_after_letter = true;
        pass.depart(DottedDeparture::text_after_letter, at, 1);
      } else if (!in_figures && ++groups > kPartsPerAngle) {
        pass.depart(DottedDeparture::fourth_group, at, 1);
      }
      in_figures = true;
      continue;
    }
    const bool after_figure = in_figures;
    in_figures = false;
    if (is_blank(c)) continue;
    const bool first = !begun;
    begun = true;
    if (c == '\0') {
      pass.depart(DottedDeparture::nul_byte, at, 1);
      break;
    }
    if (closed && !is_letter(c)) {
      pass.depart(DottedDeparture::text_after_letter, at, 1);
      continue;
    }
    // d and D mark degrees only right after their figures ("50d09").
    if (is_ascii_mark(c) && groups > 0 && (!is_letter(c) || after_figure)) continue;
    if (c == '-' || c == '+') {
      if (first) {
        sign = c;
      } else if (c == '-' && after_figure && p + 1 < last && is_digit(p[1])) {
        // "50-09.5": a hyphen between degrees and minutes.
      } else if (c == '-') {
        pass.depart(DottedDeparture::stray_sign, at, 1);
      } else {
        pass.depart(DottedDeparture::stray_character, at, 1);
      }
      continue;
    }
    if (c == ',') {
      pass.depart(DottedDeparture::decimal_comma, at, 1);
      continue;
    }
    if (const std::size_t minus = unicode_minus_length(p, last); minus != 0) {
      pass.depart(DottedDeparture::stray_sign, at, minus);
      p += minus - 1;
      continue;
    }
    if (const std::size_t mark = unicode_mark_length(p, last); mark != 0) {
      if (groups == 0) pass.depart(DottedDeparture::stray_character, at, mark);
      p += mark - 1;
      continue;
    }
    if (!is_letter(c)) {
      pass.depart(DottedDeparture::stray_character, at, sequence_length(p, last));
      continue;
    }
    const char upper = upper_case(c);
    const bool alone = letter_stands_alone(text, p);
    if (upper == negative && !alone) sign_letter_in_word = true;
    if (alone && is_line_letter(upper, kind)) {
      if (pass.result.letter != 0 || closed) {
        pass.depart(
            closed ? DottedDeparture::text_after_letter : DottedDeparture::stray_letters,
            at, 1);
      } else {
        pass.result.letter = upper;
        closed = groups > 0;
      }
      continue;
    }
    if (alone && lone_hemisphere_letter(text, p) != 0) {
      // Of the wrong kind, or a quadrant bearing's: said by read_dotted.
      if (closed) pass.depart(DottedDeparture::text_after_letter, at, 1);
      continue;
    }
    if (alone && kind == AngleKind::heading && groups > 0 &&
        (upper == 'M' || upper == 'C')) {
      pass.result.letter = upper;
      pass.depart(DottedDeparture::heading_unit, at, 1);
      closed = true;
      continue;
    }
    pass.depart(
        closed ? DottedDeparture::text_after_letter : DottedDeparture::stray_letters, at,
        1);
  }

  DottedGrammar& result = pass.result;
  const bool letter_negative = result.letter != 0 && result.letter == negative;
  const bool letter_positive =
      result.letter != 0 && kind != AngleKind::heading && !letter_negative;
  if ((sign == '-' && letter_positive) || (sign == '+' && letter_negative)) {
    pass.depart(DottedDeparture::sign_against_letter, 0, 0);
  }
  result.word_made_negative = sign_letter_in_word && sign != '-' && !letter_negative;
  return result;
}

DistanceDeparture distance_departure(const char* text, std::size_t length,
                                     const DistanceReading& reading) {
  if (std::memchr(text, '\0', length) != nullptr) return DistanceDeparture::nul_byte;
  if (reading.form != DistanceForm::number) return DistanceDeparture::none;
  const char* p = reading.end;
  while (is_blank(*p)) ++p;
  const auto unit = [&p](const char* name) {
    const std::size_t size = std::strlen(name);
    if (std::strncmp(p, name, size) != 0 || is_letter(p[size])) return false;
    p += size;
    return true;
  };
  if (unit("nmi") || unit("nm") || unit("NM")) {
    while (is_blank(*p)) ++p;
  }
  return *p == '\0' || *p == '\n' ? DistanceDeparture::none
                                  : DistanceDeparture::text_after;
}

long double heading_of_quadrant_bearing(char from, long double angle, char toward) {
  const bool east = toward == 'E';
  if (from == 'N') return east ? angle : kDegreesPerTurn - angle;
  return east ? kDegreesPerHalfTurn - angle : kDegreesPerHalfTurn + angle;
}

double nautical_miles_of(const char* text) { return read_distance(text).nautical_miles; }

// "%lf" in the C locale: white space, one sign, then a decimal or a
// hexadecimal number, an infinity or a NaN. After "0x" it wants a hex digit
// or a point (glibc takes "0x." alone as 0); "0x" followed by anything else
// converts nothing at all, not even the 0.
DistanceReading read_distance(const char* text) {
  const char* p = text;
  const char* const last = text + std::strlen(text);
  const DistanceReading none{kDefaultDistance, DistanceForm::none, text};
  while (p < last && is_space(*p)) ++p;
  bool negative = false;
  if (p < last && (*p == '+' || *p == '-')) negative = *p++ == '-';
  if (p < last && (*p == '-' || *p == '+')) return none;

  double value = 0;
  const bool hex = starts_hex(p, last);
  std::from_chars_result result{p, std::errc{}};
  if (hex) {
    const char* const digits = p + 2;
    if (digits == last || !(is_hex_digit(*digits) || *digits == '.')) return none;
    if (*digits == '.' && (digits + 1 == last || !is_hex_digit(digits[1]))) {
      result.ptr = digits + 1;  // "0x." is 0
    } else {
      result = std::from_chars(digits, end_of_hex(digits, last), value,
                               std::chars_format::hex);
    }
  } else {
    result = std::from_chars(p, last, value);
  }

  if (result.ec == std::errc::result_out_of_range) {
    if (!exponent_is_negative(p, result.ptr, hex)) {
      return DistanceReading{kDefaultDistance, DistanceForm::not_finite, result.ptr};
    }
    value = 0;
  } else if (result.ec != std::errc{}) {
    return none;
  } else if (!std::isfinite(value)) {
    return DistanceReading{kDefaultDistance, DistanceForm::not_finite, result.ptr};
  }
  return DistanceReading{negative ? -value : value, DistanceForm::number, result.ptr};
}

// By way of degrees (60 nautical miles to the degree) rounded to double.
double distance_arc_of(double nautical_miles) {
  if (!(std::fabs(nautical_miles) >= kShortestDistance))
    nautical_miles = kShortestDistance;
  const double degrees = static_cast<double>(nautical_miles * kOneSixtieth);
  return static_cast<double>(degrees_to_radians(degrees));
}

void append_position(TextLine* line, DmsAngle angle, char letter) {
  append_dms(line, magnitude(angle.degrees), magnitude(angle.minutes),
             magnitude(angle.seconds));
  append_char(line, ' ');
  append_char(line, letter);
}

void append_heading(TextLine* line, DmsAngle angle, const char* name) {
  append_dms(line, angle.degrees, magnitude(angle.minutes), magnitude(angle.seconds));
  append_text(line, " (");
  append_text(line, name);
  append_char(line, ')');
}

void append_latitude(TextLine* line, double colatitude) {
  const DmsAngle latitude = latitude_dms(colatitude);
  append_position(line, latitude, north_south_letter(latitude));
}

void append_longitude(TextLine* line, double longitude) {
  const DmsAngle angle = dms_of(longitude);
  append_position(line, angle, east_west_letter(angle));
}

void append_place(TextLine* line, double colatitude, double longitude) {
  append_latitude(line, colatitude);
  append_char(line, ' ');
  append_longitude(line, longitude);
}

void append_heading_of(TextLine* line, double heading) {
  append_heading(line, dms_of(heading), compass_point_name(heading));
}

namespace {

// A byte that may end or begin a component of a number: a digit or a point.
bool is_number_byte(char c) { return is_digit(c) || c == '.'; }

// GeographicLib's DMS wants its components together ("40d42.5'N"); people
// also write them apart ("40 42.5 N", "40d 42' 30\" N"). Blanks go; where
// they stood between two numbers, the mark of the component before them is
// put in their place: d after the first number, ' after the second, so that
// "40 42 30" reads as "40d42'30".
std::string joined_components(const char* text, std::size_t length) {
  std::string joined;
  int numbers = 0;  // runs of digits and points so far
  bool gap = false;
  for (std::size_t i = 0; i < length && text[i] != '\0' && text[i] != '\n'; ++i) {
    const char c = text[i];
    if (is_blank(c)) {
      gap = !joined.empty();
      continue;
    }
    const bool after_number = !joined.empty() && is_number_byte(joined.back());
    const bool number_starts = is_number_byte(c) && (gap || !after_number);
    if (gap && number_starts && after_number) {
      joined += numbers == 1 ? 'd' : numbers == 2 ? '\'' : ':';
    }
    if (number_starts) ++numbers;
    joined += c;
    gap = false;
  }
  return joined;
}

// The signs DMS reads between terms as well as in front: the ASCII ones, and
// the Unicode hyphens, dashes and minus sign it takes for '-'. Returns the
// length in bytes of the sign at i, or 0.
std::size_t sign_length(const std::string& text, std::size_t i) {
  const char c = text[i];
  if (c == '+' || c == '-') return 1;
  if (i + 2 >= text.size()) return 0;
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  if (byte(i) != 0xE2) return 0;
  if (byte(i + 1) == 0x80 && byte(i + 2) >= 0x90 && byte(i + 2) <= 0x95) return 3;
  if (byte(i + 1) == 0x88 && byte(i + 2) == 0x92) return 3;
  return 0;
}

// A sign after the first digit or point: DMS would add or subtract terms.
bool holds_inner_sign(const std::string& text) {
  bool number_begun = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (number_begun && sign_length(text, i) != 0) return true;
    if (is_number_byte(text[i])) number_begun = true;
  }
  return false;
}

bool is_hemisphere_letter(char c) {
  const char upper = upper_case(c);
  return upper == 'N' || upper == 'S' || upper == 'E' || upper == 'W';
}

std::size_t digits_from(const std::string& text, std::size_t i) {
  std::size_t count = 0;
  while (i + count < text.size() && is_digit(text[i + count])) ++count;
  return count;
}

// "50-09.5N", "005-04.0W", "N50-09.5": one to three digits of degrees, a
// hyphen, two digits of minutes with or without decimals, and one hemisphere
// letter, before or after. Rewritten as DMS reads degrees and minutes,
// "50d09.5'N"; false when the text has another form.
bool notice_form(const std::string& text, std::string* rewritten) {
  std::size_t i = 0;
  const bool letter_first = !text.empty() && is_hemisphere_letter(text[0]);
  if (letter_first) ++i;
  const std::size_t degrees = digits_from(text, i);
  if (degrees < 1 || degrees > 3) return false;
  const std::size_t hyphen = i + degrees;
  if (hyphen >= text.size() || text[hyphen] != '-') return false;
  const std::size_t minutes_first = hyphen + 1;
  std::size_t end = minutes_first + digits_from(text, minutes_first);
  if (end - minutes_first != 2) return false;
  if (end < text.size() && text[end] == '.') end += 1 + digits_from(text, end + 1);
  const bool letter_last = end + 1 == text.size() && is_hemisphere_letter(text[end]);
  if (letter_first == letter_last || (!letter_last && end != text.size())) return false;
  *rewritten = text.substr(0, hyphen) + 'd' +
               text.substr(minutes_first, end - minutes_first) + '\'' +
               (letter_last ? text.substr(end) : std::string());
  return true;
}

bool holds_hemisphere_letter(const std::string& text) {
  for (const char c : text) {
    if (is_hemisphere_letter(c)) return true;
  }
  return false;
}

bool holds_digit(const std::string& text) {
  for (const char c : text) {
    if (is_digit(c)) return true;
  }
  return false;
}

// A sign before the figures, after a hemisphere letter or without one:
// "-151.2W", "S-40".
bool leads_with_sign(const std::string& text) {
  if (text.empty()) return false;
  const std::size_t start = is_hemisphere_letter(text[0]) ? 1 : 0;
  return start < text.size() && sign_length(text, start) != 0;
}

// "075M", "075 C": a magnetic or compass heading (the blanks are gone).
bool ends_with_heading_unit(const std::string& text) {
  if (text.size() < 2) return false;
  const char unit = upper_case(text.back());
  return (unit == 'M' || unit == 'C') && !is_letter(text[text.size() - 2]);
}

bool letter_fits(GeographicLib::DMS::flag letter, AngleKind kind) {
  using GeographicLib::DMS;
  if (letter == DMS::NONE) return true;
  if (kind == AngleKind::latitude) return letter == DMS::LATITUDE;
  if (kind == AngleKind::longitude) return letter == DMS::LONGITUDE;
  return false;
}

}  // namespace

DegreesReading read_degrees(const char* text, std::size_t length, AngleKind kind) {
  using GeographicLib::DMS;
  if (std::memchr(text, '\0', length) != nullptr) {
    return DegreesReading{0, DegreesForm::nul_byte};
  }
  std::string joined = joined_components(text, length);
  if (!holds_digit(joined)) return DegreesReading{0, DegreesForm::no_digit};
  if (holds_inner_sign(joined)) {
    std::string rewritten;
    if (!notice_form(joined, &rewritten))
      return DegreesReading{0, DegreesForm::sum_of_terms};
    joined = rewritten;
  }
  try {
    DMS::flag letter = DMS::NONE;
    double degrees = DMS::Decode(joined, letter);
    if (!letter_fits(letter, kind)) return DegreesReading{0, DegreesForm::wrong_letter};
    if (letter != DMS::NONE && leads_with_sign(joined)) {
      return DegreesReading{0, DegreesForm::sign_and_letter};
    }
    if (!std::isfinite(degrees)) return DegreesReading{0, DegreesForm::unreadable};
    return DegreesReading{degrees, DegreesForm::angle};
  } catch (const std::exception&) {
    // "N75W": a quadrant bearing, whose two letters DMS refuses.
    if (kind == AngleKind::heading && ends_with_heading_unit(joined)) {
      return DegreesReading{0, DegreesForm::heading_unit};
    }
    if (kind == AngleKind::heading && holds_hemisphere_letter(joined)) {
      return DegreesReading{0, DegreesForm::wrong_letter};
    }
    const bool comma = joined.find(',') != std::string::npos;
    return DegreesReading{0,
                          comma ? DegreesForm::decimal_comma : DegreesForm::unreadable};
  }
}

}  // namespace gcnav
