#include "report.h"

#include <cmath>
#include <cstddef>
#include <span>

#include "calendar.h"
#include "constants.h"
#include "earth.h"
#include "notation.h"
#include "passage.h"
#include "record.h"
#include "routes.h"
#include "table.h"
#include "text.h"
#include "track.h"

namespace gcnav {
namespace {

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

// ---- composite tracks

bool composite_sailed(const Composite& composite) {
  return composite.kind == CompositeKind::composite;
}

// The composite track of an inverse problem, or none without a limit. A leg
// sailed as a rhumb line has none: its latitude runs steadily from one end's
// to the other's, so it keeps within any limit that both ends keep within.
Composite composite_of(const RunConfig& run, const NavProblem& problem) {
  if (!(run.limit_degrees > 0)) {
    Composite none{};
    none.kind = CompositeKind::within;
    return none;
  }
  Composite composite = composite_on(run.earth, problem, run.limit_degrees);
  if (sailed_as_rhumb(problem) && (composite.kind == CompositeKind::within ||
                                   composite.kind == CompositeKind::composite)) {
    composite.kind = CompositeKind::rhumb_line;
  }
  return composite;
}

// The track an inverse problem's table and route follow: the great circle,
// or the composite track's three legs.
struct InverseTrack {
  Leg legs[kCompositeLegs];
  std::size_t count;
  double length_arc;
};

InverseTrack inverse_track(const RunConfig& run, const NavProblem& problem) {
  InverseTrack track{};
  const Composite composite = composite_of(run, problem);
  if (composite_sailed(composite)) {
    composite_legs(run.earth, composite, track.legs);
    track.count = kCompositeLegs;
    track.length_arc = composite.length_arc;
  } else {
    track.legs[0] = sailed_as_rhumb(problem) ? rhumb_leg(run.earth, problem)
                                             : inverse_leg(run.earth, problem);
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

// ---- the leg's record

// A direct problem's leg as it is sailed: from the departure on the heading
// sailed (within one turn) to the arrival reported, with the heading on
// arriving.
LegRecord direct_leg_record(const RunConfig& run, const LegPlace& place,
                            const NavProblem& problem, const Leg& leg) {
  const Waypoint arriving = end_of(leg);
  const Waypoint departure{problem.departure_colatitude, problem.departure_longitude,
                           wrap_positive(leg.ends.departure_heading, kTwoPi)};
  const Waypoint arrival{problem.arrival_colatitude, problem.arrival_longitude,
                         arriving.heading};
  return leg_record(run, place, departure, arrival, heading_degrees_of(arriving.heading),
                    leg.length_arc, std::span<const Leg>(&leg, 1));
}

// An inverse problem's leg: the great circle, or the composite track from
// its first heading to its last.
LegRecord inverse_leg_record(const RunConfig& run, const LegPlace& place,
                             const NavProblem& problem, const Track& track,
                             std::span<const Leg> legs) {
  const Waypoint departure{problem.departure_colatitude, problem.departure_longitude,
                           track.departure_heading};
  const Waypoint arrival{problem.arrival_colatitude, problem.arrival_longitude,
                         track.arrival_heading};
  return leg_record(run, place, departure, arrival, track.arrival_heading_degrees,
                    track.distance_arc, legs);
}

// The points of a direct problem's route: at the table's interval (or where
// the track crosses the meridians) along the track.
void route_direct(const RunConfig& run, const LegRecord& record, const Leg& leg,
                  Routes* routes) {
  const Leg legs[] = {leg};
  const Spacing spacing = run.meridian_degrees > 0
                              ? meridian_spacing(legs, leg.length_arc,
                                                 run.meridian_degrees, SpacingFor::route)
                              : route_spacing(leg.length_arc, run.table_interval);
  walk_records(run, record, legs, spacing, leg.length_arc,
               [&](const PointRecord& point) { add_route_point(routes, point); });
}

// ---- times

// The time on passage of a leg or a voyage, and with a departure time the
// time of arrival (and of departure, for a leg), as the records of its ends
// have them.
//
// A voyage whose legs sailed at speeds of their own, or stayed in port,
// names no one speed for its totals.
void write_passage_times(const PassagePlan& plan, double minutes_taken,
                         const PointRecord* departure, const PointRecord& arrival,
                         std::FILE* out, bool one_speed = true) {
  TextLine line;
  append_text(&line, "Time on passage ");
  append_time_taken(&line, minutes_taken);
  if (one_speed) {
    append_text(&line, " at ");
    append_fixed(&line, plan.speed_knots, 6, 2);
    append_text(&line, " knots");
  }
  append_char(&line, '\n');
  if (plan.dated) {
    DayPage page;
    if (departure != nullptr) {
      append_text(&line, "Departure time   ");
      append_time_of_day(&line, departure->minute, &page);
      append_char(&line, '\n');
    }
    append_text(&line, "Arrival time     ");
    append_time_of_day(&line, arrival.minute, &page);
    append_char(&line, '\n');
  }
  write_line(line, out);
}

// "Current SET at DRIFT knots", which every line of a current begins with.
void append_current(TextLine* line, const Current& current) {
  append_text(line, "Current ");
  append_heading_of(line, current.set);
  append_text(line, " at ");
  append_fixed(line, current.drift_knots, 5, 2);
  append_text(line, " knots");
}

// "Current SET at DRIFT knots: course to steer HEADING, speed made good SMG
// knots", at the leg's departure.
void write_current(const Current& current, const PointRecord& departure, std::FILE* out) {
  TextLine line;
  append_current(&line, current);
  append_text(&line, ": course to steer ");
  append_heading_of(&line, departure.course_to_steer);
  append_text(&line, ", speed made good ");
  append_fixed(&line, departure.speed_made_good, 6, 2);
  append_text(&line, " knots\n");
  write_line(line, out);
}

void write_leg_times(const RunConfig& run, const LegRecord& leg, std::FILE* out) {
  const PassagePlan& plan = plan_of(run, leg.place);
  if (!(plan.speed_knots > 0)) return;
  write_passage_times(plan, leg.leg_minutes, &leg.departure, leg.arrival, out);
  const Current& current = current_of(run, leg.place);
  if (current.given) write_current(current, leg.departure, out);
}

// ---- reports

void report_direct(const RunConfig& run, const LegPlace& place, Routes* routes,
                   NavProblem* problem, LegRecord* record, std::FILE* out) {
  const bool rhumb = sailed_as_rhumb(*problem);
  const Arrival arrival =
      rhumb ? rhumb_arrival_on(run.earth, *problem) : arrival_on(run.earth, *problem);
  problem->arrival_colatitude = arrival.colatitude;
  problem->arrival_longitude = arrival.longitude;
  problem->arrival_angle = arrival.arrival_angle;
  // A direct problem sailed backwards sails the same distance.
  problem->sailed_arc = std::fabs(problem->distance_arc);
  write_arrival(arrival, out);
  if (rhumb) write_rhumb_sailed(out);
  // The plain calculator needs no record of the leg.
  if (routes == nullptr && !(plan_of(run, place).speed_knots > 0)) return;
  const Leg leg = direct_leg(run.earth, *problem);
  *record = direct_leg_record(run, place, *problem, leg);
  record->arrival.loxodrome = on_rhumb_line(leg);
  write_leg_times(run, *record, out);
  if (routes == nullptr) return;
  begin_leg_route(routes, *record);
  route_direct(run, *record, leg, routes);
  end_leg_route(routes, *record);
}

// An inverse route begins with the report; the table adds its waypoints and
// ends it.
void report_inverse(const RunConfig& run, const LegPlace& place, Routes* routes,
                    NavProblem* problem, LegRecord* record, std::FILE* out) {
  const bool rhumb = sailed_as_rhumb(*problem);
  const Track track =
      rhumb ? rhumb_track_on(run.earth, *problem) : track_on(run.earth, *problem);
  problem->distance_arc = track.distance_arc;
  problem->departure_heading = track.departure_heading;
  problem->arrival_angle = track.arrival_angle;
  write_track(track, out);
  if (rhumb) write_rhumb_sailed(out);
  if (run.sailings) write_sailings(sailings_on(run.earth, *problem), out);
  const Composite composite = composite_of(run, *problem);
  if (run.limit_degrees > 0) write_composite(composite, run.limit_degrees, out);
  const bool composite_track = composite_sailed(composite);
  problem->sailed_arc = composite_track ? composite.length_arc : track.distance_arc;
  // With a current the leg's time is sailed along its track now, for the
  // time on passage.
  InverseTrack sailed{};
  if (current_of(run, place).given) sailed = inverse_track(run, *problem);
  *record = inverse_leg_record(run, place, *problem,
                               composite_track ? composite_as_track(composite) : track,
                               std::span<const Leg>(sailed.legs, sailed.count));
  record->arrival.loxodrome = rhumb;
  write_leg_times(run, *record, out);
  if (routes != nullptr) begin_leg_route(routes, *record);
}

}  // namespace

bool report_problem(const RunConfig& run, const LegPlace& place, Routes* routes,
                    NavProblem* problem, LegRecord* leg, std::FILE* out) {
  if (problem->heading_given != 0) {
    report_direct(run, place, routes, problem, leg, out);
    return false;
  }
  report_inverse(run, place, routes, problem, leg, out);
  return true;
}

void report_table(const RunConfig& run, const LegRecord& leg, Routes* routes,
                  const NavProblem* problem, std::FILE* out) {
  const InverseTrack track = inverse_track(run, *problem);
  const std::span<const Leg> legs(track.legs, track.count);
  const Spacing spacing =
      run.meridian_degrees > 0
          ? meridian_spacing(legs, track.length_arc, run.meridian_degrees,
                             SpacingFor::table)
          : (sailed_as_rhumb(*problem) ? rhumb_table_spacing : table_spacing)(
                track.length_arc, run.table_interval);
  TableSink table(plan_of(run, leg.place), current_of(run, leg.place), out);
  if (routes != nullptr) {
    walk_records(run, leg, legs, spacing, track.length_arc,
                 [&](const PointRecord& point) {
                   table.add(point);
                   add_route_point(routes, point);
                 });
    end_leg_route(routes, leg);
  } else {
    walk_records(run, leg, legs, spacing, track.length_arc,
                 [&](const PointRecord& point) { table.add(point); });
  }
}

CurrentBlock current_block(const RunConfig& run, const LegPlace& place,
                           const NavProblem& problem) {
  CurrentBlock block;
  // Slower than the boat, a stream leaves a heading on every course.
  const Current& current = current_of(run, place);
  if (!current.given || current.drift_knots < plan_of(run, place).speed_knots) {
    return block;
  }
  double minutes_at_legs[kCompositeLegs] = {};
  double minutes = 0;
  if (problem.heading_given != 0) {
    const Leg leg = direct_leg(run.earth, problem);
    return sail_track(run, place, std::span<const Leg>(&leg, 1), minutes_at_legs,
                      &minutes);
  }
  NavProblem solved = problem;
  // Laid out as the report lays it out: a rhumb-line leg has its own length.
  const Track track = sailed_as_rhumb(problem) ? rhumb_track_on(run.earth, solved)
                                               : track_on(run.earth, solved);
  solved.distance_arc = track.distance_arc;
  solved.departure_heading = track.departure_heading;
  solved.arrival_angle = track.arrival_angle;
  const InverseTrack legs = inverse_track(run, solved);
  return sail_track(run, place, std::span<const Leg>(legs.legs, legs.count),
                    minutes_at_legs, &minutes);
}

double leg_nautical_miles(const NavProblem& problem) {
  return nautical_miles_of_arc(problem.sailed_arc);
}

void write_voyage_totals(const RunConfig& run, long legs, double nautical_miles,
                         const PointRecord& last_arrival, std::FILE* out,
                         const VoyagePlan& voyage_plan) {
  TextLine line;
  append_text(&line, "Voyage of ");
  append_int(&line, static_cast<int>(legs), 0);
  append_text(&line, legs == 1 ? " leg " : " legs ");
  append_distances(&line, nautical_miles, kVoyageDistanceWidth);
  write_line(line, out);
  const PassagePlan& plan =
      voyage_plan.last_leg != nullptr ? *voyage_plan.last_leg : run.passage;
  if (plan.speed_knots > 0) {
    write_passage_times(plan, last_arrival.elapsed_minutes, nullptr, last_arrival, out,
                        voyage_plan.one_speed);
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

void write_current_from_file(const Current& current, std::FILE* out) {
  TextLine line;
  append_current(&line, current);
  append_text(&line, " from the route file\n");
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

void write_rhumb_sailed(std::FILE* out) {
  TextLine line;
  append_text(&line, "Sailed as a rhumb line\n");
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
    case CompositeKind::rhumb_line:
      append_text(&line, "none: the rhumb line stays within ");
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

}  // namespace gcnav
