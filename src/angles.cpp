#include "angles.h"

#include <cmath>
#include <limits>

namespace gcnav {
namespace {

// Reciprocals held in extended precision: the division by 60, 3600 and 360
// is always a multiplication by one of these.
constexpr long double kOne3600th = 1.0L / 3600;
constexpr long double kOne360th = 1.0L / 360;
// 1 divided by the double two pi, not the extended value nearest to 1/(2 pi):
// the two differ in their last bits, and the round trip degrees -> radians ->
// degrees stays exact at whole seconds with this one.
constexpr long double kOneOverTwoPi = 1.0L / kTwoPi;
constexpr double kSixty = 60.0;
constexpr long double kHalf = 0.5L;
constexpr int kSecondsPerMinute = 60;
constexpr int kMinutesPerDegree = 60;
constexpr double kLargestDegrees = std::numeric_limits<std::int16_t>::max();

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
  return static_cast<double>(static_cast<long double>(fraction) * kSixty);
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

char north_south_letter(DmsAngle latitude) { return is_negative(latitude) ? 'S' : 'N'; }

char east_west_letter(DmsAngle longitude) { return is_negative(longitude) ? 'W' : 'E'; }

double wrap_positive(double value, double modulus) {
  double remainder = std::fmod(value, modulus);
  if (remainder < 0) {
    remainder = static_cast<double>(static_cast<long double>(remainder) +
                                    static_cast<long double>(modulus));
  }
  return remainder;
}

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

}  // namespace gcnav
