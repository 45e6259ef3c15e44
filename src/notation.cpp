#include "notation.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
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

// A distance line without a number means 1000 nautical miles; anything under
// one second of arc (1/60 nautical mile, as the nearest double) becomes that.
constexpr double kDefaultDistance = 1000.0;                    // nautical miles
constexpr double kShortestDistance = 1.0 / kSecondsPerMinute;  // nautical miles

constexpr const char* kCompassPointNames[kCompassPoints] = {
    "N",    "NbE", "NNE",  "NEbN", "NE",  "NEbE", "ENE", "EbN",  "E",    "EbS", "ESE",
    "SEbE", "SE",  "SEbS", "SSE",  "SbE", "S",    "SbW", "SSW",  "SWbS", "SW",  "SWbW",
    "WSW",  "WbS", "W",    "WbN",  "WNW", "NWbW", "NW",  "NWbN", "NNW",  "NbW"};

bool is_negative(DmsAngle angle) {
  return angle.degrees < 0 || angle.minutes < 0 || angle.seconds < 0;
}

// The sixtieths of a fraction, rounded once to double from the extended
// product (a direct double product could round differently).
double sixtieths(double fraction) {
  return static_cast<double>(static_cast<long double>(fraction) * kMinutesPerDegree);
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_blank(char c) { return c == ' ' || c == '\t'; }
// The white space that "%lf" skips in the C locale.
bool is_space(char c) { return is_blank(c) || (c >= '\n' && c <= '\r'); }

bool holds_letter(const char* text, std::size_t length, char upper) {
  const char lower = static_cast<char>(upper - 'A' + 'a');
  for (std::size_t i = 0; i < length; ++i) {
    if (text[i] == upper || text[i] == lower) return true;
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

// from_chars takes a minus sign of its own, which "%lf" does not take after
// the one sign it allows or after the 0x of a hexadecimal number.
bool starts_hex(const char* p, const char* last) {
  return last - p > 2 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && p[2] != '-';
}

int magnitude(std::int16_t part) { return part < 0 ? -part : part; }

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

DmsAngle degrees_to_dms(double degrees) {
  const bool negative = degrees < 0;
  double whole_degrees = 0;
  const double degree_fraction = std::modf(std::fabs(degrees), &whole_degrees);
  if (!(whole_degrees == whole_degrees)) return DmsAngle{0, 0, 0};
  double whole_minutes = 0;
  const double seconds = sixtieths(std::modf(sixtieths(degree_fraction), &whole_minutes));

  // After rounding, seconds are at most 60 and minutes at most 59, so one
  // carry each suffices. Degrees are only saturated to fit 16 bits.
  int d = static_cast<int>(std::fmin(whole_degrees, kLargestDegrees));
  int m = static_cast<int>(whole_minutes);
  int s = static_cast<int>(static_cast<long double>(seconds) + kHalf);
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
  double remainder = std::fmod(value, modulus);
  if (remainder < 0) {
    remainder = static_cast<double>(static_cast<long double>(remainder) +
                                    static_cast<long double>(modulus));
  }
  return remainder;
}

double longitude_within_half_turn(double longitude) {
  if (longitude > kPi) return longitude - kTwoPi;
  if (longitude < -kPi) return longitude + kTwoPi;
  return longitude;
}

char north_south_letter(DmsAngle latitude) { return is_negative(latitude) ? 'S' : 'N'; }

char east_west_letter(DmsAngle longitude) { return is_negative(longitude) ? 'W' : 'E'; }

const char* compass_point_name(double heading) {
  constexpr double kPointStep = kTwoPi / kCompassPoints;  // pi/16, exact
  const double reduced = wrap_positive(heading, kTwoPi);
  // Half a step forward, then whole steps: a quotient that is exactly whole
  // belongs to the point clockwise of the boundary. Extended precision keeps
  // the double just below a boundary on its own side.
  const long double quotient =
      (static_cast<long double>(kPointStep) * kHalf + reduced) / kPointStep;
  // reduced lies in [0, 2 pi], so the quotient lies in [0.5, 32.5]; anything
  // else is a heading that was not a number.
  if (!(quotient >= 0 && quotient < kCompassPoints + 1)) return kCompassPointNames[0];
  return kCompassPointNames[static_cast<int>(quotient) % kCompassPoints];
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
      if (value > kLargestAnglePart) value = kLargestAnglePart;
    }
    parts[part] = static_cast<std::int16_t>(negative ? -value : value);
  }
  *angle = DmsAngle{parts[0], parts[1], parts[2]};
  return angle;
}

DmsAngle angle_of_line(char* text, std::size_t length, AngleKind kind) {
  const char letter = negative_letter_of(kind);
  const bool lettered = letter != 0 && holds_letter(text, length, letter);
  DmsAngle angle{};
  parse_dms(&angle, text);
  return lettered ? made_negative(angle) : angle;
}

double nautical_miles_of(const char* text) {
  const char* p = text;
  const char* const last = text + std::strlen(text);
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

}  // namespace gcnav
