// A current: the set and drift of the stream, the course to steer and the
// speed made good at a point of a track, and the time a stretch of track
// takes when the speed made good changes along it.
//
// The current triangle: with the track's course (the course to make good) C,
// the speed through the water V, the set S (where the water flows to) and
// the drift D, the stream carries the boat D sin(S - C) across the track and
// D cos(S - C) along it. The course to steer H cancels the part across,
// V sin(H - C) = -D sin(S - C), and the speed made good is what is left along
// the track, V cos(H - C) + D cos(S - C), taking the heading that points
// ahead (cos(H - C) >= 0). A drift across the track of at least V leaves no
// heading, and a stream that sets her back faster than she goes leaves none
// that makes way: the track cannot be sailed there.
//
// Along a track the course changes, and so does the speed made good: the
// time of a stretch is the integral of ds / SMG(C(s)). Each stretch is cut
// into pieces over which the course turns little (kMostTurn), and each piece
// is integrated by the trapezoid with its end correction (the derivative of
// 1/SMG at both ends, from the course's rate of turn), exact for a cubic and
// with an error of the order of the fifth power of the piece. A piece
// between two points of a table is usually one piece already, so the walk
// adds no position to lay out; a constant course (a rhumb line, a parallel)
// has no correction and gives exactly the length over the speed made good.
#pragma once

#include <cmath>

#include "calendar.h"
#include "constants.h"
#include "earth.h"
#include "problem.h"

namespace gcnav {

struct Current {
  bool given = false;      // --current
  double set = 0;          // radians, in [0, 2 pi): the direction the water flows to
  double drift_knots = 0;  // never negative
};

enum class CurrentFailure { none, across, against };

struct CurrentTriangle {
  double course_to_steer;  // radians, in [0, 2 pi)
  double speed_made_good;  // knots
  double across_knots;     // the drift across the track, to starboard positive
  double along_knots;      // the drift along the track, ahead positive
  // d(1/SMG)/dC, hours per nautical mile per radian of course
  double slowness_rate;
  CurrentFailure failure;
};

inline double wrap_turn(double angle) {
  angle = std::fmod(angle, kTwoPi);
  if (angle < 0) angle += kTwoPi;
  return angle == kTwoPi ? 0 : angle;
}

// The same for an angle within a turn of [0, 2 pi), as courses are, without
// a division.
inline double wrap_near_turn(double angle) {
  if (angle < 0) angle += kTwoPi;
  if (angle >= kTwoPi) angle -= kTwoPi;
  return angle >= 0 && angle < kTwoPi ? angle : wrap_turn(angle);
}

// The triangle on a course whose sine and cosine are known: the stream's
// parts across and along are the set's sine and cosine turned by the course
// (sin(S - C) = sin S cos C - cos S sin C), so that the set's are worked out
// once for a run and the course's once for its point, where the course's
// rate of turn shares them.
struct SetDirection {
  double sine;
  double cosine;
};
inline SetDirection set_direction(const Current& current) {
  return SetDirection{std::sin(current.set), std::cos(current.set)};
}

inline CurrentTriangle current_triangle(const Current& current, const SetDirection& set,
                                        double speed_knots, double course,
                                        double sin_course, double cos_course) {
  CurrentTriangle triangle{};
  const double across =
      current.drift_knots * (set.sine * cos_course - set.cosine * sin_course);
  const double along =
      current.drift_knots * (set.cosine * cos_course + set.sine * sin_course);
  triangle.across_knots = across;
  triangle.along_knots = along;
  const double ahead_squared = speed_knots * speed_knots - across * across;
  if (!(ahead_squared > 0)) {
    triangle.failure = CurrentFailure::across;
    triangle.course_to_steer = course;
    return triangle;
  }
  const double ahead = std::sqrt(ahead_squared);
  triangle.speed_made_good = ahead + along;
  triangle.course_to_steer = wrap_near_turn(course + std::atan2(-across, ahead));
  if (!(triangle.speed_made_good > 0)) {
    triangle.failure = CurrentFailure::against;
    return triangle;
  }
  // d(SMG)/dC = across * SMG / ahead, so d(1/SMG)/dC = -across / (ahead SMG).
  triangle.slowness_rate = -across / (ahead * triangle.speed_made_good);
  triangle.failure = CurrentFailure::none;
  return triangle;
}

// A point of a course as the integration takes it: the arc along the course,
// the waypoint there and the rate at which the course turns (radians per
// radian of arc), with the current triangle there.
struct CourseSample {
  double position;
  Waypoint waypoint;
  double turn_rate;
  CurrentTriangle triangle;
};

// The rate of turn of each course type (earth.h) at a waypoint on it. The
// sphere's is sin(heading) cot(colatitude), with the sine the triangle has
// worked out already; the other courses take their own and ignore it.
inline double turn_rate_on(const SphereCourse&, const Waypoint& waypoint,
                           double sin_heading) {
  return sin_heading / std::tan(waypoint.colatitude);
}
inline double turn_rate_on(const EllipsoidCourse& course, const Waypoint& waypoint) {
  return geodesic_turn_rate(course.line, waypoint);
}
inline double turn_rate_on(const VertexCourse& course, const Waypoint& waypoint) {
  return geodesic_turn_rate(course.line, waypoint);
}
inline double turn_rate_on(const ParallelCourse&, const Waypoint&) { return 0; }
// A rhumb line holds its course.
inline double turn_rate_on(const RhumbCourse&, const Waypoint&) { return 0; }
template <typename Course>
double turn_rate_on(const Course& course, const Waypoint& waypoint, double) {
  return turn_rate_on(course, waypoint);
}

// After how much arc a course comes round to the same course again: a
// geodesic's circuit; a parallel's course never changes.
inline double circuit_arc(const SphereCourse&) { return kTwoPi; }
inline double circuit_arc(const EllipsoidCourse& course) {
  return geodesic_circuit_arc(course.line);
}
inline double circuit_arc(const VertexCourse& course) {
  return geodesic_circuit_arc(course.line);
}
inline double circuit_arc(const ParallelCourse&) { return HUGE_VAL; }
inline double circuit_arc(const RhumbCourse&) { return HUGE_VAL; }

// Where a course starts, and its heading there. The sphere's triangle has no
// side at its start, and no heading of its own there: the course's own.
template <typename Course>
Waypoint start_of(const Course& course) {
  return waypoint_on(course, 0);
}
inline Waypoint start_of(const SphereCourse& course) {
  return Waypoint{course.colatitude, course.longitude, course.heading};
}

struct CurrentSailing {
  CurrentSailing(const Current& stream, double knots_through_water)
      : current(stream), speed_knots(knots_through_water), set(set_direction(stream)) {}
  const Current& current;
  double speed_knots;
  SetDirection set;

  CurrentTriangle triangle(double course, double sin_course, double cos_course) const {
    return current_triangle(current, set, speed_knots, course, sin_course, cos_course);
  }
  CourseSample sample(const Waypoint& waypoint, double position, double rate) const {
    const double course = waypoint.heading;
    return CourseSample{position, waypoint, rate,
                        triangle(course, std::sin(course), std::cos(course))};
  }
  // A waypoint of the course as a sample: the heading's sine and cosine
  // serve both the triangle and the rate of turn.
  template <typename Course>
  CourseSample sample_at(const Course& course, const Waypoint& waypoint,
                         double position) const {
    const double heading = waypoint.heading;
    const double sin_heading = std::sin(heading);
    const double cos_heading = std::cos(heading);
    return CourseSample{position, waypoint, turn_rate_on(course, waypoint, sin_heading),
                        triangle(heading, sin_heading, cos_heading)};
  }
  template <typename Course>
  CourseSample sample_on(const Course& course, double position) const {
    const Waypoint waypoint =
        position == 0 ? start_of(course) : waypoint_on(course, position);
    return sample_at(course, waypoint, position);
  }
};

// A piece is integrated whole when the course turns at most this much over
// it (by the rates at its ends and between them): the correction's error is
// of the order of its fourth power, a part in 1e8 of the time.
inline constexpr double kMostTurn = 0.05;  // radians, about 3 degrees
// A piece this short is taken whole whatever the course does (at a pole,
// where the course turns half round in no distance).
inline constexpr double kShortestPiece = 1e-9;  // radians of arc, 6 mm
// The first failing point is found to within this, by halving.
inline constexpr int kFailureHalvings = 40;

inline double turn_between(double from, double to) {
  double turn = to - from;
  if (turn > kPi) turn -= kTwoPi;
  if (turn < -kPi) turn += kTwoPi;
  return turn >= -kPi && turn <= kPi ? turn : std::remainder(turn, kTwoPi);
}

inline bool piece_whole(const CourseSample& from, const CourseSample& to) {
  const double length = to.position - from.position;
  if (!(length > kShortestPiece)) return true;
  return std::fabs(turn_between(from.waypoint.heading, to.waypoint.heading)) <=
             kMostTurn &&
         std::fabs(from.turn_rate) * length <= kMostTurn &&
         std::fabs(to.turn_rate) * length <= kMostTurn;
}

// Hours per nautical mile times the arc: the integral of 1/SMG over a piece,
// by the trapezoid with its end correction.
inline double piece_slowness_arc(const CourseSample& from, const CourseSample& to) {
  const double length = to.position - from.position;
  const double at_from = 1 / from.triangle.speed_made_good;
  const double at_to = 1 / to.triangle.speed_made_good;
  const double trapezoid = length / 2 * (at_from + at_to);
  const double slope_from = from.triangle.slowness_rate * from.turn_rate;
  const double slope_to = to.triangle.slowness_rate * to.turn_rate;
  if (!std::isfinite(slope_from) || !std::isfinite(slope_to)) return trapezoid;
  return trapezoid + length * length / 12 * (slope_from - slope_to);
}

// What sailing a stretch came to: the integral of 1/SMG over the arc (hours
// per nautical mile times radians of arc), and the first point where the
// track cannot be sailed, if any.
struct StretchSailed {
  double slowness_arc = 0;
  bool failed = false;
  CourseSample failure{};
};

// Sails the course from `from` to `to` (both samples on it, `from` sailable),
// piece by piece in order, halving a piece that turns too much; at the first
// sample that cannot be sailed it finds, by halving between it and the last
// sailable one, where the failure begins.
template <typename Course>
StretchSailed sail_pieces(const CurrentSailing& sailing, const Course& course,
                          CourseSample from, const CourseSample& to) {
  StretchSailed sailed;
  double step = to.position - from.position;
  while (from.position < to.position) {
    const double next = from.position + step;
    // Where a step no longer moves the double on (positions far round the
    // earth), the rest is one piece.
    const bool forced = !(next > from.position);
    CourseSample end =
        forced || next >= to.position ? to : sailing.sample_on(course, next);
    if (end.triangle.failure != CurrentFailure::none) {
      CourseSample good = from;
      for (int i = 0; i < kFailureHalvings; ++i) {
        const CourseSample middle =
            sailing.sample_on(course, good.position + (end.position - good.position) / 2);
        if (middle.triangle.failure != CurrentFailure::none) {
          end = middle;
        } else {
          good = middle;
        }
      }
      sailed.failed = true;
      sailed.failure = end;
      return sailed;
    }
    if (!forced && !piece_whole(from, end)) {
      step = (end.position - from.position) / 2;
      continue;
    }
    sailed.slowness_arc += piece_slowness_arc(from, end);
    step = 2 * (end.position - from.position);
    from = end;
  }
  return sailed;
}

// Beyond this arc a course may come round to itself (a geodesic's circuit on
// an ellipsoid is a little shorter than a turn).
inline constexpr double kLongestUnwound = 0.99 * kTwoPi;

// A course's circuit, and the slowness of sailing it once, measured when a
// stretch first needs them (a direct track round the earth many times).
struct CircuitSailed {
  bool measured = false;
  double arc = 0;
  bool sailed = false;
  StretchSailed once{};
};

// Sails a stretch as sail_pieces does; a stretch longer than a circuit of
// its course is its whole circuits, each sailed alike (the course repeats,
// and so does the integrand), and the rest.
template <typename Course>
StretchSailed sail_stretch(const CurrentSailing& sailing, const Course& course,
                           const CourseSample& from, const CourseSample& to,
                           CircuitSailed* circuit) {
  const double length = to.position - from.position;
  // The usual stretch, between two points of a table: one whole piece.
  if (length > 0 && length <= kLongestUnwound &&
      to.triangle.failure == CurrentFailure::none && piece_whole(from, to)) {
    StretchSailed sailed;
    sailed.slowness_arc = piece_slowness_arc(from, to);
    return sailed;
  }
  if (!(length > kLongestUnwound)) return sail_pieces(sailing, course, from, to);
  if (!circuit->measured) {
    circuit->arc = circuit_arc(course);
    circuit->measured = true;
  }
  if (!(length > circuit->arc)) return sail_pieces(sailing, course, from, to);
  if (!circuit->sailed) {
    circuit->once = sail_pieces(sailing, course, from,
                                sailing.sample_on(course, from.position + circuit->arc));
    circuit->sailed = true;
  }
  if (circuit->once.failed) return circuit->once;
  const double circuits = std::floor(length / circuit->arc);
  StretchSailed sailed =
      sail_pieces(sailing, course,
                  sailing.sample_on(course, from.position + circuits * circuit->arc), to);
  sailed.slowness_arc += circuits * circuit->once.slowness_arc;
  return sailed;
}

// The minutes of a stretch whose slowness integral is `slowness_arc`.
inline double minutes_of_slowness(double slowness_arc) {
  return nautical_miles_of_arc(slowness_arc) * static_cast<double>(kMinutesPerHour);
}

}  // namespace gcnav
