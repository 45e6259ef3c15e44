// Unit tests of the angle conversions, the sexagesimal rounding, the
// hemisphere letters, the reduction into one turn and the compass points.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "notation.h"
#include "report_lines.h"

namespace gcnav {
namespace {

using Parts = std::array<int, 3>;

Parts parts_of(DmsAngle angle) { return {angle.degrees, angle.minutes, angle.seconds}; }

DmsAngle dms(int degrees, int minutes, int seconds) {
  return DmsAngle{static_cast<std::int16_t>(degrees), static_cast<std::int16_t>(minutes),
                  static_cast<std::int16_t>(seconds)};
}

// Clockwise from north, k * 11.25 degrees for index k.
static_assert(gcnav_test::kCompassPointCount == kCompassPoints);
const auto& kPointNames = gcnav_test::kCompassPointNames;

// ---------------------------------------------------------------------------
// dms_to_degrees

TEST(DmsToDegrees, SumsThePartsInExtendedPrecision) {
  struct Case {
    DmsAngle angle;
    long double degrees;
  };
  const Case cases[] = {
      {dms(10, 30, 36), 10.51L},      // 10 + 0.5 + 0.01
      {dms(0, -30, 0), -0.5L},        // a sign on the minutes alone
      {dms(-10, -30, -36), -10.51L},  //
      {dms(10, 75, 99), 11.2775L},    // 10 + 1.25 + 0.0275, not rejected
      {dms(0, 0, 1), 1.0L / 3600},    // one second of arc
      {dms(0, 1, 0), 1.0L / 60},      //
      {dms(90, 0, 0), 90.0L},         //
      {dms(-180, 0, 0), -180.0L},     //
      {dms(32767, 32767, 32767), 32767.0L + 32767.0L / 60 + 32767.0L / 3600},
      {dms(0, 0, 0), 0.0L},
  };
  for (const Case& c : cases) {
    const long double got = dms_to_degrees(c.angle);
    // Two products and two sums, each rounded to a 64-bit significand: a few
    // units in the last place of a long double. A sum formed in double would
    // be off by up to 1e-16 relative and fail this.
    EXPECT_NEAR(static_cast<double>((got - c.degrees) / (std::fabs(c.degrees) + 1)), 0.0,
                1e-18)
        << c.angle.degrees << " " << c.angle.minutes << " " << c.angle.seconds;
  }
}

// ---------------------------------------------------------------------------
// degrees_to_dms

TEST(DegreesToDms, RoundsToTheWholeSecondAndCarries) {
  struct Case {
    double degrees;
    Parts parts;
  };
  const Case cases[] = {
      {0.0, {0, 0, 0}},
      {-0.0, {0, 0, 0}},
      {10.51, {10, 30, 36}},
      {-10.51, {-10, -30, -36}},
      {-0.5, {0, -30, 0}},
      {0.125, {0, 7, 30}},
      // The sign vanishes with the rounding: -0.36 seconds.
      {-0.0001, {0, 0, 0}},
      {-0.0002, {0, 0, -1}},  // -0.72 seconds
      // 2^-5 degrees is 1' 52.5" exactly, and 3 * 2^-5 is 5' 37.5": halves
      // round upward in magnitude, whatever the sign.
      {0.03125, {0, 1, 53}},
      {-0.03125, {0, -1, -53}},
      {0.09375, {0, 5, 38}},
      {0.00390625, {0, 0, 14}},  // 2^-8 degrees = 14.0625"
      // 59' 59.964" rounds to 60", carrying into 60', carrying into a degree.
      {10.99999, {11, 0, 0}},
      {89.99999, {90, 0, 0}},
      {359.9999, {360, 0, 0}},  // degrees are never reduced
      {-359.9999, {-360, 0, 0}},
      {0.9999999, {1, 0, 0}},
      // A carry of the seconds alone: 10 deg 29' 59.9" -> 10 30 0.
      {10.5 - 0.1 / 3600, {10, 30, 0}},
      {179.99999999, {180, 0, 0}},
      {-45.25, {-45, -15, 0}},
      {720.5, {720, 30, 0}},
      // Whole degrees that do not fit 16 bits saturate, sign kept; minutes
      // and seconds are formed first.
      {32767.5, {32767, 30, 0}},
      {32768.0, {32767, 0, 0}},
      {40000.25, {32767, 15, 0}},
      {-40000.25, {-32767, -15, 0}},
      {32767.99999, {32767, 0, 0}},  // carries into 32768, then saturates
      {-32767.99999, {-32767, 0, 0}},
      {1e10, {32767, 0, 0}},
      {-1e300, {-32767, 0, 0}},
      {std::numeric_limits<double>::infinity(), {32767, 0, 0}},
      {-std::numeric_limits<double>::infinity(), {-32767, 0, 0}},
      {std::numeric_limits<double>::quiet_NaN(), {0, 0, 0}},
      {-std::numeric_limits<double>::quiet_NaN(), {0, 0, 0}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(parts_of(degrees_to_dms(c.degrees)), c.parts) << c.degrees;
  }
}

TEST(HemisphereLetters, AnyNegativePartMeansSouthOrWest) {
  struct Case {
    DmsAngle angle;
    char north_south;
    char east_west;
  };
  const Case cases[] = {
      {dms(0, 0, 0), 'N', 'E'},       {dms(10, 30, 36), 'N', 'E'},
      {dms(-10, -30, -36), 'S', 'W'}, {dms(-1, 0, 0), 'S', 'W'},
      {dms(0, -30, 0), 'S', 'W'},     {dms(0, 0, -1), 'S', 'W'},
      {dms(0, 5, -3), 'S', 'W'},      {dms(32767, 32767, 32767), 'N', 'E'},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(north_south_letter(c.angle), c.north_south)
        << c.angle.degrees << " " << c.angle.minutes << " " << c.angle.seconds;
    EXPECT_EQ(east_west_letter(c.angle), c.east_west)
        << c.angle.degrees << " " << c.angle.minutes << " " << c.angle.seconds;
  }
}

TEST(HemisphereLetters, FollowTheRoundedValue) {
  // A sign that rounds away leaves the positive letter; one that survives in
  // the seconds alone still gives the negative one.
  EXPECT_EQ(north_south_letter(degrees_to_dms(-0.0)), 'N');
  EXPECT_EQ(east_west_letter(degrees_to_dms(-0.0)), 'E');
  EXPECT_EQ(north_south_letter(degrees_to_dms(-0.0001)), 'N');
  EXPECT_EQ(east_west_letter(degrees_to_dms(-0.0001)), 'E');
  EXPECT_EQ(north_south_letter(degrees_to_dms(-0.0002)), 'S');
  EXPECT_EQ(east_west_letter(degrees_to_dms(-0.0002)), 'W');
  EXPECT_EQ(north_south_letter(degrees_to_dms(-0.5)), 'S');
}

// ---------------------------------------------------------------------------
// degrees_to_radians, radians_to_degrees

TEST(RadianConversions, MatchTheTurn) {
  // Exact multiples of a turn come back as the double constants.
  EXPECT_EQ(static_cast<double>(degrees_to_radians(180.0)), kPi);
  EXPECT_EQ(static_cast<double>(degrees_to_radians(90.0)), kPi / 2);
  EXPECT_EQ(static_cast<double>(degrees_to_radians(360.0)), kTwoPi);
  EXPECT_EQ(static_cast<double>(degrees_to_radians(-360.0)), -kTwoPi);
  EXPECT_EQ(static_cast<double>(degrees_to_radians(0.0)), 0.0);
  EXPECT_EQ(static_cast<double>(radians_to_degrees(kPi)), 180.0);
  EXPECT_EQ(static_cast<double>(radians_to_degrees(kPi / 2)), 90.0);
  EXPECT_EQ(static_cast<double>(radians_to_degrees(kTwoPi)), 360.0);
  EXPECT_EQ(static_cast<double>(radians_to_degrees(-kPi)), -180.0);

  // In extended precision the conversions are exact to a few units in the
  // last place (64-bit significand) at whole turns: the reciprocal of two pi
  // is taken of the double two pi, not of the true 2 pi, which differs from
  // it by 4e-17 relative (hundreds of such units).
  const long double unit = 0x1p-63L;
  EXPECT_NEAR(static_cast<double>(radians_to_degrees(kTwoPi) - 360.0L), 0.0,
              4 * 360 * unit);
  EXPECT_NEAR(static_cast<double>(radians_to_degrees(kPi) - 180.0L), 0.0, 4 * 180 * unit);
  EXPECT_NEAR(static_cast<double>(degrees_to_radians(360.0) - kTwoPi), 0.0, 4 * 8 * unit);
  EXPECT_NEAR(static_cast<double>(degrees_to_radians(-180.0) + kPi), 0.0, 4 * 4 * unit);

  // One degree is pi/180 = 0.017453292519943295769 rad and one radian is
  // 57.295779513082320877 degrees; the double two pi differs from 2 pi by
  // 4e-17 relative, far inside these bounds.
  EXPECT_NEAR(static_cast<double>(degrees_to_radians(1.0)), 0.017453292519943295769,
              4e-18);
  EXPECT_NEAR(static_cast<double>(radians_to_degrees(1.0)), 57.295779513082320877, 2e-14);
  // One minute of arc, the nautical mile: 2.908882086657216e-4 rad.
  EXPECT_NEAR(static_cast<double>(degrees_to_radians(1.0 / 60)), 2.9088820866572159615e-4,
              1e-19);
}

// The whole-second round trip that every entered position makes on its way to
// a printed echo: dms -> degrees -> (for a latitude, 90 minus) -> radians held
// as a double -> degrees -> (90 minus again) -> dms, each step rounding where
// the program rounds.
DmsAngle latitude_round_trip(DmsAngle latitude) {
  const long double colatitude = kDegreesPerQuarterTurn - dms_to_degrees(latitude);
  const double stored =
      static_cast<double>(degrees_to_radians(static_cast<double>(colatitude)));
  return degrees_to_dms(
      static_cast<double>(kDegreesPerQuarterTurn - radians_to_degrees(stored)));
}

DmsAngle longitude_round_trip(DmsAngle longitude) {
  const double stored = static_cast<double>(
      degrees_to_radians(static_cast<double>(dms_to_degrees(longitude))));
  return degrees_to_dms(static_cast<double>(radians_to_degrees(stored)));
}

// Every whole-second angle with its degrees part from -limit to limit and any
// minutes and seconds from 0 to 59, in both signs; the parts of a negative
// angle all carry the sign.
template <typename RoundTrip>
void check_every_whole_second(int limit, RoundTrip round_trip) {
  int failures = 0;
  for (int sign = -1; sign <= 1; sign += 2) {
    for (int d = 0; d <= limit; ++d) {
      for (int m = 0; m < 60; ++m) {
        for (int s = 0; s < 60; ++s) {
          const DmsAngle angle = dms(sign * d, sign * m, sign * s);
          const Parts back = parts_of(round_trip(angle));
          if (back != parts_of(angle) && ++failures <= 10) {
            ADD_FAILURE() << sign * d << " " << sign * m << " " << sign * s
                          << " came back " << back[0] << " " << back[1] << " " << back[2];
          }
        }
      }
    }
  }
  EXPECT_EQ(failures, 0);
}

TEST(RoundTrip, EveryWholeSecondLatitude) {
  check_every_whole_second(90, latitude_round_trip);
}

TEST(RoundTrip, EveryWholeSecondLongitude) {
  check_every_whole_second(180, longitude_round_trip);
}

// ---------------------------------------------------------------------------
// wrap_positive

TEST(WrapPositive, ReducesIntoOneTurn) {
  struct Case {
    double value;
    double modulus;
    double expected;
  };
  const Case cases[] = {
      {-10.0, 360.0, 350.0},
      {370.0, 360.0, 10.0},
      {720.0, 360.0, 0.0},
      {360.0, 360.0, 0.0},
      {0.0, 360.0, 0.0},
      {359.5, 360.0, 359.5},
      {-720.5, 360.0, 359.5},
      {1e-20, 360.0, 1e-20},
      // A remainder so small that adding the modulus rounds back to it.
      {-1e-20, 360.0, 360.0},
      // 1e20 is an exact double; 1e20 = 0 (mod 8) and 10 (mod 45), so the
      // remainder by 360 is 280, and fmod is exact.
      {1e20, 360.0, 280.0},
      {-kPi, kTwoPi, kPi},          // 2 * kPi is kTwoPi exactly
      {7.0, kTwoPi, 7.0 - kTwoPi},  // an exact difference of nearby doubles
      {kTwoPi, kTwoPi, 0.0},
      {-1e-300, kTwoPi, kTwoPi},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(wrap_positive(c.value, c.modulus), c.expected)
        << c.value << " mod " << c.modulus;
  }
}

TEST(WrapPositive, WholeNegativeTurnsGiveZeroNotTheModulus) {
  // The remainder of -360 is a zero (negative zero, which the strict test
  // "less than zero" leaves alone), never 360.
  EXPECT_EQ(wrap_positive(-360.0, 360.0), 0.0);
  EXPECT_EQ(wrap_positive(-720.0, 360.0), 0.0);
  EXPECT_EQ(wrap_positive(-kTwoPi, kTwoPi), 0.0);
}

// ---------------------------------------------------------------------------
// compass_point_name

TEST(CompassPointName, NamedAngles) {
  struct Case {
    double heading;
    const char* name;
  };
  const Case cases[] = {
      {0.0, "N"},
      {-0.0, "N"},
      {kPi / 2, "E"},
      {kPi, "S"},
      {-kPi / 2, "W"},
      {3 * kPi, "S"},
      {-kPi / 16, "NbW"},
      {kTwoPi, "N"},
      // The reduction of a tiny negative angle is two pi itself; the quotient
      // 32.5 gives index 32, which is north again.
      {-1e-300, "N"},
      {-std::numeric_limits<double>::denorm_min(), "N"},
      // The double nearest pi/32 (which is kTwoPi / 64 exactly) lies on the
      // boundary and belongs to the point clockwise of it.
      {kPi / 32, "NbE"},
      {std::nextafter(kPi / 32, 0.0), "N"},
      // 100 rad = 15 turns + 5.7522 rad = 329.58 deg, 29.3 points;
      // -100 rad = -16 turns + 0.5310 rad = 30.42 deg, 2.70 points.
      {100.0, "NWbN"},
      {-100.0, "NEbN"},
      // 5.625 degrees less a hair, and the same in degrees and radians.
      {5.624999 * kPi / 180, "N"},
      {5.625001 * kPi / 180, "NbE"},
  };
  for (const Case& c : cases) {
    EXPECT_STREQ(compass_point_name(c.heading), c.name) << c.heading;
  }
}

TEST(CompassPointName, EveryPointAtItsCentre) {
  const double step = kTwoPi / kCompassPoints;  // pi/16, exact
  for (int k = 0; k < kCompassPoints; ++k) {
    EXPECT_STREQ(compass_point_name(k * step), kPointNames[k]) << k;
    // The same point a turn earlier and a turn later.
    EXPECT_STREQ(compass_point_name(k * step - kTwoPi), kPointNames[k]) << k;
    EXPECT_STREQ(compass_point_name(k * step + kTwoPi), kPointNames[k]) << k;
  }
}

// Point j owns [ (2j - 1) * T/64, (2j + 1) * T/64 ), T being the double two
// pi. The boundary (2j - 1) * T/64 is exact in a long double (T has 53
// significant bits, 2j - 1 at most 6), so the two doubles on either side of
// it are known exactly: the first at or above it belongs to point j, the last
// below it to point j - 1.
TEST(CompassPointName, BothSidesOfEveryBoundary) {
  for (int j = 1; j <= kCompassPoints; ++j) {
    const long double boundary = (2 * j - 1) * static_cast<long double>(kTwoPi) / 64;
    double above = static_cast<double>(boundary);
    if (static_cast<long double>(above) < boundary) {
      above = std::nextafter(above, 10.0);
    }
    const double below = std::nextafter(above, 0.0);
    ASSERT_LT(static_cast<long double>(below), boundary);
    ASSERT_GE(static_cast<long double>(above), boundary);
    EXPECT_STREQ(compass_point_name(above), kPointNames[j % kCompassPoints])
        << "boundary " << j << " at " << above;
    EXPECT_STREQ(compass_point_name(below), kPointNames[j - 1])
        << "boundary " << j << " below " << below;
  }
}

}  // namespace
}  // namespace gcnav
