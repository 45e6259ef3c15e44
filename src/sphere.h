// Spherical triangle solver.
//
// Completes a triangle on the unit sphere from two sides a, b and their
// included angle C: the third side c and the angles A (opposite a) and B
// (opposite b). Sides are great-circle arcs and angles are vertex angles, all
// in radians. Results are unsigned: c in [0, pi], A and B in [0, pi]; which
// side of a meridian a track runs is for the caller to settle.
//
// Conventions:
//  - Inputs are taken as they come: sides are not reduced to [0, pi] and C may
//    have any sign or size (only cos C and |C| are used).
//  - The third side comes from the spherical law of cosines, or from the
//    planar law when both sides are under kFlatTriangleLimit and C lies within
//    that limit of 0 or of pi (a tiny, nearly flat triangle, where the
//    spherical law would lose every digit to cancellation).
//  - Each angle comes from the half-angle formula, unless one of its two
//    enclosing sides is at most kShortSideLimit; then it is 0, pi/2 or pi by
//    comparing side lengths (a vanishing side has no direction of its own).
//  - Every named intermediate is rounded to double before the next step.
//    Values that rounding pushes out of the domain of acos or sqrt are
//    clamped, so every finite input yields three finite results.
//
// Above the triangle, the three problems on the sphere: every result is one
// solve_triangle on the triangle North Pole, departure, arrival (or
// waypoint), with colatitudes for the sides from the pole and the difference
// of longitude or the heading for the angle between them. The solver's
// angles are unsigned; east or west is settled from the sign of a sine: of
// the heading for a longitude, of the difference of longitude for a heading.
#pragma once

#include "problem.h"

namespace gcnav {

inline constexpr double kFlatTriangleLimit = 0.0005;  // rad, about 1.7 nm
inline constexpr double kShortSideLimit = 5e-7;       // rad, about 3 m

// Stores c, then A, then B; the angles are computed from c as stored.
void solve_triangle(double a, double b, double* c, double* A, double* B, double C);

void spherical_third_side(double a, double b, double C, double* c);
void planar_third_side(double a, double b, double C, double* c);

// The angle opposite x, enclosed by y and z.
void angle_from_sides(double x, double y, double z, double* X);

// Settles the angle opposite x directly when y or z is short: returns 0 with
// the angle stored, or 1 (nothing stored) when the half-angle formula applies.
int degenerate_angle(double x, double y, double z, double* X);

// The direct problem: where the departure's heading and distance lead.
// The arrival of a track sailed backwards or past half the circumference is
// solved the short way, the same point: sail_within_half_turn brings the arc
// into [0, pi], reversing the heading (by adding pi) when it takes the other
// way round.
Arrival sphere_arrival(const NavProblem& problem);
void sail_within_half_turn(double* arc, double* heading);
// The direct problem as it is sailed forward from the departure, the whole
// distance on the heading (reversed for a negative distance): the track the
// time on passage follows, round the earth as often as the distance takes
// it. Its arrival is sphere_arrival's.
NavProblem sphere_sailed_forward(const NavProblem& problem);

// The inverse problem: the track from the departure to the arrival.
Track sphere_track(const NavProblem& problem);

// A track laid out from the departure on its solved heading, and the point
// `position` (an arc) along it with the heading to steer there.
struct SphereCourse {
  double colatitude;
  double longitude;
  double heading;
  bool eastward;  // every point lies on the same side of the departure meridian
};
SphereCourse sphere_course(const NavProblem& problem);
Waypoint waypoint_on(const SphereCourse& course, double position);
LongitudeRun longitude_run_on(const SphereCourse& course, double position);
// Along a meridian: on one meridian, or through a pole to a metre (the sine
// of its vertex's colatitude, sin(colatitude) sin(heading) anywhere along
// it, under kPoleVertexCosine): which way round the pole it goes is a matter
// of the last bits of its ends.
bool along_meridian(const SphereCourse& course);
// The arc at which the course has run `target` radians of longitude (times
// `direction`, its sign), within [from, to], and the course there: in
// closed form from the triangle pole, departure, crossing (two angles and
// the side between them), which needs no guess (track.h).
struct CrossingGuess;
double arc_at_longitude_run(const SphereCourse& course, double target, double direction,
                            double from, double to, LongitudeRun* run,
                            CrossingGuess* guess);

}  // namespace gcnav
