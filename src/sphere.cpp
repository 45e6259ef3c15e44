#include "sphere.h"

#include <cmath>

#include "notation.h"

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

namespace gcnav {
namespace {

// The solver's angle at the pole is unsigned; a heading with an easterly
// component (positive sine) adds it, any other subtracts it.
bool heads_east(double heading) { return std::sin(heading) > 0; }

double longitude_reached(double departure_longitude, bool eastward,
                         double angle_at_pole) {
  const double longitude = eastward ? departure_longitude + angle_at_pole
                                    : departure_longitude - angle_at_pole;
  return longitude_within_half_turn(longitude);
}

// An angle of the triangle as a heading: as it stands when the other point
// lies east, reflected through north when it lies west.
double heading_from_angle(double angle, bool westward) {
  return westward ? kTwoPi - angle : angle;
}

}  // namespace

// Sailing backwards or more than half way round meets the same great circle
// from the other side: whole turns are dropped, and a remainder beyond half a
// turn is sailed the short way with the heading reversed. Arcs in [0, pi] are
// left exactly as they are.
void sail_within_half_turn(double* arc, double* heading) {
  double remainder = wrap_positive(*arc, kTwoPi);
  if (remainder > kPi) {
    remainder = kTwoPi - remainder;
    *heading += kPi;
  }
  *arc = remainder;
}

NavProblem sphere_sailed_forward(const NavProblem& problem) {
  NavProblem sailed = problem;
  if (sailed.distance_arc < 0) {
    sailed.distance_arc = -sailed.distance_arc;
    sailed.departure_heading += kPi;
  }
  return sailed;
}

Arrival sphere_arrival(const NavProblem& problem) {
  double arc = problem.distance_arc;
  double heading = problem.departure_heading;
  sail_within_half_turn(&arc, &heading);
  Arrival arrival{};
  double angle_at_pole = 0;
  solve_triangle(problem.departure_colatitude, arc, &arrival.colatitude,
                 &arrival.arrival_angle, &angle_at_pole, heading);
  arrival.longitude =
      longitude_reached(problem.departure_longitude, heads_east(heading), angle_at_pole);
  return arrival;
}

// The angle at the arrival lies between the meridian to the pole and the
// great circle back to the departure, so travel continues at 180 degrees
// minus it; for a westward track the angle has already been reflected, and
// the same expression wrapped into [0, 360] gives the heading.
Track sphere_track(const NavProblem& problem) {
  const double longitude_difference =
      problem.arrival_longitude - problem.departure_longitude;
  Track track{};
  double angle_at_arrival = 0;
  double angle_at_departure = 0;
  solve_triangle(problem.departure_colatitude, problem.arrival_colatitude,
                 &track.distance_arc, &angle_at_arrival, &angle_at_departure,
                 longitude_difference);
  const bool westward = std::sin(longitude_difference) < 0;
  track.departure_heading = heading_from_angle(angle_at_departure, westward);
  track.arrival_angle = heading_from_angle(angle_at_arrival, westward);
  track.arrival_heading_degrees = wrap_positive(
      static_cast<double>(kDegreesPerHalfTurn - radians_to_degrees(track.arrival_angle)),
      kDegreesPerTurn);
  track.arrival_heading = kPi - track.arrival_angle;
  return track;
}

SphereCourse sphere_course(const NavProblem& problem) {
  return SphereCourse{problem.departure_colatitude, problem.departure_longitude,
                      problem.departure_heading, heads_east(problem.departure_heading)};
}

// Every waypoint is a direct problem from the departure, on the track's
// heading, over the arc run so far. The heading to steer is the direction in
// which the track goes on: pi minus the angle at the waypoint, reflected when
// the waypoint lies west of the departure.
namespace {

// The waypoint, and the angle at the pole between it and the departure.
inline Waypoint waypoint_and_angle(const SphereCourse& course, double position,
                                   double* angle_at_pole) {
  Waypoint waypoint{};
  double angle_at_waypoint = 0;
  solve_triangle(course.colatitude, position, &waypoint.colatitude, &angle_at_waypoint,
                 angle_at_pole, course.heading);
  waypoint.longitude =
      longitude_reached(course.longitude, course.eastward, *angle_at_pole);
  const bool westward = std::sin(waypoint.longitude - course.longitude) < 0;
  waypoint.heading = heading_from_angle(kPi - angle_at_waypoint, westward);
  return waypoint;
}

}  // namespace

Waypoint waypoint_on(const SphereCourse& course, double position) {
  double angle_at_pole = 0;
  return waypoint_and_angle(course, position, &angle_at_pole);
}

// Along a great circle, per radian of arc, the longitude changes by
// sin(heading) / sin(colatitude), the colatitude by -cos(heading) and the
// heading by sin(heading) cot(colatitude); the angle at the pole is the
// longitude run.
LongitudeRun longitude_run_on(const SphereCourse& course, double position) {
  double angle_at_pole = 0;
  const Waypoint waypoint = waypoint_and_angle(course, position, &angle_at_pole);
  return LongitudeRun{waypoint, course.eastward ? angle_at_pole : -angle_at_pole,
                      std::sin(waypoint.heading) / std::sin(waypoint.colatitude),
                      -std::cos(waypoint.heading),
                      std::sin(waypoint.heading) / std::tan(waypoint.colatitude)};
}

namespace {

constexpr int kMostHalvings = 1100;  // more than the doubles between any two

double arc_by_halving(const SphereCourse& course, double target, double direction,
                      double from, double to, LongitudeRun* run) {
  double low = from;
  double high = to;
  for (int i = 0; i < kMostHalvings; ++i) {
    const double middle = low + (high - low) / 2;
    if (!(middle > low && middle < high)) break;
    if (direction * longitude_run_on(course, middle).longitude_run < target) {
      low = middle;
    } else {
      high = middle;
    }
  }
  *run = longitude_run_on(course, high);
  return high;
}

}  // namespace

// The four-part formula on the sides colatitude and arc, enclosing the track
// angle at the departure, with the angle at the pole opposite the arc:
//   cos(colatitude) cos(track) = sin(colatitude) cot(arc)
//                                - sin(track) cot(angle at pole),
// solved for the arc with both sides times sin(angle at pole), so that atan2
// keeps it within (0, pi) and accurate at every size.
//
// A departure entered beyond a pole (a colatitude outside [0, pi]) is outside
// the formula's triangle; there the arc is found by halving.
double arc_at_longitude_run(const SphereCourse& course, double target, double direction,
                            double from, double to, LongitudeRun* run,
                            CrossingGuess* /*guess*/) {
  if (!(course.colatitude >= 0 && course.colatitude <= kPi)) {
    return arc_by_halving(course, target, direction, from, to, run);
  }
  const double angle_at_pole = target;
  const double track = course.eastward ? course.heading : kTwoPi - course.heading;
  const double sin_pole = std::sin(angle_at_pole);
  double arc = std::atan2(std::sin(course.colatitude) * sin_pole,
                          std::cos(course.colatitude) * std::cos(track) * sin_pole +
                              std::sin(track) * std::cos(angle_at_pole));
  if (!(arc > from)) arc = from;
  if (!(arc < to)) arc = to;
  *run = longitude_run_on(course, arc);
  return arc;
}

bool along_meridian(const SphereCourse& course) {
  return std::fabs(std::sin(course.colatitude) * std::sin(course.heading)) <
         kPoleVertexCosine;
}

}  // namespace gcnav
