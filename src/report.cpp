#include "report.h"

#include "constants.h"
#include "earth.h"
#include "notation.h"
#include "routes.h"
#include "text.h"
#include "track.h"

namespace gcnav {
namespace {

constexpr double kPercent = 100.0;
constexpr double kStatuteMilesPerKilometre = 1 / kKilometresPerStatuteMile;

// ---- routes

// A route's ends: the problem's two points, and the track's length and the
// heading to steer at each end.
RouteEnds route_ends(const NavProblem& problem, const Track& track) {
  RouteEnds ends{};
  ends.departure_colatitude = problem.departure_colatitude;
  ends.departure_longitude = problem.departure_longitude;
  ends.departure_heading = track.departure_heading;
  ends.arrival_colatitude = problem.arrival_colatitude;
  ends.arrival_longitude = problem.arrival_longitude;
  ends.arrival_heading = track.arrival_heading;
  ends.arrival_heading_degrees = track.arrival_heading_degrees;
  ends.distance_arc = track.distance_arc;
  return ends;
}

// The track of a direct problem as it is sailed: its length, the heading
// sailed from the departure (within one turn) and the heading on arriving.
Track sailed_track(const Leg& leg) {
  const Waypoint arrival = end_of(leg);
  Track track{};
  track.distance_arc = leg.length_arc;
  track.departure_heading = wrap_positive(leg.ends.departure_heading, kTwoPi);
  track.arrival_heading = arrival.heading;
  track.arrival_heading_degrees =
      static_cast<double>(radians_to_degrees(arrival.heading));
  return track;
}

// The route of a direct problem already reported: the departure, the points
// at the table's interval along the track, and the arrival as reported.
void route_direct(const ReportSettings& settings, const NavProblem& problem) {
  const Leg legs[] = {direct_leg(settings.earth, problem)};
  begin_route(settings.routes, route_ends(problem, sailed_track(legs[0])));
  walk_track(legs, route_spacing(legs[0].length_arc, settings.table_interval),
             [&](const TrackPoint& point) { add_route_point(settings.routes, point); });
  end_route(settings.routes);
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

// An inverse route begins with the report; the table adds its waypoints and
// ends it.
void report_inverse(const ReportSettings& settings, NavProblem* problem, std::FILE* out) {
  const Track track = track_on(settings.earth, *problem);
  problem->distance_arc = track.distance_arc;
  problem->departure_heading = track.departure_heading;
  problem->arrival_angle = track.arrival_angle;
  write_track(track, out);
  if (settings.sailings) write_sailings(sailings_on(settings.earth, *problem), out);
  if (settings.routes != nullptr)
    begin_route(settings.routes, route_ends(*problem, track));
}

}  // namespace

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
  const Leg legs[] = {inverse_leg(settings.earth, *problem)};
  walk_track(legs, table_spacing(problem->distance_arc, settings.table_interval),
             [&](const TrackPoint& point) {
               write_waypoint(point.waypoint, point.run_arc, problem->distance_arc, out);
               if (settings.routes != nullptr) {
                 add_route_point(settings.routes, point);
               }
             });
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
