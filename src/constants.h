// The numbers gcnav is built on, named once with their units.
//
// Angles are radians inside the program and degrees, minutes and seconds at
// its edges; one nautical mile is one minute of arc of the sphere (and 1852 m
// on the ellipsoid), so 60 nautical miles make a degree.
#pragma once

#include <limits>
#include <numbers>

namespace gcnav {

// The printed seconds depend on every rounding of the x87 extended format:
// the conversions below are exact to the byte only with its 64-bit
// significand.
static_assert(std::numeric_limits<long double>::digits == 64,
              "gcnav needs the x87 80-bit long double");

inline constexpr double kPi = std::numbers::pi;
inline constexpr double kTwoPi = 2 * std::numbers::pi;  // exact: doubling

inline constexpr double kDegreesPerQuarterTurn = 90.0;  // colatitude = 90 - latitude
inline constexpr double kDegreesPerHalfTurn = 180.0;
inline constexpr double kDegreesPerTurn = 360.0;
inline constexpr int kMinutesPerDegree = 60;
inline constexpr int kSecondsPerMinute = 60;

inline constexpr double kNauticalMilesPerDegree = 60.0;  // a nautical mile per minute
// The international nautical mile; on the sphere it is also a minute of arc.
inline constexpr double kMetresPerNauticalMile = 1852.0;
inline constexpr double kMetresPerKilometre = 1000.0;
// Correctly rounded, the quotient is the double nearest 1.852, the factor
// the reports' kilometres have always been printed with.
inline constexpr double kKilometresPerNauticalMile =
    kMetresPerNauticalMile / kMetresPerKilometre;
static_assert(kKilometresPerNauticalMile == 1.852);
// The reports' own statute mile; it is not the international 1.609344 km.
inline constexpr double kKilometresPerStatuteMile = 1.609;

inline constexpr int kCompassPoints = 32;

// A track whose vertex lies within this of a pole (about a metre) passes
// over the pole; the cosine of the vertex's latitude is then under the
// second (the angle itself, to round-off).
inline constexpr double kPoleVertexDegrees = 1e-5;
inline constexpr double kPoleVertexCosine =
    kPoleVertexDegrees * kPi / kDegreesPerHalfTurn;

}  // namespace gcnav
