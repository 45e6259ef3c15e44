#include "sphere.h"

#include <cmath>

#include "angles.h"

namespace gcnav {
namespace {

constexpr double kHalfPi = kPi / 2;  // exact: halving a double

bool is_short(double side) { return !(side > kShortSideLimit); }

// Both sides under the flat-triangle limit and the included angle within it
// of 0 or of pi (or beyond pi): the triangle is tiny and nearly flat. A |C|
// above pi counts as near pi, since pi - |C| is then negative.
bool wants_planar_law(double a, double b, double C) {
  if (a >= kFlatTriangleLimit || b >= kFlatTriangleLimit) return false;
  const double magnitude = std::fabs(C);
  if (!(kPi - magnitude >= kFlatTriangleLimit)) return true;
  return !(magnitude >= kFlatTriangleLimit);
}

// When the side y at the vertex of X vanishes, that vertex and the far end of
// y nearly coincide, and z and x run from them to the same third vertex. A
// longer z puts the vertex of X farther out, so y points along z (X = 0); a
// shorter z makes y point away (X = pi); a tie is a right angle.
double angle_along_long_side(double long_side, double x) {
  if (long_side >= x) return long_side == x ? kHalfPi : 0.0;
  return kPi;
}

// Law of cosines for the third side, with the sines of a and b given: a
// caller that needs them again computes each once.
void third_side_from_sines(double a, double b, double sin_a, double sin_b, double C,
                           double* c) {
  const double p = std::cos(a) * std::cos(b);
  const double q = sin_a * sin_b;
  const double h = std::cos(C) * q + p;
  if (h >= 1) {
    *c = 0;
  } else if (h > -1) {
    *c = std::acos(h);
  } else {
    *c = kPi;
  }
}

// Half-angle formula: cos^2(X/2) = sin s sin(s - x) / (sin y sin z), with s
// the half perimeter. When X is near 0, r = cos(X/2) is near 1, where acos
// has an infinite slope: an error of e in m moves X by about sqrt(e), so
// short tracks heading nearly north or south keep only half their digits.
void half_angle_formula(double x, double y, double z, double sin_y, double sin_z,
                        double* X) {
  const double s = (x + y + z) * 0.5;
  const double s_minus_x = s - x;
  const double product = std::sin(s) * std::sin(s_minus_x);
  const double by_y = product / sin_y;
  double m = by_y / sin_z;
  if (!(m >= 0)) m = 0;
  const double r = std::sqrt(m);
  *X = r >= 1 ? 0.0 : 2 * std::acos(r);
}

}  // namespace

void spherical_third_side(double a, double b, double C, double* c) {
  third_side_from_sines(a, b, std::sin(a), std::sin(b), C, c);
}

void planar_third_side(double a, double b, double C, double* c) {
  double g = a * a + b * b - 2 * a * b * std::cos(C);
  if (!(g >= 0)) g = 0;
  *c = std::sqrt(g);
}

int degenerate_angle(double x, double y, double z, double* X) {
  const bool y_short = is_short(y);
  const bool z_short = is_short(z);
  if (!y_short && !z_short) return 1;
  if (y_short && z_short) {
    *X = kHalfPi;
  } else if (y_short) {
    *X = angle_along_long_side(z, x);
  } else {
    *X = angle_along_long_side(y, x);
  }
  return 0;
}

void angle_from_sides(double x, double y, double z, double* X) {
  if (degenerate_angle(x, y, z, X) == 0) return;
  half_angle_formula(x, y, z, std::sin(y), std::sin(z), X);
}

// The sine of each side serves twice: sin a and sin b in the law of cosines
// and in one half-angle formula each, sin c in both half-angle formulas. Each
// is computed once, which gives the very values of computing it every time.
void solve_triangle(double a, double b, double* c, double* A, double* B, double C) {
  const double sin_a = std::sin(a);
  const double sin_b = std::sin(b);
  if (wants_planar_law(a, b, C)) {
    planar_third_side(a, b, C, c);
  } else {
    third_side_from_sines(a, b, sin_a, sin_b, C, c);
  }
  const double sin_c = std::sin(*c);
  if (degenerate_angle(a, b, *c, A) != 0) half_angle_formula(a, b, *c, sin_b, sin_c, A);
  if (degenerate_angle(b, *c, a, B) != 0) half_angle_formula(b, *c, a, sin_c, sin_a, B);
}

}  // namespace gcnav
