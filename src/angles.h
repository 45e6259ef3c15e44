// Angles and their notations.
//
// Inside gcnav every angle is a double-precision number of radians. People
// meet angles only at the edges, as whole degrees, minutes and seconds of arc
// (DmsAngle). This header holds everything between the two forms.
//
// Conventions:
//  - Latitudes are north-positive degrees, longitudes east-positive degrees,
//    headings degrees clockwise from north. Radians follow the same signs.
//  - A negative DmsAngle carries its sign on every part (-10 deg 30' 36" is
//    {-10, -30, -36}); a zero part carries none. An angle smaller than one
//    degree therefore shows its sign only in minutes or seconds, which is why
//    the hemisphere letters look at all three parts.
//  - The conversions work in x87 extended precision (64-bit significand).
//    Those returning long double leave the rounding to double to the caller,
//    which rounds where it stores the value or passes it on as a double.
//  - Every float-to-integer conversion truncates toward zero.
#pragma once

#include <cstdint>

namespace gcnav {

inline constexpr double kPi = 3.141592653589793;
inline constexpr double kTwoPi = 6.283185307179586;
inline constexpr double kDegreesPerTurn = 360.0;
inline constexpr double kDegreesToPole = 90.0;  // colatitude = 90 - latitude
inline constexpr int kCompassPoints = 32;
// Minutes to degrees, and nautical miles to degrees of arc, in extended
// precision: division by 60 is always a multiplication by this.
inline constexpr long double kOneSixtieth = 1.0L / 60;

// Whole degrees, minutes and seconds of arc. Values made by degrees_to_dms
// have minutes and seconds of magnitude 0..59; values parsed from text are
// not normalised.
struct DmsAngle {
  std::int16_t degrees;
  std::int16_t minutes;
  std::int16_t seconds;
};

// Degrees + minutes/60 + seconds/3600, the parts taken as they are.
long double dms_to_degrees(DmsAngle angle);

long double degrees_to_radians(double degrees);
long double radians_to_degrees(double radians);

// Rounds to the nearest whole second (halves upward) and carries into minutes
// and degrees. Degrees are never reduced (359.9999 gives 360 0 0); whole
// degrees beyond the 16-bit range saturate at +-32767, and a value that is not
// a number gives 0 0 0.
DmsAngle degrees_to_dms(double degrees);

char north_south_letter(DmsAngle latitude);
char east_west_letter(DmsAngle longitude);

// The value reduced into [0, modulus]: the truncating remainder, plus the
// modulus when negative. The modulus itself comes back when a tiny negative
// remainder rounds up to it.
double wrap_positive(double value, double modulus);

// Name of the nearest of the 32 compass points to a heading in radians of
// any size; each point owns the half-open sector from 5.625 degrees before it
// to 5.625 degrees after it.
const char* compass_point_name(double heading);

}  // namespace gcnav
