// Unit tests of the spherical triangle solver: the choice of law, the
// degenerate angles, the clamps, the symmetry in C, the edge cases, and
// random triangles against an independent computation in long double.
#include "sphere.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>

#include "notation.h"

namespace gcnav {
namespace {

constexpr double kHalfPi = kPi / 2;
constexpr double kEpsilon = 0x1p-52;  // unit in the last place of 1.0

struct Solution {
  double c, A, B;
};

Solution solve(double a, double b, double C) {
  Solution s{-1, -1, -1};
  solve_triangle(a, b, &s.c, &s.A, &s.B, C);
  return s;
}

std::string triangle_text(double a, double b, double C) {
  char text[128];
  std::snprintf(text, sizeof text, "a=%.17g b=%.17g C=%.17g", a, b, C);
  return text;
}

// ---------------------------------------------------------------------------
// An independent computation, and error bounds of the solver's formulas.
//
// The oracle puts the vertex of C at the pole, the vertex of B at
// colatitude a on the meridian 0 and the vertex of A at colatitude b on the
// meridian C, and works with unit vectors in long double:
//   c = atan2(|u x v|, u . v),
//   A = atan2(sin a sin C, cos a sin b - sin a cos b cos C),
//   B = atan2(sin b sin C, cos b sin a - sin b cos a cos C).
// Both atan2 forms are well conditioned everywhere (their arguments have the
// length sin c), so the oracle is good to about 1e-18 / sin c.

struct Exact {
  long double c, A, B;
};

Exact oracle(double a, double b, double C) {
  const long double sa = std::sin(static_cast<long double>(a));
  const long double ca = std::cos(static_cast<long double>(a));
  const long double sb = std::sin(static_cast<long double>(b));
  const long double cb = std::cos(static_cast<long double>(b));
  const long double sC = std::fabs(std::sin(static_cast<long double>(C)));
  const long double cC = std::cos(static_cast<long double>(C));
  // u = (sa, 0, ca), v = (sb cC, sb sC, cb)
  const long double cross_x = -ca * sb * sC;
  const long double cross_y = ca * sb * cC - sa * cb;
  const long double cross_z = sa * sb * sC;
  const long double cross =
      std::sqrt(cross_x * cross_x + cross_y * cross_y + cross_z * cross_z);
  const long double dot = sa * sb * cC + ca * cb;
  return Exact{std::atan2(cross, dot), std::atan2(sa * sC, ca * sb - sa * cb * cC),
               std::atan2(sb * sC, cb * sa - sb * ca * cC)};
}

// |cot t|, infinite where sin t is 0.
double abs_cot(double t) {
  const double sine = std::sin(t);
  return sine == 0 ? std::numeric_limits<double>::infinity()
                   : std::fabs(std::cos(t) / sine);
}

// Error bound of the third side. h = cos C sin a sin b + cos a cos b is
// formed from four correctly rounded sines and cosines and three rounded
// operations, a few units of 2.2e-16 at most; |dh| <= 8 of them leaves a
// margin of two. acos moves that by dh / sin c, but never by more than
// sqrt(2 dh) where sin c vanishes (acos(1 - t) = sqrt(2t)); acos itself
// rounds once more.
constexpr double kCosineError = 8 * kEpsilon;

double third_side_bound(long double c) {
  const double sine = std::sin(static_cast<double>(c));
  const double near_ends = std::sqrt(2 * kCosineError);
  return (sine > 0 ? std::min(kCosineError / sine, near_ends) : near_ends) +
         2 * kEpsilon * static_cast<double>(c);
}

// Error bound of the half-angle formula for the angle X opposite x, enclosed
// by y and z (exact inputs). m = cos^2(X/2) gets a relative error delta from
// the roundings of the sines and quotients (a few units of 1e-16), and from
// the rounding of s and s - x (1e-16 * s), which the sines of s and s - x
// magnify by their cotangents: thin triangles have s or s - x near 0 or pi.
// Since dm = -(sin X / 2) dX, the angle moves by delta * cot(X/2); near
// X = 0, where that blows up, acos(1 - t) = sqrt(2t) caps it at 2 sqrt(delta).
double half_angle_bound(double x, double y, double z, long double X) {
  const double s = (x + y + z) / 2;
  const double rounding_of_s = 2 * kEpsilon * s;
  const double delta = 8 * kEpsilon + rounding_of_s * (abs_cot(s) + abs_cot(s - x)) +
                       2 * kEpsilon;  // sqrt
  return std::min(delta * abs_cot(static_cast<double>(X) / 2), 2 * std::sqrt(delta)) +
         2 * kEpsilon * static_cast<double>(X);
}

// ---------------------------------------------------------------------------
// The two laws on their own, against hand values.

TEST(ThirdSide, SphericalLawOfCosines) {
  struct Case {
    double a, b, C, c;
  };
  const Case cases[] = {
      {kHalfPi, kHalfPi, 1.0, 1.0},          // along the equator: c = C
      {kHalfPi, kHalfPi, kHalfPi, kHalfPi},  // an octant
      {kHalfPi, kPi / 4, kHalfPi, kHalfPi},  // cos c = 0 + sin(pi/4) * 0
      {kPi / 3, kPi / 3, kPi, 2 * kPi / 3},  // over the pole: a + b
      {0.0, 1.2, 2.0, 1.2},                  // from the pole: c = b
      {0.3, 0.5, 0.0, 0.2},                  // one meridian: |a - b|
      {kHalfPi, kHalfPi, kPi, kPi},          // half the equator
  };
  for (const Case& k : cases) {
    double c = -1;
    spherical_third_side(k.a, k.b, k.C, &c);
    // Rounding in h (a few units of 1e-16) moves acos by that over sin c, and
    // by at most sqrt(2 * 1e-15) = 4.5e-8 where sin c vanishes.
    const double tolerance = std::sin(k.c) > 0.1 ? 1e-14 : 5e-8;
    EXPECT_NEAR(c, k.c, tolerance) << triangle_text(k.a, k.b, k.C);
  }
}

TEST(ThirdSide, PlanarLawOfCosines) {
  struct Case {
    double a, b, C, c;
  };
  const Case cases[] = {
      {3e-4, 4e-4, kHalfPi, 5e-4},  // 3-4-5
      {3e-4, 4e-4, 0.0, 1e-4},     {3e-4, 4e-4, kPi, 7e-4},
      {2e-4, 2e-4, kPi / 3, 2e-4},  // equilateral
      {2e-4, 2e-4, 0.0, 0.0},       // exactly: 2a^2 - 2a^2
      {0.0, 3e-4, 1.0, 3e-4},
  };
  for (const Case& k : cases) {
    double c = -1;
    planar_third_side(k.a, k.b, k.C, &c);
    // Cancellation in a^2 + b^2 - 2ab cos C: an error of 1e-16 * (a^2 + b^2)
    // in g moves c by that over 2c.
    EXPECT_NEAR(c, k.c, 1e-18) << triangle_text(k.a, k.b, k.C);
  }
}

// ---------------------------------------------------------------------------
// The choice of law.

enum class Law { spherical, planar };

double third_side_by(Law law, double a, double b, double C) {
  double c = -1;
  if (law == Law::spherical) {
    spherical_third_side(a, b, C, &c);
  } else {
    planar_third_side(a, b, C, &c);
  }
  return c;
}

TEST(SolveTriangle, ChoosesTheLaw) {
  const double below = std::nextafter(kFlatTriangleLimit, 0.0);
  struct Case {
    double a, b, C;
    Law law;
  };
  const Case cases[] = {
      // A side at the limit or beyond: the spherical law, whatever C.
      {kFlatTriangleLimit, 1e-4, 1e-4, Law::spherical},
      {below, 1e-4, 1e-4, Law::planar},
      {1e-4, kFlatTriangleLimit, 1e-4, Law::spherical},
      {1e-4, below, 1e-4, Law::planar},
      {0.3, 0.2, 1e-4, Law::spherical},
      {0.3, 0.2, kPi, Law::spherical},
      // Both sides short: C decides. Exactly 0.0005 is spherical.
      {4e-4, 3e-4, kFlatTriangleLimit, Law::spherical},
      {4e-4, 3e-4, -kFlatTriangleLimit, Law::spherical},
      {4e-4, 3e-4, below, Law::planar},
      {4e-4, 3e-4, 0.0, Law::planar},
      {4e-4, 3e-4, -1e-4, Law::planar},
      {4e-4, 3e-4, 1.0, Law::spherical},
      {4e-4, 3e-4, -2.0, Law::spherical},
      // Within 0.0005 of pi (a hair either side of the limit), or beyond pi.
      {4e-4, 3e-4, kPi - 0.0005 - 1e-12, Law::spherical},
      {4e-4, 3e-4, kPi - 0.0005 + 1e-12, Law::planar},
      {4e-4, 3e-4, -(kPi - 0.0005 - 1e-12), Law::spherical},
      {4e-4, 3e-4, -(kPi - 0.0005 + 1e-12), Law::planar},
      {4e-4, 3e-4, kPi, Law::planar},
      {4e-4, 3e-4, -kPi, Law::planar},
      {4e-4, 3e-4, 4.0, Law::planar},
      {4e-4, 3e-4, -4.0, Law::planar},
      {4e-4, 3e-4, 100.0, Law::planar},
  };
  for (const Case& k : cases) {
    const std::string shown = triangle_text(k.a, k.b, k.C);
    const Law other = k.law == Law::spherical ? Law::planar : Law::spherical;
    const double chosen = third_side_by(k.law, k.a, k.b, k.C);
    // The row tells the laws apart only when they disagree in some bit.
    ASSERT_NE(chosen, third_side_by(other, k.a, k.b, k.C)) << shown;
    EXPECT_EQ(solve(k.a, k.b, k.C).c, chosen) << shown;
  }
}

// ---------------------------------------------------------------------------
// Angles settled by comparing sides.

TEST(DegenerateAngle, Rows) {
  const double limit = kShortSideLimit;
  const double just_long = std::nextafter(kShortSideLimit, 1.0);
  constexpr double kUntouched = -7.0;
  struct Case {
    double x, y, z;
    int result;
    double angle;  // kUntouched when nothing is to be stored
  };
  const Case cases[] = {
      // Both enclosing sides long: the half-angle formula.
      {0.3, 0.2, 0.4, 1, kUntouched},
      {0.3, just_long, 0.3, 1, kUntouched},
      {0.3, 0.3, just_long, 1, kUntouched},
      // y short (exactly at the limit counts): z against x.
      {0.3, limit, 0.3, 0, kHalfPi},  // tie
      {0.2, limit, 0.3, 0, 0.0},      // z longer: along z
      {0.3, limit, 0.2, 0, kPi},      // z shorter: away
      {0.3, 0.0, 0.3, 0, kHalfPi},
      {0.0, 1e-7, 1e-3, 0, 0.0},
      {0.3, -1.0, 0.3, 0, kHalfPi},  // not greater than the limit: short
      // z short: y against x, the same way.
      {0.3, 0.3, limit, 0, kHalfPi},
      {0.2, 0.3, limit, 0, 0.0},
      {0.3, 0.2, limit, 0, kPi},
      {0.3, 0.3, 0.0, 0, kHalfPi},
      // Both short: a right angle whatever x.
      {5.0, 1e-7, 4e-7, 0, kHalfPi},
      {0.0, limit, limit, 0, kHalfPi},
      {1e-7, 0.0, 0.0, 0, kHalfPi},
  };
  for (const Case& k : cases) {
    const std::string shown = "x=" + std::to_string(k.x) + " y=" + std::to_string(k.y) +
                              " z=" + std::to_string(k.z);
    double angle = kUntouched;
    EXPECT_EQ(degenerate_angle(k.x, k.y, k.z, &angle), k.result) << shown;
    EXPECT_EQ(angle, k.angle) << shown;
    if (k.result == 0) {
      // angle_from_sides settles the same rows the same way.
      double from_sides = kUntouched;
      angle_from_sides(k.x, k.y, k.z, &from_sides);
      EXPECT_EQ(from_sides, k.angle) << shown;
    }
  }
}

// ---------------------------------------------------------------------------
// The clamps: values that rounding pushes out of the domains of acos and
// sqrt. Each row sweeps inputs next to one end of a domain; where the rounded
// quantity does reach beyond it (found by evaluating the quantity in the same
// double steps) the result must be the clamped end value exactly, and
// everywhere it must lie within the rounding allowed of that end, never
// outside [0, pi] and never NaN.

// One input of a sweep: the solver's result, whether the quantity it clamps
// was beyond its domain, and how near the end value the result must lie
// (strictly).
struct Swept {
  double result;
  bool beyond;
  double allowance;
  std::string input;
};

struct Clamp {
  const char* name;
  double end;       // the value where the quantity is clamped
  int inputs;       // sweep i = 1 .. inputs
  bool must_reach;  // the sweep is built to reach beyond the domain
  Swept (*sweep)(int i, std::mt19937_64& random);
};

const Clamp kClamps[] = {
    // cos c = cos C sin a sin b + cos a cos b at or above 1 (C = 0, a = b):
    // acos of 1 - a few units in the last place is at most about 3e-8.
    {"CosineAtOrAboveOneGivesZero", 0, 20000, true,
     [](int i, std::mt19937_64&) {
       const double a = i * 1.5e-4;  // up to 3 rad
       const double h =
           std::cos(0.0) * (std::sin(a) * std::sin(a)) + std::cos(a) * std::cos(a);
       double c = -1;
       spherical_third_side(a, a, 0.0, &c);
       return Swept{c, h >= 1, 5e-8, "a=b=" + std::to_string(a)};
     }},
    // ... at or below -1 (C = pi, b = pi - a).
    {"CosineAtOrBelowMinusOneGivesPi", kPi, 20000, true,
     [](int i, std::mt19937_64&) {
       const double a = i * 1.5e-4;
       const double b = kPi - a;
       const double h =
           std::cos(kPi) * (std::sin(a) * std::sin(b)) + std::cos(a) * std::cos(b);
       double c = -1;
       spherical_third_side(a, b, kPi, &c);
       return Swept{c, h <= -1, 5e-8, "a=" + std::to_string(a)};
     }},
    // The planar law's square a^2 + b^2 - 2ab cos C below zero (C = 0, b the
    // next double after a).
    {"NegativePlanarSquareGivesZero", 0, 20000, true,
     [](int i, std::mt19937_64&) {
       const double a = i * 2.4e-8;  // up to 4.8e-4
       const double b = std::nextafter(a, 1.0);
       const double g = a * a + b * b - 2 * a * b * std::cos(0.0);
       double c = -1;
       planar_third_side(a, b, 0.0, &c);
       return Swept{c, g < 0, 1e-11, "a=" + std::to_string(a)};
     }},
    // The half-angle formula's square m below zero: x = y + z (a straight
    // angle) lands on either side of zero by rounding; 2 acos 0 is pi.
    {"NegativeHalfAngleSquareGivesPi", kPi, 5000, false,
     [](int, std::mt19937_64& random) {
       std::uniform_real_distribution<double> side(1e-3, 1.5);
       const double y = side(random);
       const double z = side(random);
       double X = -1;
       angle_from_sides(y + z, y, z, &X);
       return Swept{X, false, 1e-6, "y=" + std::to_string(y) + " z=" + std::to_string(z)};
     }},
    // ... m at or above 1: x = 0 and y = z, where m is 1 give or take
    // rounding; the angle no farther from 0 than that rounding allows.
    {"HalfAngleCosineAtOrAboveOneGivesZero", 0, 20000, false,
     [](int i, std::mt19937_64&) {
       const double y = i * 1.5e-4;
       double X = -1;
       angle_from_sides(0.0, y, y, &X);
       // The bound itself is allowed: the next double above it, strictly.
       const double allowance = std::nextafter(2 * half_angle_bound(0.0, y, y, 0.0L),
                                               std::numeric_limits<double>::infinity());
       return Swept{X, false, allowance, "y=z=" + std::to_string(y)};
     }},
};

void PrintTo(const Clamp& clamp, std::ostream* out) { *out << clamp.name; }

class Clamps : public testing::TestWithParam<Clamp> {};

TEST_P(Clamps, BeyondTheDomainGiveTheEndValueAndNextToItStayNear) {
  const Clamp& clamp = GetParam();
  std::mt19937_64 random(11);
  int beyond = 0;
  for (int i = 1; i <= clamp.inputs; ++i) {
    const Swept s = clamp.sweep(i, random);
    if (s.beyond) {
      ++beyond;
      EXPECT_EQ(s.result, clamp.end) << s.input;
    }
    EXPECT_TRUE(s.result >= 0 && s.result <= kPi &&
                std::fabs(s.result - clamp.end) < s.allowance)
        << s.input << " gives " << s.result;
  }
  if (clamp.must_reach) {
    EXPECT_GT(beyond, 0) << "no input reached beyond the domain";
  }
}

INSTANTIATE_TEST_SUITE_P(Sphere, Clamps, testing::ValuesIn(kClamps),
                         [](const testing::TestParamInfo<Clamp>& row) {
                           return std::string(row.param.name);
                         });

// Inputs that lie beyond the half-angle formula's domain in truth, not only
// by rounding, give the end value exactly.
TEST(ClampsOfTheHalfAngle, ImpossibleTrianglesGiveTheEndValueExactly) {
  const struct {
    double x, y, z, angle;
  } kSides[] = {
      // x longer than y + z: no triangle, s - x < 0 and m < 0, so r = 0 and
      // the angle is 2 acos 0, which is pi exactly.
      {0.5, 0.1, 0.2, kPi},
      // x = 0 between unequal y and z: sin^2((y + z)/2) > sin y sin z, so
      // m > 1 truly, and the angle is 0 exactly.
      {0.0, 0.5, 1.0, 0.0},
      {0.0, 1e-3, 3.0, 0.0},
  };
  for (const auto& k : kSides) {
    double X = -1;
    angle_from_sides(k.x, k.y, k.z, &X);
    EXPECT_EQ(X, k.angle) << k.x << " " << k.y << " " << k.z;
  }
}

// ---------------------------------------------------------------------------
// Symmetry and edge cases.

TEST(SolveTriangle, MinusCGivesTheSameResults) {
  std::mt19937_64 random(7);
  std::uniform_real_distribution<double> side(0.0, kPi);
  std::uniform_real_distribution<double> small_side(0.0, 1e-3);
  std::uniform_real_distribution<double> angle(0.0, 8.0);
  for (int i = 0; i < 4000; ++i) {
    const bool small = i % 4 == 0;
    const double a = small ? small_side(random) : side(random);
    const double b = small ? small_side(random) : side(random);
    const double C = angle(random);
    const Solution plus = solve(a, b, C);
    const Solution minus = solve(a, b, -C);
    const std::string shown = triangle_text(a, b, C);
    EXPECT_EQ(plus.c, minus.c) << shown;
    EXPECT_EQ(plus.A, minus.A) << shown;
    EXPECT_EQ(plus.B, minus.B) << shown;
  }
}

TEST(SolveTriangle, SamePointTwice) {
  // The third side vanishes (0, or far below the short-side limit), and
  // both angles come out as right angles by the tie rule.
  for (const double side : {0.0005, 0.001, 0.3, 1.0, kHalfPi, 2.5, 3.1, 3e-4, 1e-6}) {
    const Solution s = solve(side, side, 0.0);
    EXPECT_LE(s.c, kShortSideLimit) << side;
    EXPECT_GE(s.c, 0.0) << side;
    EXPECT_EQ(s.A, kHalfPi) << side;
    EXPECT_EQ(s.B, kHalfPi) << side;
  }
}

TEST(SolveTriangle, HalfTheEquator) {
  for (const double C : {kPi, -kPi}) {
    const Solution s = solve(kHalfPi, kHalfPi, C);
    EXPECT_EQ(s.c, kPi);
    // The angles between antipodes are undefined; they must still be
    // numbers in range.
    EXPECT_TRUE(s.A >= 0 && s.A <= kPi) << s.A;
    EXPECT_TRUE(s.B >= 0 && s.B <= kPi) << s.B;
  }
  // A quarter of the equator: the octant, all right angles.
  const Solution quarter = solve(kHalfPi, kHalfPi, kHalfPi);
  EXPECT_NEAR(quarter.c, kHalfPi, 1e-15);
  EXPECT_NEAR(quarter.A, kHalfPi, 1e-14);
  EXPECT_NEAR(quarter.B, kHalfPi, 1e-14);
}

TEST(SolveTriangle, DepartureAtThePole) {
  // a = 0: every heading is a meridian, so c = b and the angle at the
  // arrival is 0 (half-angle formula, which gives 0 up to the rounding of
  // m = 1). The angle at the pole has a vanishing side and is settled by
  // comparing c with b: 0, pi/2 or pi.
  for (const double b : {0.001, 0.5, 2.0, 3.0}) {
    for (const double C : {0.0, 1.0, -2.5, kPi}) {
      const Solution s = solve(0.0, b, C);
      const std::string shown = triangle_text(0.0, b, C);
      EXPECT_NEAR(s.c, b, 1e-12) << shown;
      EXPECT_TRUE(s.A >= 0 && s.A <= 2 * half_angle_bound(0.0, b, s.c, 0.0L))
          << shown << " A=" << s.A;
      const double pole = s.c > b ? 0.0 : s.c == b ? kHalfPi : kPi;
      EXPECT_EQ(s.B, pole) << shown << " c-b=" << s.c - b;
    }
  }
  // Within the flat-triangle limit the planar law gives c = sqrt(b * b),
  // which is b exactly: the tie, a right angle.
  const Solution flat = solve(0.0, 3e-4, 1e-4);
  EXPECT_EQ(flat.c, 3e-4);
  EXPECT_EQ(flat.B, kHalfPi);
  EXPECT_TRUE(flat.A >= 0 && flat.A <= 2 * half_angle_bound(0.0, 3e-4, flat.c, 0.0L))
      << flat.A;
}

// Random sides: most uniform over (0, pi), some crowding 0 or pi, where the
// formulas are ill conditioned and the bounds above must widen.
double random_side(std::mt19937_64& random) {
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  const double u = unit(random);
  const double magnitude = std::pow(10.0, -6 * unit(random));  // 1e-6 .. 1
  if (u < 0.1) return magnitude;
  if (u < 0.2) return kPi - magnitude;
  return kPi * unit(random);
}

double random_angle(std::mt19937_64& random) {
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  const double u = unit(random);
  const double magnitude = std::pow(10.0, -6 * unit(random));
  const double sign = unit(random) < 0.5 ? -1 : 1;
  if (u < 0.1) return sign * magnitude;
  if (u < 0.2) return sign * (kPi - magnitude);
  return sign * kPi * unit(random);
}

TEST(SolveTriangle, GeneralTrianglesAgreeWithTheVectorForm) {
  std::mt19937_64 random(20240611);
  double worst_c = 0, worst_angle = 0;  // error over bound, for the record
  int checked_angles = 0;
  for (int i = 0; i < 4000; ++i) {
    const double a = random_side(random);
    const double b = random_side(random);
    const double C = random_angle(random);
    if (a == 0 || b == 0 || a >= kPi || b >= kPi) continue;
    // Tiny nearly flat triangles take the planar law; tested separately.
    if (a < kFlatTriangleLimit && b < kFlatTriangleLimit) continue;
    const std::string shown = triangle_text(a, b, C);
    const Solution got = solve(a, b, C);
    const Exact want = oracle(a, b, C);

    const double c_error = static_cast<double>(std::fabs(got.c - want.c));
    const double c_bound = third_side_bound(want.c) + 1e-18;
    EXPECT_LE(c_error, c_bound) << shown;
    worst_c = std::max(worst_c, c_error / c_bound);

    // The angles are computed from c as stored: its error dc moves A by
    // |dA/dc| dc = |cot B| dc / sin c (from the law of cosines with a and b
    // held), and B by |cot A| dc / sin c. Excluded: triangles whose third
    // side is within 1e-6 of 0 or pi, whose angles hang on the last bits of c
    // (a side of a few metres, or nearly antipodal points, has hardly a
    // direction; the short-side rule settles the shortest, tested above),
    // and those where this first-order estimate itself reaches 1e-3 rad and
    // stops being a bound.
    const double sin_c = static_cast<double>(std::sin(want.c));
    if (sin_c < 1e-6) continue;
    const double tan_A = static_cast<double>(std::tan(want.A));
    const double tan_B = static_cast<double>(std::tan(want.B));
    const double dc = std::max(c_error, kEpsilon * static_cast<double>(want.c));
    const double from_c_A = dc / (std::fabs(tan_B) * sin_c);
    const double from_c_B = dc / (std::fabs(tan_A) * sin_c);
    if (from_c_A > 1e-3 || from_c_B > 1e-3) continue;
    const double oracle_error = 1e-18 / sin_c;
    const double A_bound =
        2 * (from_c_A + half_angle_bound(a, b, got.c, want.A) + oracle_error);
    const double B_bound =
        2 * (from_c_B + half_angle_bound(b, got.c, a, want.B) + oracle_error);
    const double A_error = static_cast<double>(std::fabs(got.A - want.A));
    const double B_error = static_cast<double>(std::fabs(got.B - want.B));
    EXPECT_LE(A_error, A_bound) << shown << " A=" << got.A;
    EXPECT_LE(B_error, B_bound) << shown << " B=" << got.B;
    worst_angle = std::max({worst_angle, A_error / A_bound, B_error / B_bound});
    ++checked_angles;
  }
  RecordProperty("worst_c_error_over_bound", std::to_string(worst_c));
  RecordProperty("worst_angle_error_over_bound", std::to_string(worst_angle));
  RecordProperty("checked_angles", checked_angles);
}

// Ordinary voyages: well-conditioned triangles (every side and angle at
// least 0.05 rad from 0 and from pi), where the bounds above come to less
// than 1e-12 and a fixed tolerance shows at a glance how close the solver is.
// Half a second of arc, the printed resolution, is 2.4e-6 rad.
TEST(SolveTriangle, OrdinaryVoyagesToAFewUnitsIn1e12) {
  std::mt19937_64 random(1852);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  int checked = 0;
  while (checked < 2000) {
    const double a = 0.05 + (kPi - 0.1) * unit(random);
    const double b = 0.05 + (kPi - 0.1) * unit(random);
    const double C = (unit(random) < 0.5 ? -1 : 1) * (0.05 + (kPi - 0.1) * unit(random));
    const Exact want = oracle(a, b, C);
    const auto far = [](long double x) { return x > 0.05L && x < kPi - 0.05L; };
    if (!far(want.c) || !far(want.A) || !far(want.B)) continue;
    ++checked;
    const Solution got = solve(a, b, C);
    const std::string shown = triangle_text(a, b, C);
    EXPECT_NEAR(got.c, static_cast<double>(want.c), 1e-12) << shown;
    EXPECT_NEAR(got.A, static_cast<double>(want.A), 1e-12) << shown;
    EXPECT_NEAR(got.B, static_cast<double>(want.B), 1e-12) << shown;
  }
}

// Tiny nearly flat triangles (both sides under the flat-triangle limit, C
// near 0 or pi) take the planar law. Expanding the spherical law of cosines
// to fourth order, the plane's c^2 is off by a^2 b^2 sin^2 C / 3, so c by
// that over 2c (below 1e-17 here): the price of the planar law, far below
// the 1e-16 / c that the spherical law would lose to cancellation. Rounding of g
// costs 1e-16 (a^2 + b^2) / 2c, at most its square root where c vanishes,
// and the square root rounds once more.
TEST(SolveTriangle, TinyFlatTrianglesAgreeWithTheVectorForm) {
  std::mt19937_64 random(60);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  for (int i = 0; i < 2000; ++i) {
    const double a = kFlatTriangleLimit * unit(random);
    const double b = kFlatTriangleLimit * unit(random);
    const double near = kFlatTriangleLimit * unit(random);
    const double C = i % 2 == 0 ? near : kPi - near;
    const Solution got = solve(a, b, C);
    const Exact want = oracle(a, b, C);
    const double g_error = 4 * kEpsilon * (a * a + b * b);
    const double c = static_cast<double>(want.c);
    const double sine = std::sin(C);
    const double model = c > 0 ? a * a * b * b * sine * sine / (6 * c) : 0.0;
    const double bound =
        2 * model + std::min(g_error / (2 * c), std::sqrt(g_error)) + 2 * kEpsilon * c;
    EXPECT_NEAR(got.c, c, bound) << triangle_text(a, b, C);
  }
}

}  // namespace
}  // namespace gcnav
