#include "report.h"

#include "constants.h"
#include "ellipsoid.h"
#include "input.h"
#include "notation.h"
#include "routes.h"
#include "sphere.h"
#include "text.h"

namespace gcnav {
namespace {

constexpr double kPercent = 100.0;
constexpr double kShortTrackFraction = 0.2;  // a fifth of a short track
constexpr double kStatuteMilesPerKilometre = 1 / kKilometresPerStatuteMile;

// The table's step as an arc, by way of degrees rounded to double; a track
// shorter than the interval is cut in fifths.
double table_step(double distance_arc, double interval_nautical_miles) {
  const double step_degrees = interval_nautical_miles / kNauticalMilesPerDegree;
  const double step = static_cast<double>(degrees_to_radians(step_degrees));
  return step > distance_arc ? kShortTrackFraction * distance_arc : step;
}

double nautical_miles_of_arc(double arc) {
  return static_cast<double>(radians_to_degrees(arc) * kNauticalMilesPerDegree);
}

Arrival arrival_on(EarthModel earth, const NavProblem& problem) {
  return earth == EarthModel::wgs84 ? ellipsoid_arrival(problem)
                                    : sphere_arrival(problem);
}

Track track_on(EarthModel earth, const NavProblem& problem) {
  return earth == EarthModel::wgs84 ? ellipsoid_track(problem) : sphere_track(problem);
}

// ---- routes

// A direct route is cut at the table's interval, but never into more than
// this many steps: on the ellipsoid a direct distance may run round the
// earth many times (on the sphere a route is at most half of it, 1,080,000
// steps of the finest interval).
constexpr double kMostRouteSteps = 2097152;
constexpr double kStepRoundOff = 1e-9;

// The direct problem as it is sailed, forward from the departure: on the
// sphere the arc and heading the arrival was solved with (the short way
// round); on the ellipsoid, where a geodesic runs on past any length, a
// negative distance is the same geodesic sailed the other way.
NavProblem sailed_forward(EarthModel earth, const NavProblem& problem) {
  NavProblem sailed = problem;
  if (earth == EarthModel::sphere) {
    sail_within_half_turn(&sailed.distance_arc, &sailed.departure_heading);
  } else if (sailed.distance_arc < 0) {
    sailed.distance_arc = -sailed.distance_arc;
    sailed.departure_heading += kPi;
  }
  return sailed;
}

template <typename Course>
void route_direct_on(const ReportSettings& settings, const NavProblem& problem,
                     const NavProblem& sailed, const Course& course) {
  const double arc = sailed.distance_arc;
  const Waypoint arrival = waypoint_on(course, arc);
  RouteEnds ends{};
  ends.departure_colatitude = problem.departure_colatitude;
  ends.departure_longitude = problem.departure_longitude;
  ends.departure_heading = wrap_positive(sailed.departure_heading, kTwoPi);
  ends.arrival_colatitude = problem.arrival_colatitude;
  ends.arrival_longitude = problem.arrival_longitude;
  ends.arrival_heading = arrival.heading;
  ends.arrival_heading_degrees = static_cast<double>(radians_to_degrees(arrival.heading));
  ends.distance_arc = arc;
  begin_route(settings.routes, ends);
  double step = table_step(arc, settings.table_interval);
  if (arc / step > kMostRouteSteps) step = arc / kMostRouteSteps;
  // Whole numbers of steps, short of the arrival by more than round-off: a
  // distance of whole steps ends on the arrival itself, not a point beside it.
  const double last = arc - step * kStepRoundOff;
  for (double k = 1; step > 0 && k * step < last; ++k) {
    add_route_point(settings.routes, waypoint_on(course, k * step), k * step);
  }
  end_route(settings.routes);
}

// The route of a direct problem already reported: the departure, the points
// at the table's interval along the track, and the arrival as reported.
void route_direct(const ReportSettings& settings, const NavProblem& problem) {
  const NavProblem sailed = sailed_forward(settings.earth, problem);
  if (settings.earth == EarthModel::wgs84) {
    route_direct_on(settings, problem, sailed, ellipsoid_heading_course(sailed));
  } else {
    route_direct_on(settings, problem, sailed, sphere_course(sailed));
  }
}

// An inverse route begins with the report; the table adds its waypoints and
// ends it.
void begin_inverse_route(const ReportSettings& settings, const NavProblem& problem,
                         const Track& track) {
  RouteEnds ends{};
  ends.departure_colatitude = problem.departure_colatitude;
  ends.departure_longitude = problem.departure_longitude;
  ends.departure_heading = track.departure_heading;
  ends.arrival_colatitude = problem.arrival_colatitude;
  ends.arrival_longitude = problem.arrival_longitude;
  ends.arrival_heading = track.arrival_heading;
  ends.arrival_heading_degrees = track.arrival_heading_degrees;
  ends.distance_arc = track.distance_arc;
  begin_route(settings.routes, ends);
}

// ---- reports

void report_direct(const ReportSettings& settings, NavProblem* problem, std::FILE* out) {
  const Arrival arrival = arrival_on(settings.earth, *problem);
  problem->arrival_colatitude = arrival.colatitude;
  problem->arrival_longitude = arrival.longitude;
  problem->arrival_angle = arrival.arrival_angle;
  write_arrival(arrival, out);
  if (settings.routes != nullptr) route_direct(settings, *problem);
}

void report_inverse(const ReportSettings& settings, NavProblem* problem, std::FILE* out) {
  const Track track = track_on(settings.earth, *problem);
  problem->distance_arc = track.distance_arc;
  problem->departure_heading = track.departure_heading;
  problem->arrival_angle = track.arrival_angle;
  write_track(track, out);
  if (settings.sailings) write_sailings(sailings_between(settings.earth, *problem), out);
  if (settings.routes != nullptr) begin_inverse_route(settings, *problem, track);
}

// The position is a running double sum, so whether a last line lands exactly
// on the arrival (100.0 %) is decided by its last bits when the distance is a
// whole number of steps.
template <typename Course>
void write_table(const ReportSettings& settings, const NavProblem& problem,
                 const Course& course, std::FILE* out) {
  const double step = table_step(problem.distance_arc, settings.table_interval);
  if (!(step > 0)) return;  // coincident points: no track to tabulate
  for (double position = step; problem.distance_arc > position; position += step) {
    const Waypoint waypoint = waypoint_on(course, position);
    write_waypoint(waypoint, position, problem.distance_arc, out);
    if (settings.routes != nullptr) add_route_point(settings.routes, waypoint, position);
  }
}

}  // namespace

void report_solution(NavProblem* problem, std::FILE* in, std::FILE* out) {
  const ReportSettings plain;
  if (report_problem(plain, problem, out)) {
    read_pause(in);
    report_table(plain, problem, out);
  }
}

bool report_problem(const ReportSettings& settings, NavProblem* problem, std::FILE* out) {
  if (problem->heading_given != 0) {
    report_direct(settings, problem, out);
    return false;
  }
  report_inverse(settings, problem, out);
  return true;
}

void report_table(const ReportSettings& settings, const NavProblem* problem,
                  std::FILE* out) {
  if (settings.earth == EarthModel::wgs84) {
    write_table(settings, *problem, ellipsoid_course(*problem), out);
  } else {
    write_table(settings, *problem, sphere_course(*problem), out);
  }
  if (settings.routes != nullptr) end_route(settings.routes);
}

void write_arrival(const Arrival& arrival, std::FILE* out) {
  TextLine line;
  append_text(&line, "Arrival at latitude  ");
  append_latitude(&line, arrival.colatitude);
  append_text(&line, "\nArrival at longitude ");
  append_longitude(&line, arrival.longitude);
  append_char(&line, '\n');
  write_line(line, out);
}

void write_track(const Track& track, std::FILE* out) {
  const double nautical_miles = nautical_miles_of_arc(track.distance_arc);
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
  append_text(&line, "Heading of departure ");
  append_heading_of(&line, track.departure_heading);
  append_text(&line, "\nHeading of arrival   ");
  append_heading(&line, degrees_to_dms(track.arrival_heading_degrees),
                 compass_point_name(track.arrival_heading));
  append_char(&line, '\n');
  write_line(line, out);
}

void write_sailings(const Sailings& sailings, std::FILE* out) {
  TextLine line;
  append_text(&line, "Rhumb line ");
  append_fixed(&line, sailings.rhumb_nautical_miles, 8, 3);
  append_text(&line, " naut. miles, course ");
  append_heading_of(&line, sailings.rhumb_course);
  append_text(&line, ", ");
  append_fixed(&line, sailings.rhumb_excess_nautical_miles, 8, 3);
  append_text(&line, " naut. miles longer\nVertex ");
  if (sailings.has_vertex) {
    append_place(&line, sailings.vertex_colatitude, sailings.vertex_longitude);
    append_text(&line, ", ");
    append_fixed(&line, sailings.vertex_nautical_miles, 9, 3);
    append_text(&line, " naut. miles from departure");
    if (sailings.vertex_beyond_arrival) append_text(&line, ", beyond the arrival");
  } else {
    append_text(&line, "none: the track follows the equator");
  }
  append_char(&line, '\n');
  write_line(line, out);
}

void write_waypoint(const Waypoint& waypoint, double position, double distance_arc,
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
  append_place(&line, waypoint.colatitude, waypoint.longitude);
  append_text(&line, ", Heading ");
  append_heading_of(&line, waypoint.heading);
  append_char(&line, '\n');
  write_line(line, out);
}

}  // namespace gcnav
