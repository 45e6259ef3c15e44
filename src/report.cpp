#include "report.h"

#include <cmath>
#include <cstddef>
#include <span>

#include "calendar.h"
#include "constants.h"
#include "earth.h"
#include "notation.h"
#include "passage.h"
#include "routes.h"
#include "text.h"
#include "track.h"

namespace gcnav {
namespace {

constexpr double kPercent = 100.0;
constexpr double kStatuteMilesPerKilometre = 1 / kKilometresPerStatuteMile;
constexpr int kDistanceWidth = 8;        // a problem's distance, "%8.3f"
constexpr int kVoyageDistanceWidth = 9;  // a voyage's, "%9.3f"

// "NM naut. miles, KM km, MI miles\n", each to three decimals.
void append_distances(TextLine* line, double nautical_miles, int width) {
  const double kilometres = nautical_miles * kKilometresPerNauticalMile;
  const double statute_miles = kilometres * kStatuteMilesPerKilometre;
  append_fixed(line, nautical_miles, width, 3);
  append_text(line, " naut. miles, ");
  append_fixed(line, kilometres, width, 3);
  append_text(line, " km, ");
  append_fixed(line, statute_miles, width, 3);
  append_text(line, " miles\n");
}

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

// A problem's route begins with its departure; a voyage's later legs go on
// with theirs, the joint, in the voyage's one route.
void begin_leg_route(const ReportSettings& settings, const RouteEnds& ends) {
  if (settings.continues_route) {
    continue_route(settings.routes, ends, settings.run_before_nautical_miles);
  } else {
    begin_route(settings.routes, ends, settings.voyage);
  }
}

// A voyage's route ends after its last leg (end_voyage_route).
void end_leg_route(const ReportSettings& settings) {
  if (!settings.voyage) end_route(settings.routes);
}

// The route of a direct problem already reported: the departure, the points
// at the table's interval (or where the track crosses the meridians) along the
// track, and the arrival as reported.
void route_direct(const ReportSettings& settings, const NavProblem& problem) {
  const Leg legs[] = {direct_leg(settings.earth, problem)};
  begin_leg_route(settings, route_ends(problem, sailed_track(legs[0])));
  const Spacing spacing =
      settings.meridian_degrees > 0
          ? meridian_spacing(legs, legs[0].length_arc, settings.meridian_degrees,
                             SpacingFor::route)
          : route_spacing(legs[0].length_arc, settings.table_interval);
  walk_track(legs, spacing,
             [&](const TrackPoint& point) { add_route_point(settings.routes, point); });
  end_leg_route(settings);
}

// ---- composite tracks

bool composite_sailed(const Composite& composite) {
  return composite.kind == CompositeKind::composite;
}

// The composite track of an inverse problem, or none without a limit.
Composite composite_of(const ReportSettings& settings, const NavProblem& problem) {
  if (!(settings.limit_degrees > 0)) {
    Composite none{};
    none.kind = CompositeKind::within;
    return none;
  }
  return composite_on(settings.earth, problem, settings.limit_degrees);
}

// The track an inverse problem's table and route follow: the great circle,
// or the composite track's three legs.
struct InverseTrack {
  Leg legs[kCompositeLegs];
  std::size_t count;
  double length_arc;
};

InverseTrack inverse_track(const ReportSettings& settings, const NavProblem& problem) {
  InverseTrack track{};
  const Composite composite = composite_of(settings, problem);
  if (composite_sailed(composite)) {
    composite_legs(settings.earth, composite, track.legs);
    track.count = kCompositeLegs;
    track.length_arc = composite.length_arc;
  } else {
    track.legs[0] = inverse_leg(settings.earth, problem);
    track.count = 1;
    track.length_arc = problem.distance_arc;
  }
  return track;
}

// A route follows the composite track from its first heading to its last.
Track composite_as_track(const Composite& composite) {
  Track track{};
  track.distance_arc = composite.length_arc;
  track.departure_heading = composite.departure_heading;
  track.arrival_heading = composite.arrival_heading;
  track.arrival_heading_degrees = composite.arrival_heading_degrees;
  return track;
}

// ---- times

// The time a stretch of the run takes: "%4d d %2d h %2d min".
void append_time_taken(TextLine* line, double minutes) {
  const std::int64_t whole = whole_minutes(minutes);
  if (whole == kBeyondCalendar) {
    append_text(line, "more than 9999 years");
    return;
  }
  append_int(line, static_cast<int>(whole / kMinutesPerDay), 4);
  append_text(line, " d ");
  append_int(line, static_cast<int>(whole % kMinutesPerDay / kMinutesPerHour), 2);
  append_text(line, " h ");
  append_int(line, static_cast<int>(whole % kMinutesPerHour), 2);
  append_text(line, " min");
}

// A minute of the calendar in UTC: "YYYY-MM-DD HH:MMZ".
void append_time_of_day(TextLine* line, std::int64_t minute, DayPage* page) {
  if (minute == kBeyondCalendar) {
    append_text(line, "after 9999-12-31 23:59Z");
    return;
  }
  append_minute(line, minute, page);
  append_char(line, 'Z');
}

// The time on passage of `nautical_miles` sailed after a run of
// `run_before`, and with a departure time the time of arrival (and of
// departure, for a leg).
//
// A voyage's totals (without the departure) give the time from its
// departure to its arrival, and its speed only when every leg sailed at it.
void write_passage_times(const PassagePlan& plan, double run_before,
                         double nautical_miles, bool with_departure, std::FILE* out,
                         bool one_speed = true) {
  TextLine line;
  append_text(&line, "Time on passage ");
  append_time_taken(&line, with_departure ? minutes_to_sail(plan, nautical_miles)
                                          : minutes_at_run(plan, nautical_miles));
  if (one_speed) {
    append_text(&line, " at ");
    append_fixed(&line, plan.speed_knots, 6, 2);
    append_text(&line, " knots");
  }
  append_char(&line, '\n');
  if (plan.dated) {
    DayPage page;
    if (with_departure) {
      append_text(&line, "Departure time   ");
      append_time_of_day(&line, minute_reached(plan, minutes_at_run(plan, run_before)),
                         &page);
      append_char(&line, '\n');
    }
    append_text(&line, "Arrival time     ");
    append_time_of_day(
        &line, minute_reached(plan, minutes_at_run(plan, run_before + nautical_miles)),
        &page);
    append_char(&line, '\n');
  }
  write_line(line, out);
}

void write_leg_times(const ReportSettings& settings, const NavProblem& problem,
                     std::FILE* out) {
  if (!(settings.passage.speed_knots > 0)) return;
  write_passage_times(settings.passage, settings.run_before_nautical_miles,
                      leg_nautical_miles(problem), true, out);
}

// The table's line, with the time to reach the waypoint from the departure
// of the voyage, or its time of arrival.
void write_timed_waypoint(const ReportSettings& settings, const Waypoint& waypoint,
                          double position, double distance_arc, DayPage* page,
                          std::FILE* out);

// ---- reports

void report_direct(const ReportSettings& settings, NavProblem* problem, std::FILE* out) {
  const Arrival arrival = arrival_on(settings.earth, *problem);
  problem->arrival_colatitude = arrival.colatitude;
  problem->arrival_longitude = arrival.longitude;
  problem->arrival_angle = arrival.arrival_angle;
  // A direct problem sailed backwards sails the same distance.
  problem->sailed_arc = std::fabs(problem->distance_arc);
  write_arrival(arrival, out);
  write_leg_times(settings, *problem, out);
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
  const Composite composite = composite_of(settings, *problem);
  if (settings.limit_degrees > 0) write_composite(composite, settings.limit_degrees, out);
  const bool composite_track = composite_sailed(composite);
  problem->sailed_arc = composite_track ? composite.length_arc : track.distance_arc;
  write_leg_times(settings, *problem, out);
  if (settings.routes != nullptr) {
    begin_leg_route(
        settings,
        route_ends(*problem, composite_track ? composite_as_track(composite) : track));
  }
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
  const InverseTrack track = inverse_track(settings, *problem);
  const std::span<const Leg> legs(track.legs, track.count);
  const Spacing spacing =
      settings.meridian_degrees > 0
          ? meridian_spacing(legs, track.length_arc, settings.meridian_degrees,
                             SpacingFor::table)
          : table_spacing(track.length_arc, settings.table_interval);
  auto add_to_route = [&](const TrackPoint& point) {
    if (settings.routes != nullptr) {
      add_route_point(settings.routes, point);
    }
  };
  if (settings.passage.speed_knots > 0) {
    DayPage page;
    walk_track(legs, spacing, [&](const TrackPoint& point) {
      write_timed_waypoint(settings, point.waypoint, point.run_arc, track.length_arc,
                           &page, out);
      add_to_route(point);
    });
  } else {
    walk_track(legs, spacing, [&](const TrackPoint& point) {
      write_waypoint(point.waypoint, point.run_arc, track.length_arc, out);
      add_to_route(point);
    });
  }
  if (settings.routes != nullptr) end_leg_route(settings);
}

double leg_nautical_miles(const NavProblem& problem) {
  return nautical_miles_of_arc(problem.sailed_arc);
}

void end_voyage_route(const ReportSettings& settings) {
  if (settings.routes != nullptr) end_route(settings.routes);
}

void write_voyage_totals(const ReportSettings& settings, long legs, double nautical_miles,
                         std::FILE* out) {
  TextLine line;
  append_text(&line, "Voyage of ");
  append_int(&line, static_cast<int>(legs), 0);
  append_text(&line, legs == 1 ? " leg " : " legs ");
  append_distances(&line, nautical_miles, kVoyageDistanceWidth);
  write_line(line, out);
  if (settings.passage.speed_knots > 0) {
    write_passage_times(settings.passage, 0, nautical_miles, false, out,
                        settings.one_speed);
  }
}

namespace {

// 50°22'00" N 5°12'00" W: a place as the route files name it, with the
// report's degree sign.
void append_place_name(TextLine* line, double colatitude, double longitude) {
  const auto append_part = [line](DmsAngle angle, char letter) {
    append_int(line, magnitude(angle.degrees), 0);
    append_degree_sign(line);
    append_two_digits(line, magnitude(angle.minutes));
    append_char(line, '\'');
    append_two_digits(line, magnitude(angle.seconds));
    append_text(line, "\" ");
    append_char(line, letter);
  };
  const DmsAngle latitude = latitude_dms(colatitude);
  append_part(latitude, north_south_letter(latitude));
  append_char(line, ' ');
  const DmsAngle east = dms_of(longitude_within_half_turn(longitude));
  append_part(east, east_west_letter(east));
}

void append_waypoint_name(TextLine* line, const LegEndName& end) {
  if (end.name.empty()) {
    append_place_name(line, end.colatitude, end.longitude);
  } else {
    append_name(line, end.name);
  }
}

}  // namespace

void write_leg_title(long leg, const LegEndName& from, const LegEndName& to,
                     std::FILE* out) {
  TextLine line;
  append_text(&line, "Leg ");
  append_int(&line, static_cast<int>(leg), 0);
  append_text(&line, ": ");
  append_waypoint_name(&line, from);
  append_text(&line, " to ");
  append_waypoint_name(&line, to);
  append_char(&line, '\n');
  write_line(line, out);
}

void write_speed_from_file(double knots, std::FILE* out) {
  TextLine line;
  append_text(&line, "Speed ");
  append_fixed(&line, knots, 6, 2);
  append_text(&line, " knots from the route file\n");
  write_line(line, out);
}

void write_departure_from_file(const PassagePlan& plan, std::FILE* out) {
  TextLine line;
  DayPage page;
  append_text(&line, "Departure ");
  append_time_of_day(&line, minute_reached(plan, 0), &page);
  append_text(&line, " from the route file\n");
  write_line(line, out);
}

void write_stay_from_file(const LegEndName& place, double minutes, std::FILE* out) {
  TextLine line;
  append_text(&line, "Stay at ");
  append_waypoint_name(&line, place);
  append_char(&line, ' ');
  append_time_taken(&line, minutes);
  append_text(&line, " from the route file\n");
  write_line(line, out);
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
  TextLine line;
  append_text(&line, "Distance ");
  append_distances(&line, nautical_miles_of_arc(track.distance_arc), kDistanceWidth);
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

namespace {

// The limit as the positions print their angles, without a hemisphere.
void append_limit(TextLine* line, double limit_degrees) {
  const DmsAngle limit = degrees_to_dms(limit_degrees);
  append_dms(line, limit.degrees, limit.minutes, limit.seconds);
}

// Where a composite track reaches or leaves the limit, and how far along it.
void write_limit_point(std::string_view label, const Composite& composite,
                       double longitude, double run_arc, std::FILE* out) {
  TextLine line;
  append_text(&line, label);
  append_place(&line, composite.limit_colatitude, longitude);
  append_text(&line, ", ");
  append_fixed(&line, nautical_miles_of_arc(run_arc), 9, 3);
  append_text(&line, " naut. miles from departure\n");
  write_line(line, out);
}

}  // namespace

void write_composite(const Composite& composite, double limit_degrees, std::FILE* out) {
  TextLine line;
  append_text(&line, "Composite track ");
  switch (composite.kind) {
    case CompositeKind::within:
      append_text(&line, "none: the great circle stays within ");
      append_limit(&line, limit_degrees);
      break;
    case CompositeKind::departure_beyond:
    case CompositeKind::arrival_beyond:
      append_text(&line, composite.kind == CompositeKind::departure_beyond
                             ? "none: the departure lies beyond "
                             : "none: the arrival lies beyond ");
      append_limit(&line, limit_degrees);
      break;
    case CompositeKind::composite:
      append_fixed(&line, nautical_miles_of_arc(composite.length_arc), 8, 3);
      append_text(&line, " naut. miles, course ");
      append_heading_of(&line, composite.departure_heading);
      append_text(&line, ", ");
      append_fixed(&line, composite.excess_nautical_miles, 8, 3);
      append_text(&line, " naut. miles longer\n");
      write_line(line, out);
      write_limit_point("Limit reached at ", composite, composite.reached_longitude,
                        composite.before_arc, out);
      write_limit_point("Limit left at    ", composite, composite.left_longitude,
                        composite.before_arc + composite.along_arc, out);
      return;
  }
  append_char(&line, '\n');
  write_line(line, out);
}

namespace {

// "(KM PERCENT) Now at POSITION, Heading HEADING", without its line end.
void append_waypoint(TextLine* line, const Waypoint& waypoint, double position,
                     double distance_arc) {
  const double kilometres =
      static_cast<double>(radians_to_degrees(position) * kNauticalMilesPerDegree *
                          kKilometresPerNauticalMile);
  const double percentage = kPercent * position / distance_arc;
  append_char(line, '(');
  append_fixed(line, kilometres, 5, 0);
  append_text(line, " km ");
  append_fixed(line, percentage, 4, 1);
  append_text(line, "%) Now at ");
  append_place(line, waypoint.colatitude, waypoint.longitude);
  append_text(line, ", Heading ");
  append_heading_of(line, waypoint.heading);
}

void write_timed_waypoint(const ReportSettings& settings, const Waypoint& waypoint,
                          double position, double distance_arc, DayPage* page,
                          std::FILE* out) {
  TextLine line;
  append_waypoint(&line, waypoint, position, distance_arc);
  const PassagePlan& plan = settings.passage;
  const double minutes = minutes_at_run(
      plan, settings.run_before_nautical_miles + nautical_miles_of_arc(position));
  if (plan.dated) {
    append_text(&line, ", ETA ");
    append_time_of_day(&line, minute_reached(plan, minutes), page);
  } else {
    append_text(&line, ", after ");
    append_time_taken(&line, minutes);
  }
  append_char(&line, '\n');
  write_line(line, out);
}

}  // namespace

void write_waypoint(const Waypoint& waypoint, double position, double distance_arc,
                    std::FILE* out) {
  TextLine line;
  append_waypoint(&line, waypoint, position, distance_arc);
  append_char(&line, '\n');
  write_line(line, out);
}

}  // namespace gcnav
