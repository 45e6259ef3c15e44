// How far a printed gcnav value may honestly lie from the exact great circle.
//
// Every result of gcnav is one solve_triangle(a, b, C) on the triangle North
// Pole, P, Q: sides a and b and the included angle C are given; the third side
// c comes from the spherical law of cosines (or the planar law for tiny, nearly
// flat triangles), and the angles A (opposite a) and B (opposite b) from the
// half-angle formula m = cos^2(X/2) = sin s sin(s - x) / (sin y sin z), with
// X = 2 acos(sqrt m). The functions below bound the error of c, A and B in
// radians from the TRUE triangle (taken from the oracle), so the bound grows
// exactly where the formulas lose digits. All sides are in [0, pi]; only
// |sin| and |cos| of the angles enter, so an angle and its supplement give the
// same bound. u is the unit roundoff of a double, 2^-53.
//
// 1. Third side, spherical law. h = cos C sin a sin b + cos a cos b: four libm
//    values of at most one ulp (2u) each, three products and a sum, so
//    |dh| <= 5u |p| + 8u |q cos C| + u |h| <= 14u. (Inputs that are off by e,
//    from the reader's rounding of the typed angles or the reduction of a
//    long distance, describe another true triangle: they move the points by
//    e, item 4, and do not enter here.) c = acos h: where sin c is not small
//    dc = dh / sin c; near 0
//    and pi, 1 - |h| ~ c^2 / 2, so c ~ sqrt(2 (1 - |h|)) and dc <= sqrt(2 dh).
//    Both at once: dc <= dh / max(sin c, sqrt(dh / 2)), times 1.1 for the
//    second-order terms. At c = 1 nm that is ~4e-8 rad; the distance printed to
//    1/1000 nm never notices, but the angles below do.
// 2. Third side, planar law (a, b < 0.0005 and C within 0.0005 of 0 or pi, or
//    beyond pi). Expanding the spherical law to fourth order,
//    c_sphere^2 = a^2 + b^2 - 2 a b cos C - a^2 b^2 sin^2 C / 3 + O(r^6 sin^2 C)
//    (the law is exact when sin C = 0: the points lie on one meridian), so the
//    flat law is off by dg <= 0.34 a^2 b^2 sin^2 C, plus 6 u (a + b)^2 of
//    rounding. c = sqrt g gives dc <= dg / max(c, sqrt dg).
// 3. Angles. m is a smooth function of the sides. Rounding inside the formula
//    changes it by u (12 + (x + y + z)(|sin s| + |sin(s - x)|) / (sin y sin z))
//    (the sines, the quotients, and the rounding of s and s - x). The computed
//    c disagrees with a and b by dc, and
//       d m_A / d c = sin a cos B / (2 sin b sin c),
//       d m_B / d c = sin b cos A / (2 sin a sin c)
//    (differentiate m with a, b fixed and use the five-part formula
//    sin a cos B = cos b sin c - sin b cos c cos A). From m to X:
//    dX = 2 dm / sin X while X is clear of 0 and pi; near them m or 1 - m is
//    a square, X ~ 2 sqrt(1 - m) or pi - 2 sqrt m, and dX <= 2 sqrt(dm) (the
//    square root is Holder-1/2). So dX <= 2.2 dm / max(sqrt dm, |sin X|).
//    This is why a short track heading nearly N or S keeps only half its
//    digits: dm ~ dc / (2 sin c) ~ 7.7u / c^2, so dX ~ 2.2 sqrt(7.7u) / c:
//    about 450" at 0.1 nm, 45" at 1 nm, 4.5" at 10 nm (the largest errors
//    seen are under a third of the bound), and nearly antipodal tracks the
//    same with pi - c for c.
//    A point near a pole divides by sin a or sin b and loses digits likewise.
// 4. Angles that are conventions. When a side enclosing the angle is at most
//    5e-7 rad (~3 m) gcnav settles the angle as 0, pi/2 or pi by comparing
//    side lengths: no direction exists there, and no comparison is made (any
//    side under twice the limit counts, so the rule may or may not apply).
//    Geometric slips (inputs off by e, moving a vertex by e) turn the
//    directions at a vertex by at most e / sin of each enclosing side.
// 5. Printing. radians_to_degrees and the split into whole seconds add
//    ~1e-10"; GeographicLib on a sphere is good to ~1e-15 relative. Together
//    a "hair" of 1e-7" (1e-9 nm, 1e-9 % or km) covers both. A printed value
//    passes when |printed - oracle| <= half a unit of its last place + the
//    bound + the hair: on ordinary tracks the bound itself is ~1e-10".
#pragma once

#include <algorithm>
#include <cmath>
#include <limits>

#include "sphere.h"

namespace oracle {

inline constexpr double kUnitRoundoff = 0x1p-53;
inline constexpr double kInfinity = std::numeric_limits<double>::infinity();
inline constexpr double kExactPi = 3.14159265358979323846;
inline constexpr double kArcSecondsPerRadian = 648000 / kExactPi;
inline constexpr double kNauticalMilesPerRadian = 10800 / kExactPi;
inline constexpr double kHairArcSeconds = 1e-7;
inline constexpr double kHairNauticalMiles = 1e-9;

// An enclosing side this short (or shorter) may make an angle a convention.
inline constexpr double kConventionSide = 2 * gcnav::kShortSideLimit;

// n / d, and infinity where d vanishes (a direction that does not exist).
inline double over(double n, double d) { return d > 0 ? n / d : kInfinity; }

// The true triangle: sides a, b, c in [0, pi], the included angle C as gcnav
// is given it (any sign or size), A opposite a and B opposite b.
struct Triangle {
  double a, b, C, c, A, B;
};

// Bounds of the errors of gcnav's c, A and B, in radians; infinity where the
// value is a convention or carries no digit.
struct TriangleError {
  double c, A, B;
};

inline double spherical_side_error(const Triangle& t) {
  const double dh = 14 * kUnitRoundoff;
  return 1.1 * dh / std::max(std::sin(t.c), std::sqrt(dh / 2)) + 4 * kUnitRoundoff;
}

inline double planar_side_error(const Triangle& t) {
  const double u = kUnitRoundoff;
  const double sum = t.a + t.b;
  const double sin_C = std::sin(t.C);
  const double dg = 0.34 * t.a * t.a * t.b * t.b * sin_C * sin_C + 6 * u * sum * sum;
  return dg / std::max(t.c, std::sqrt(dg)) + 2 * u * t.c;
}

// Which law gcnav takes (the test of solve_triangle), on the true values; a
// value within 1e-9 of a limit may go either way, and then both count.
inline bool law_may_be(bool planar, const Triangle& t) {
  const double limit = gcnav::kFlatTriangleLimit;
  const double margin = 1e-9 * limit;
  const double C = std::fabs(t.C);
  const double near_straight = kExactPi - C;
  const bool may_be_small = t.a < limit + margin && t.b < limit + margin;
  const bool may_be_flat =
      may_be_small && (near_straight < limit + margin || C < limit + margin);
  const bool must_be_flat = t.a < limit - margin && t.b < limit - margin &&
                            (near_straight < limit - margin || C < limit - margin);
  return planar ? may_be_flat : !must_be_flat;
}

// The error of c against a, b and C as gcnav holds them: the inconsistency
// that the angles then inherit.
inline double side_error(const Triangle& t) {
  double error = 0;
  if (law_may_be(false, t)) error = std::max(error, spherical_side_error(t));
  if (law_may_be(true, t)) error = std::max(error, planar_side_error(t));
  return error;
}

// X = 2 acos(sqrt m) with m off by dm (item 3).
inline double half_angle_error(double X, double dm) {
  return 2.2 * dm / std::max(std::sqrt(dm), std::fabs(std::sin(X))) + 4 * kUnitRoundoff;
}

// The angle X opposite x, enclosed by y and z; dm_dc is |d m / d c| and dc the
// error of the computed side.
inline double angle_error(double X, double x, double y, double z, double dm_dc, double dc,
                          double input_error) {
  if (!(y > kConventionSide && z > kConventionSide)) return kInfinity;
  const double u = kUnitRoundoff;
  const double s = (x + y + z) / 2;
  const double sines = std::sin(y) * std::sin(z);
  const double rounding =
      u * 12 +
      over(u * (x + y + z) * (std::fabs(std::sin(s)) + std::fabs(std::sin(s - x))),
           sines);
  const double dm = rounding + dm_dc * dc;
  const double geometric =
      3 * input_error * (over(1, std::sin(y)) + over(1, std::sin(z)));
  return half_angle_error(X, dm) + geometric;
}

// input_error: how far each given quantity (a, b, C) may be from the true one.
inline TriangleError solver_error(const Triangle& t, double input_error) {
  const double dc = side_error(t);
  const double sin_a = std::sin(t.a);
  const double sin_b = std::sin(t.b);
  const double sin_c = std::sin(t.c);
  const double dmA_dc = over(std::fabs(sin_a * std::cos(t.B)), 2 * sin_b * sin_c);
  const double dmB_dc = over(std::fabs(sin_b * std::cos(t.A)), 2 * sin_a * sin_c);
  TriangleError error{};
  error.c = dc + 3 * input_error;
  error.A = angle_error(t.A, t.a, t.b, t.c, dmA_dc, dc, input_error);
  error.B = angle_error(t.B, t.b, t.c, t.a, dmB_dc, dc, input_error);
  return error;
}

// Distance between the points at arc s along two great circles that leave one
// point at headings differing by dh (spherical law of cosines on the isosceles
// triangle): how far a heading error carries a waypoint.
inline double lateral_offset(double s, double dh) {
  const double half = std::min(dh, kExactPi) / 2;
  return 2 * std::asin(std::min(1.0, std::fabs(std::sin(s)) * std::sin(half)));
}

}  // namespace oracle
