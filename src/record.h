// One record per point of a track, computed once and handed to every sink.
//
// The walk along a leg (track.h) gives positions and headings; here each
// becomes a PointRecord that says all a sink may print of the point: where
// it is and the heading to steer, how far the leg and the voyage have run,
// how far the leg has to go, and with the run's passage plan the time to
// reach it and its time of arrival. The report's waypoint table (table.h)
// and every route format (routes.h) print from these records and derive
// nothing of their own, so a field is added here once and printed by the
// sinks that want it.
//
// Times are worked out from the distance run, never summed point by point:
// the time to reach a point is its run from the voyage's departure over the
// speed (passage.h), or from where a route file's leg took up its own.
// With a current the speed made good changes along the track, and the time
// to reach a point is the leg's departure time plus the integral of the
// slowness (1/SMG) from the start of its leg of the track (current.h),
// carried from point to point of the walk.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "current.h"
#include "earth.h"
#include "notation.h"
#include "passage.h"
#include "problem.h"
#include "run.h"
#include "track.h"

namespace gcnav {

// A leg's two ends, and the points between them that a walk yields: the
// points of the spacing (along), and where a track of several legs turns
// from one to the next (a composite track's limit points), which is no point
// of the table: only the route formats of turning points take a turn.
enum class PointKind { departure, along, turn, arrival };

struct PointRecord {
  PointKind kind;
  Waypoint waypoint;  // the position, and the heading to steer there (radians)
  // The heading in degrees as it is printed: an arrival's as its solver
  // gives it, every other one converted from the radians.
  double heading_degrees;
  double leg_run_arc;           // from the leg's departure
  double leg_arc;               // the leg's whole length as sailed
  double run_nautical_miles;    // from the voyage's departure
  double to_go_nautical_miles;  // to the leg's arrival
  double elapsed_minutes;       // with a speed: from the voyage's departure
  std::int64_t minute;          // with a departure time: the minute reached
  // A turning point of the route, where RTZ and NMEA put a waypoint: a
  // leg's ends, a turn, a crossing of --meridians.
  bool turning;
  // The stretch of track that arrives at the point is a rhumb line (a
  // rhumb-line leg, or a composite track's run along its limit), not a
  // great circle.
  bool loxodrome;
  double course_to_steer;  // with a current: radians
  double speed_made_good;  // with a current: knots
  // The current the point's leg is sailed in (given: sailed in one), whose
  // triangle course_to_steer and speed_made_good are; at a voyage's joint
  // the leg departing from it, as its heading is.
  Current current;
  // A leg's end named in the route file it was read from (UTF-8); empty
  // for every other point.
  std::string_view name;
};

// Where a leg lies in its voyage. A problem that is no voyage's leg is a
// voyage of one leg.
struct LegPlace {
  std::int64_t number = 1;  // in the voyage, from 1
  double run_before_nautical_miles = 0;
  double minutes_before = 0;  // with a current: the legs before, sailed
  bool voyage = false;        // one of the legs of a voyage (--voyage)
  // A leg of a route file's voyage, whose schedule may give each leg its
  // own speed and stays before it: the leg's plan; null: the run's.
  const PassagePlan* plan = nullptr;
  // How long that voyage stays at the leg's departure before it departs
  // (in the plan's times already), for the route files' schedules.
  double stay_minutes = 0;
  // The names of the leg's ends in that file; empty for none.
  std::string_view departure_name;
  std::string_view arrival_name;
  // A leg of a route file's voyage, which the file may give a current of
  // its own: the leg's current (the command line's, the file's or none);
  // null: the run's.
  const Current* current = nullptr;
};

// The passage plan a leg sails by.
inline const PassagePlan& plan_of(const RunConfig& run, const LegPlace& place) {
  return place.plan != nullptr ? *place.plan : run.passage;
}

// The current a leg is sailed in: every sailing in a current takes it from
// here, as every time takes the plan from plan_of.
inline const Current& current_of(const RunConfig& run, const LegPlace& place) {
  return place.current != nullptr ? *place.current : run.current;
}

// A leg as the sinks receive it as it begins and as it ends: its place, its
// two ends as points, and with a speed the time the leg alone takes.
struct LegRecord {
  LegPlace place;
  PointRecord departure;
  PointRecord arrival;
  double leg_minutes;
  // With a current: the minutes from the leg's departure to the start of
  // each leg of its track (a composite track has three).
  double minutes_at_legs[kCompositeLegs];
};

// Where a track cannot be sailed against the current: the point, the arc
// run to it and what fails there.
struct CurrentBlock {
  bool blocked = false;
  CourseSample where{};
  double run_arc = 0;
};

// A leg's length, as an arc and in nautical miles (worked out once per leg).
struct LegLength {
  double arc;
  double nautical_miles;
};
inline LegLength leg_length(double arc) { return {arc, nautical_miles_of_arc(arc)}; }

// The record of a point `leg_run_arc` along a leg.
inline PointRecord point_record(const RunConfig& run, const LegPlace& place,
                                PointKind kind, const Waypoint& waypoint,
                                double heading_degrees, double leg_run_arc,
                                const LegLength& leg) {
  PointRecord record{};
  record.kind = kind;
  record.turning = kind != PointKind::along;
  record.waypoint = waypoint;
  record.heading_degrees = heading_degrees;
  record.leg_run_arc = leg_run_arc;
  record.leg_arc = leg.arc;
  const double leg_run = nautical_miles_of_arc(leg_run_arc);
  record.run_nautical_miles = place.run_before_nautical_miles + leg_run;
  record.to_go_nautical_miles = leg.nautical_miles - leg_run;
  record.minute = kBeyondCalendar;
  const PassagePlan& plan = plan_of(run, place);
  if (plan.speed_knots > 0) {
    record.elapsed_minutes = minutes_at_run(plan, record.run_nautical_miles);
    if (plan.dated) record.minute = minute_reached(plan, record.elapsed_minutes);
  }
  return record;
}

// With a current, a record's time and the triangle at its point: the
// minutes from the voyage's departure.
inline void set_current(const PassagePlan& plan, const Current& current,
                        const CurrentTriangle& triangle, double elapsed_minutes,
                        PointRecord* record) {
  record->current = current;
  record->course_to_steer = triangle.course_to_steer;
  record->speed_made_good = triangle.speed_made_good;
  record->elapsed_minutes = elapsed_minutes;
  if (plan.dated) record->minute = minute_reached(plan, elapsed_minutes);
}

// A leg sailed in its current at its own speed through the water.
inline CurrentSailing current_sailing(const RunConfig& run, const LegPlace& place) {
  return CurrentSailing{current_of(run, place), plan_of(run, place).speed_knots};
}

// Sails the legs of a track against the current: the minutes to the start
// of each leg and to the end of the last, or where it first cannot be
// sailed.
inline CurrentBlock sail_track(const RunConfig& run, const LegPlace& place,
                               std::span<const Leg> legs,
                               double minutes_at_legs[kCompositeLegs],
                               double* track_minutes) {
  const CurrentSailing sailing = current_sailing(run, place);
  CurrentBlock block;
  double minutes = 0;
  double run_before = 0;
  for (std::size_t i = 0; i < legs.size() && !block.blocked; ++i) {
    if (i < kCompositeLegs) minutes_at_legs[i] = minutes;
    const Leg& leg = legs[i];
    with_course(leg, [&](const auto& course) {
      const CourseSample start = sailing.sample_on(course, 0);
      if (start.triangle.failure != CurrentFailure::none) {
        block = CurrentBlock{true, start, run_before};
        return;
      }
      if (!(leg.length_arc > 0)) return;
      CircuitSailed circuit;
      const StretchSailed sailed = sail_stretch(
          sailing, course, start, sailing.sample_on(course, leg.length_arc), &circuit);
      if (sailed.failed) {
        block = CurrentBlock{true, sailed.failure, run_before + sailed.failure.position};
        return;
      }
      minutes += minutes_of_slowness(sailed.slowness_arc);
    });
    run_before += leg.length_arc;
  }
  *track_minutes = minutes;
  return block;
}

// The heading in degrees as the route files and the table print it.
inline double heading_degrees_of(double heading) {
  return static_cast<double>(radians_to_degrees(heading));
}

// A leg's record from its ends: the departure with the heading sailed from
// it, the arrival with the heading on arriving (radians, and degrees as its
// solver gives them), and the leg's length as sailed.
inline LegRecord leg_record(const RunConfig& run, const LegPlace& place,
                            const Waypoint& departure, const Waypoint& arrival,
                            double arrival_heading_degrees, double leg_arc,
                            std::span<const Leg> legs) {
  const LegLength length = leg_length(leg_arc);
  LegRecord leg{};
  leg.place = place;
  leg.departure = point_record(run, place, PointKind::departure, departure,
                               heading_degrees_of(departure.heading), 0, length);
  leg.arrival = point_record(run, place, PointKind::arrival, arrival,
                             arrival_heading_degrees, leg_arc, length);
  leg.departure.name = place.departure_name;
  leg.arrival.name = place.arrival_name;
  const PassagePlan& plan = plan_of(run, place);
  const Current& current = current_of(run, place);
  if (current.given) {
    // A problem that cannot be sailed is left out before it is reported.
    sail_track(run, place, legs, leg.minutes_at_legs, &leg.leg_minutes);
    const CurrentSailing sailing = current_sailing(run, place);
    set_current(plan, current, sailing.sample(departure, 0, 0).triangle,
                place.minutes_before, &leg.departure);
    set_current(plan, current, sailing.sample(arrival, 0, 0).triangle,
                place.minutes_before + leg.leg_minutes, &leg.arrival);
  } else if (plan.speed_knots > 0) {
    leg.leg_minutes = minutes_to_sail(plan, length.nautical_miles);
  }
  return leg;
}

// Walks the legs (track.h) at the spacing and calls sink(PointRecord) at
// every point between the track's ends, in order, and at every turn from
// one leg to the next among them; `leg_arc` is the whole track's length (a
// composite track's three legs make one leg of a voyage). A crossing of
// the meridians is a turning point of the route.
template <typename Sink>
void walk_records(const RunConfig& run, const LegRecord& leg_record,
                  std::span<const Leg> legs, const Spacing& spacing, double leg_arc,
                  Sink&& sink) {
  if (legs.empty()) return;
  const LegPlace& place = leg_record.place;
  const LegLength length = leg_length(leg_arc);
  const bool crossings = spacing.stepping == Stepping::meridians;
  // With a current, the time runs on from the point before on the same leg
  // of the track, or from that leg's start.
  const Current& current = current_of(run, place);
  const CurrentSailing sailing = current_sailing(run, place);
  std::size_t on_leg = legs.size();
  CourseSample before{};
  CircuitSailed circuit;
  double minutes = 0;
  std::size_t leg = 0;
  double end_of_leg = legs[0].length_arc;
  // The turns short of `run_arc`, each with the leg it leaves.
  const auto turns_before = [&](double run_arc) {
    for (; leg + 1 < legs.size() && end_of_leg < run_arc; ++leg) {
      const Waypoint turn = end_of(legs[leg]);
      PointRecord record =
          point_record(run, place, PointKind::turn, turn,
                       heading_degrees_of(turn.heading), end_of_leg, length);
      record.loxodrome = on_rhumb_line(legs[leg]);
      if (current.given) {
        set_current(plan_of(run, place), current, sailing.sample(turn, 0, 0).triangle,
                    place.minutes_before + leg_record.minutes_at_legs[leg + 1], &record);
      }
      sink(record);
      end_of_leg += legs[leg + 1].length_arc;
    }
  };
  walk_track(legs, spacing, [&](const TrackPoint& point, const auto& course) {
    turns_before(point.run_arc);
    PointRecord record =
        point_record(run, place, PointKind::along, point.waypoint,
                     heading_degrees_of(point.waypoint.heading), point.run_arc, length);
    record.turning = crossings;
    record.loxodrome = on_rhumb_line(legs[leg]);
    if (current.given) {
      if (point.leg != on_leg) {
        on_leg = point.leg;
        before = sailing.sample_on(course, 0);
        circuit = CircuitSailed{};
        minutes = point.leg < kCompositeLegs ? leg_record.minutes_at_legs[point.leg] : 0;
      }
      const CourseSample here =
          sailing.sample_at(course, point.waypoint, point.leg_position);
      const StretchSailed sailed = sail_stretch(sailing, course, before, here, &circuit);
      minutes += minutes_of_slowness(sailed.slowness_arc);
      before = here;
      set_current(plan_of(run, place), current, here.triangle,
                  place.minutes_before + minutes, &record);
    }
    sink(record);
  });
  turns_before(leg_arc);
}

}  // namespace gcnav
