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

void report_direct(const ReportSettings& settings, NavProblem* problem, std::FILE* out) {
  const Arrival arrival = arrival_on(settings.earth, *problem);
  problem->arrival_colatitude = arrival.colatitude;
  problem->arrival_longitude = arrival.longitude;
  problem->arrival_angle = arrival.arrival_angle;
  write_arrival(arrival, out);
}

void report_inverse(const ReportSettings& settings, NavProblem* problem, std::FILE* out) {
  const Track track = track_on(settings.earth, *problem);
  problem->distance_arc = track.distance_arc;
  problem->departure_heading = track.departure_heading;
  problem->arrival_angle = track.arrival_angle;
  write_track(track, out);
  if (settings.sailings) write_sailings(sailings_between(settings.earth, *problem), out);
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
