#include "report.h"

#include <cmath>

#include "angles.h"
#include "input.h"
#include "sphere.h"
#include "text.h"

namespace gcnav {
namespace {

constexpr double kHalfTurnDegrees = 180.0;
constexpr double kPercent = 100.0;
constexpr double kTableStepDegrees = 1.0 / 6;  // 10 nautical miles
constexpr double kShortTrackFraction = 0.2;    // a fifth of a short track

// Brings a computed longitude into [-pi, pi] by one turn at most: exactly pi
// or -pi stays, and so does a longitude that started more than a turn out.
double within_half_turn(double longitude) {
  if (longitude > kPi) return longitude - kTwoPi;
  if (longitude < -kPi) return longitude + kTwoPi;
  return longitude;
}

// The solver's angle at the pole is unsigned; a heading with an easterly
// component (positive sine) adds it, any other subtracts it.
bool heads_east(double heading) { return std::sin(heading) > 0; }

double longitude_reached(double departure_longitude, bool eastward,
                         double angle_at_pole) {
  const double longitude = eastward ? departure_longitude + angle_at_pole
                                    : departure_longitude - angle_at_pole;
  return within_half_turn(longitude);
}

// Sailing backwards or more than half way round meets the same great circle
// from the other side: whole turns are dropped, and a remainder beyond half a
// turn is sailed the short way with the heading reversed. Arcs in [0, pi] are
// left exactly as they are.
void sail_within_half_turn(double* arc, double* heading) {
  double remainder = std::fmod(*arc, kTwoPi);
  if (remainder < 0) remainder += kTwoPi;
  if (remainder > kPi) {
    remainder = kTwoPi - remainder;
    *heading += kPi;
  }
  *arc = remainder;
}

void write_distance(double distance_arc, std::FILE* out) {
  const double nautical_miles =
      static_cast<double>(radians_to_degrees(distance_arc) * kNauticalMilesPerDegree);
  const double kilometres = nautical_miles * kKilometresPerNauticalMile;
  const double statute_miles = kilometres * kStatuteMilesPerKilometre;
  TextLine line;
  append_text(&line, "Distance ");
  append_fixed(&line, nautical_miles, 8, 3);
  append_text(&line, " naut. miles, ");
  append_fixed(&line, kilometres, 8, 3);
  append_text(&line, " km, ");
  append_fixed(&line, statute_miles, 8, 3);
  append_text(&line, " miles\n");
  write_line(line, out);
}

// The angle at the arrival lies between the meridian to the pole and the
// great circle back to the departure, so travel continues at 180 degrees
// minus it; for a westward track the angle has already been reflected, and
// the same expression wrapped into [0, 360] gives the heading.
void write_headings(const NavProblem& problem, std::FILE* out) {
  TextLine line;
  append_text(&line, "Heading of departure ");
  append_heading_of(&line, problem.departure_heading);
  append_char(&line, '\n');
  const double arrival_degrees = wrap_positive(
      static_cast<double>(kHalfTurnDegrees - radians_to_degrees(problem.arrival_angle)),
      kDegreesPerTurn);
  append_text(&line, "Heading of arrival   ");
  append_heading(&line, degrees_to_dms(arrival_degrees),
                 compass_point_name(kPi - problem.arrival_angle));
  append_char(&line, '\n');
  write_line(line, out);
}

void write_waypoint(const NavProblem& waypoint, double position, double distance_arc,
                    std::FILE* out) {
  const double kilometres =
      static_cast<double>(radians_to_degrees(position) * kNauticalMilesPerDegree *
                          kKilometresPerNauticalMile);
  const double percentage = kPercent * position / distance_arc;
  TextLine line;
  append_char(&line, '(');
  append_fixed(&line, kilometres, 5, 0);
  append_text(&line, " km ");
  append_fixed(&line, percentage, 4, 1);
  append_text(&line, "%) Now at ");
  append_place(&line, waypoint.arrival_colatitude, waypoint.arrival_longitude);
  append_text(&line, ", Heading ");
  append_heading_of(&line, waypoint.arrival_angle);
  append_char(&line, '\n');
  write_line(line, out);
}

}  // namespace

void report_solution(NavProblem* problem, std::FILE* in, std::FILE* out) {
  if (problem->heading_given != 0) {
    report_direct(problem, out);
    return;
  }
  report_inverse(problem, in, out);
  write_waypoint_table(problem, out);
}

void report_direct(NavProblem* problem, std::FILE* out) {
  double arc = problem->distance_arc;
  double heading = problem->departure_heading;
  sail_within_half_turn(&arc, &heading);
  solve_triangle(problem->departure_colatitude, arc, &problem->arrival_colatitude,
                 &problem->arrival_angle, &problem->arrival_longitude, heading);
  problem->arrival_longitude = longitude_reached(
      problem->departure_longitude, heads_east(heading), problem->arrival_longitude);

  TextLine line;
  append_text(&line, "Arrival at latitude  ");
  append_latitude(&line, problem->arrival_colatitude);
  append_text(&line, "\nArrival at longitude ");
  append_longitude(&line, problem->arrival_longitude);
  append_char(&line, '\n');
  write_line(line, out);
}

void report_inverse(NavProblem* problem, std::FILE* in, std::FILE* out) {
  const double longitude_difference =
      problem->arrival_longitude - problem->departure_longitude;
  solve_triangle(problem->departure_colatitude, problem->arrival_colatitude,
                 &problem->distance_arc, &problem->arrival_angle,
                 &problem->departure_heading, longitude_difference);
  write_distance(problem->distance_arc, out);
  // The solver's angles are unsigned; an arrival to the west reflects both.
  if (std::sin(longitude_difference) < 0) {
    problem->departure_heading = kTwoPi - problem->departure_heading;
    problem->arrival_angle = kTwoPi - problem->arrival_angle;
  }
  write_headings(*problem, out);
  read_pause(in);
}

// Every waypoint is a direct problem from the departure, on the heading the
// inverse report found, over the arc run so far. The arc is a running double
// sum, so whether a last line lands exactly on the arrival (100.0 %) is
// decided by its last bits when the distance is a whole number of steps.
void write_waypoint_table(const NavProblem* problem, std::FILE* out) {
  NavProblem waypoint = *problem;
  double step = static_cast<double>(degrees_to_radians(kTableStepDegrees));
  if (step > waypoint.distance_arc) step = kShortTrackFraction * waypoint.distance_arc;
  if (!(step > 0)) return;  // coincident points: no track to tabulate

  // Every waypoint lies on the same side of the departure meridian.
  const bool eastward = heads_east(waypoint.departure_heading);
  for (double position = step; waypoint.distance_arc > position; position += step) {
    solve_triangle(waypoint.departure_colatitude, position, &waypoint.arrival_colatitude,
                   &waypoint.arrival_angle, &waypoint.arrival_longitude,
                   waypoint.departure_heading);
    waypoint.arrival_longitude = longitude_reached(waypoint.departure_longitude, eastward,
                                                   waypoint.arrival_longitude);
    // Heading to steer: the track goes on at pi minus the angle at the
    // waypoint, reflected when the waypoint lies west of the departure.
    waypoint.arrival_angle = kPi - waypoint.arrival_angle;
    if (std::sin(waypoint.arrival_longitude - waypoint.departure_longitude) < 0) {
      waypoint.arrival_angle = kTwoPi - waypoint.arrival_angle;
    }
    write_waypoint(waypoint, position, waypoint.distance_arc, out);
  }
}

}  // namespace gcnav
