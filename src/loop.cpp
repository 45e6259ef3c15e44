#include "loop.h"

#include <unistd.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "constants.h"
#include "current.h"
#include "earth.h"
#include "messages.h"
#include "record.h"
#include "report.h"
#include "routes.h"
#include "routes/read.h"

namespace gcnav {
namespace {

// ---- a voyage

// Where two legs count as joined: the departure of one within this of the
// arrival of the one before.
constexpr double kLargestJoint = 0.01;  // nautical miles, 18.52 m
// The longest voyage whose totals are written: its length in kilometres and
// statute miles (1.852 and 1.151 times the nautical miles) must stay a finite
// double, however the legs' lengths add up to it.
constexpr double kLongestVoyage = 1e307;  // nautical miles

// The legs of a voyage so far: only what the next leg and the totals need.
struct Voyage {
  unsigned long legs_read = 0;     // in the input, left out or not
  unsigned long leg_reported = 0;  // the number of the last leg reported
  long legs = 0;                   // reported
  double nautical_miles = 0;       // of the legs reported
  double arrival_colatitude = 0;   // of the last leg reported
  double arrival_longitude = 0;
  PointRecord last_arrival{};  // with a speed, for the times of the totals
};

// How far the problem departs from where the voyage has arrived, on the
// run's earth.
double gap_before(const Voyage& voyage, EarthModel earth, const NavProblem& problem) {
  NavProblem gap{};
  gap.departure_colatitude = voyage.arrival_colatitude;
  gap.departure_longitude = voyage.arrival_longitude;
  gap.arrival_colatitude = problem.departure_colatitude;
  gap.arrival_longitude = problem.departure_longitude;
  return nautical_miles_of_arc(track_on(earth, gap).distance_arc);
}

// The length of a leg as read: a direct problem's distance (the sign only
// says which way it is sailed); an inverse problem's track, at most half
// round the earth, never decides the bound.
double distance_given(const NavProblem& problem) {
  return problem.heading_given != 0
             ? std::fabs(nautical_miles_of_arc(problem.distance_arc))
             : 0;
}

// Whether a leg read goes into the voyage: one that does not join the leg
// before it is said on standard error at its first line, and left out under
// --strict; one that would make the voyage too long to total is left out.
bool joins_voyage(Voyage* voyage, const Reader& reader, const Settings& settings,
                  unsigned long first_line, const NavProblem& problem) {
  ++voyage->legs_read;
  if (!(voyage->nautical_miles + distance_given(problem) <= kLongestVoyage)) {
    say_voyage_too_long(
        MessagePlace{reader.messages, reader.input_name, first_line, Severity::error},
        voyage->legs_read, kLongestVoyage);
    return false;
  }
  if (voyage->legs == 0) return true;
  const double gap = gap_before(*voyage, settings.earth, problem);
  if (gap <= kLargestJoint) return true;
  const Severity severity = reader.strict ? Severity::error : Severity::warning;
  say_voyage_gap(MessagePlace{reader.messages, reader.input_name, first_line, severity},
                 voyage->legs_read, voyage->leg_reported, gap);
  return severity != Severity::error;
}

void add_leg(Voyage* voyage, const NavProblem& solved, const LegRecord& leg) {
  ++voyage->legs;
  voyage->last_arrival = leg.arrival;
  voyage->leg_reported = voyage->legs_read;
  voyage->nautical_miles += leg_nautical_miles(solved);
  voyage->arrival_colatitude = solved.arrival_colatitude;
  voyage->arrival_longitude = solved.arrival_longitude;
}

// What a message says of where a track first cannot be sailed, at a speed
// through the water of `speed_knots`.
CurrentFailureText failure_text(const CurrentBlock& block, double speed_knots) {
  const CourseSample& where = block.where;
  return CurrentFailureText{
      where.triangle.failure == CurrentFailure::across,
      static_cast<double>(kDegreesPerQuarterTurn -
                          radians_to_degrees(where.waypoint.colatitude)),
      static_cast<double>(
          radians_to_degrees(std::remainder(where.waypoint.longitude, kTwoPi))),
      nautical_miles_of_arc(block.run_arc),
      static_cast<double>(radians_to_degrees(where.waypoint.heading)),
      where.triangle.across_knots,
      where.triangle.along_knots,
      speed_knots};
}

// Whether the problem's track can be sailed in the run's current; one that
// cannot is said at its first line, and left out.
bool sailable(const Reader& reader, const RunConfig& run, const LegPlace& place,
              unsigned long first_line, const NavProblem& problem) {
  const CurrentBlock block = current_block(run, place, problem);
  if (!block.blocked) return true;
  say_current_blocks(
      MessagePlace{reader.messages, reader.input_name, first_line, Severity::error},
      failure_text(block, plan_of(run, place).speed_knots));
  return false;
}

// Whether a direct problem sailed as a rhumb line keeps off the poles; one
// that reaches a pole is said at its first line, and left out.
bool rhumb_reachable(const Reader& reader, const RunConfig& run, unsigned long first_line,
                     const NavProblem& problem) {
  RhumbPoleReach reach{};
  if (problem.heading_given == 0 || !sailed_as_rhumb(problem) ||
      rhumb_sailable(run.earth, problem, &reach)) {
    return true;
  }
  const double course =
      std::remainder(static_cast<double>(radians_to_degrees(problem.departure_heading)) +
                         (problem.distance_arc < 0 ? kDegreesPerHalfTurn : 0),
                     kDegreesPerTurn);
  say_rhumb_reaches_pole(
      MessagePlace{reader.messages, reader.input_name, first_line, Severity::error},
      RhumbPoleText{reach.north, reach.from_pole,
                    course < 0 ? course + kDegreesPerTurn : course,
                    nautical_miles_of_arc(reach.arc_to_pole),
                    std::fabs(nautical_miles_of_arc(problem.distance_arc))});
  return false;
}

void say_unreadable(const Reader& reader, const Settings& settings) {
  std::fputs("gcnav: cannot read ", reader.messages);
  if (settings.input_file != nullptr) {
    std::fprintf(reader.messages, "input file '%s'", reader.input_name);
  } else {
    std::fputs(reader.input_name, reader.messages);
  }
  std::fprintf(reader.messages, ": %s\n", std::strerror(reader.read_error));
}

// ---- the voyages of a route file

// A waypoint as a leg's end: its place, as the problem holds it, its name,
// and how the leg that arrives at it is sailed, as the file records it.
struct LegEnd {
  double colatitude;
  double longitude;
  route_input::WaypointName name;
  LegGeometry arriving;
};

// A leg the file records no geometry for (GPX, CSV) is sailed as --legs
// says; RTZ records every leg's.
LegGeometry geometry_of(route_input::LegGeometry recorded) {
  switch (recorded) {
    case route_input::LegGeometry::great_circle:
      return LegGeometry::great_circle;
    case route_input::LegGeometry::rhumb_line:
      return LegGeometry::rhumb;
    case route_input::LegGeometry::unrecorded:
      break;
  }
  return LegGeometry::from_run;
}

LegEnd leg_end_of(const route_input::WaypointRead& waypoint) {
  return LegEnd{colatitude_of(waypoint.latitude), radians_of(waypoint.longitude),
                waypoint.name, geometry_of(waypoint.leg_geometry)};
}

LegEndName name_of(const LegEnd& end) {
  return LegEndName{end.name.view(), end.colatitude, end.longitude};
}

NavProblem leg_between(const LegEnd& from, const LegEnd& to, LegGeometry run_legs) {
  NavProblem problem{};
  problem.geometry = to.arriving == LegGeometry::from_run ? run_legs : to.arriving;
  problem.departure_colatitude = from.colatitude;
  problem.departure_longitude = from.longitude;
  problem.arrival_colatitude = to.colatitude;
  problem.arrival_longitude = to.longitude;
  problem.heading_given = 0;
  return problem;
}

// One route of the file, a voyage: its legs reported as they come.
//
// Its plan: the command line's speed and departure time, else the file's
// (a leg's own speed, else the route's, else the leg's before), and the
// file's stays. A voyage whose first leg has no speed has no times. The
// times of a leg run on from where its speed was taken up: from the
// departure while every leg sails at one speed without stays, as a voyage
// of problems does, else from the start of the leg, whose time is that of
// the run there as the plan before it gives it, plus the stay.
//
// Its currents: the command line's for every leg, else each leg's own from
// the file, sailed at the leg's speed through the water (a route without a
// speed sails none, and says so). A leg sailed in a current takes the time
// its track takes, integrated along it (record.h), and the leg after it
// takes up its times from that leg's arrival. A leg whose track cannot be
// sailed is said at the line of the waypoint it arrives at and left out, as
// --voyage leaves out a leg: the rest of the route sails on from that
// waypoint, its runs and times going on from the last leg reported (the
// leg left out, and the stay before it, have no time to add; the stay
// before the next leg has), and the totals count the legs reported.
class RouteVoyage {
 public:
  RouteVoyage(const Settings& settings, Routes* routes, std::FILE* out,
              const char* input_name)
      : settings_(settings), routes_(routes), out_(out), input_name_(input_name) {}

  void begin(const route_input::RouteRead& route) {
    voyage_ = Voyage{};
    waypoints_ = 0;
    route_speed_ = route.speed_knots;
    plan_ = settings_.passage;
    plan_.speed_knots = 0;
    departure_from_file_ = !settings_.passage.dated && route.dated;
    if (departure_from_file_) {
      plan_.dated = true;
      plan_.departure_minutes = route.departure_minutes;
    }
    timed_ = true;
    one_speed_ = true;
    current_before_ = Current{};
    sailed_in_current_ = false;
    unsailed_current_said_ = false;
  }

  void add(const route_input::WaypointRead& waypoint) {
    next_ = leg_end_of(waypoint);
    if (waypoints_++ > 0) sail(waypoint);
    last_ = next_;
    stay_minutes_ = waypoint.stay_minutes;
  }

  // A route whose every leg was left out has no voyage to total, as
  // --voyage writes none.
  void end() {
    if (voyage_.legs == 0) return;
    write_voyage_totals(settings_, voyage_.legs, voyage_.nautical_miles,
                        voyage_.last_arrival, out_, VoyagePlan{&leg_plan_, one_speed_});
    if (routes_ != nullptr) end_voyage_route(routes_);
  }

  // Whether a leg was left out, which the run's status says.
  bool left_out() const { return left_out_; }

 private:
  // The leg's speed, and whether it is the file's.
  double leg_speed(double file_speed, bool* from_file) const {
    *from_file = !(settings_.passage.speed_knots > 0);
    if (!*from_file) return settings_.passage.speed_knots;
    if (file_speed > 0) return file_speed;
    if (route_speed_ > 0) return route_speed_;
    return plan_.speed_knots;
  }

  // Sets the plan of the leg that departs after a run of `run_before`; true
  // when the leg has times. After a leg sailed in a current the times go on
  // from its arrival, as it was sailed.
  bool plan_leg(double speed, double run_before) {
    if (voyage_.legs == 0) timed_ = speed > 0;
    if (!timed_) return false;
    const bool stays = stay_minutes_ > 0 && voyage_.legs > 0;
    const bool new_speed = speed != plan_.speed_knots || stays;
    if (voyage_.legs > 0 && (new_speed || sailed_in_current_)) {
      if (new_speed) one_speed_ = false;
      plan_.origin_minutes = (sailed_in_current_ ? voyage_.last_arrival.elapsed_minutes
                                                 : minutes_at_run(plan_, run_before)) +
                             (stays ? stay_minutes_ : 0);
      plan_.origin_nautical_miles = run_before;
    }
    plan_.speed_knots = speed;
    return true;
  }

  // The leg's current: the command line's, which wins, else the file's,
  // which needs a speed through the water; true when it is the file's.
  bool take_leg_current(const route_input::WaypointRead& arriving, bool timed,
                        const LegEnd& from, long leg) {
    leg_current_ = settings_.current;
    if (settings_.current.given || !arriving.leg_current_given) return false;
    if (!timed) {
      if (!unsailed_current_said_) {
        say_file_current_unsailed(
            MessagePlace{stderr, input_name_, arriving.line, Severity::warning},
            leg_text(leg, from));
        unsailed_current_said_ = true;
      }
      return false;
    }
    leg_current_.given = true;
    leg_current_.set = wrap_turn(
        static_cast<double>(degrees_to_radians(arriving.leg_current_set_degrees)));
    leg_current_.drift_knots = arriving.leg_current_knots;
    return true;
  }

  // A leg of the file as messages name it.
  RouteLegText leg_text(long leg, const LegEnd& from) const {
    const auto end_text = [](const LegEnd& end) {
      return RouteLegEnd{end.name.view(),
                         static_cast<double>(kDegreesPerQuarterTurn -
                                             radians_to_degrees(end.colatitude)),
                         static_cast<double>(radians_to_degrees(end.longitude))};
    };
    return RouteLegText{static_cast<unsigned long>(leg), end_text(from), end_text(next_)};
  }

  // Whether the leg's track can be sailed in its current; one that cannot
  // is said at the line of the waypoint it arrives at.
  bool sailable_leg(const LegPlace& place, const NavProblem& problem,
                    const route_input::WaypointRead& arriving, const LegEnd& from,
                    long leg) const {
    const CurrentBlock block = current_block(settings_, place, problem);
    if (!block.blocked) return true;
    const RouteLegText text = leg_text(leg, from);
    say_current_blocks(MessagePlace{stderr, input_name_, arriving.line, Severity::error},
                       failure_text(block, plan_of(settings_, place).speed_knots), &text);
    return false;
  }

  void say_plan(bool from_file, double speed, double speed_before,
                bool current_from_file) {
    if (voyage_.legs == 0 && departure_from_file_) write_departure_from_file(plan_, out_);
    if (voyage_.legs > 0 && stay_minutes_ > 0) {
      write_stay_from_file(name_of(last_), stay_minutes_, out_);
    }
    if (from_file && (voyage_.legs == 0 || speed != speed_before)) {
      write_speed_from_file(speed, out_);
    }
    if (current_from_file &&
        (voyage_.legs == 0 || leg_current_.set != current_before_.set ||
         leg_current_.drift_knots != current_before_.drift_knots ||
         !current_before_.given)) {
      write_current_from_file(leg_current_, out_);
    }
  }

  void sail(const route_input::WaypointRead& arriving) {
    // The leg's number in the route as the file gives it.
    const long leg = static_cast<long>(waypoints_ - 1);
    // The route files hold the records of the voyage's first departure and
    // of the last arrival until the route ends: their names stay here.
    if (voyage_.legs == 0) first_ = last_;
    const LegEnd& from = voyage_.legs == 0 ? first_ : last_;
    const LegEnd& to = next_;
    NavProblem problem = leg_between(from, to, settings_.legs);
    bool from_file = false;
    const double speed = leg_speed(arriving.leg_speed_knots, &from_file);
    const double speed_before = plan_.speed_knots;
    // The plan as it was, for a leg left out (the totals take the last
    // leg's).
    const PassagePlan plan_before = plan_;
    const PassagePlan leg_plan_before = leg_plan_;
    const bool timed_before = timed_;
    const bool one_speed_before = one_speed_;
    const bool timed = plan_leg(speed, voyage_.nautical_miles);
    leg_plan_ = plan_;
    if (!timed) leg_plan_.speed_knots = 0;
    const bool current_from_file = take_leg_current(arriving, timed, from, leg);
    LegPlace place;
    place.voyage = true;
    place.number = voyage_.legs + 1;
    place.run_before_nautical_miles = voyage_.nautical_miles;
    place.plan = &leg_plan_;
    if (timed && voyage_.legs > 0) place.stay_minutes = stay_minutes_;
    place.current = &leg_current_;
    place.departure_name = from.name.view();
    place.arrival_name = to.name.view();
    if (leg_current_.given) {
      place.minutes_before = minutes_at_run(leg_plan_, voyage_.nautical_miles);
      if (!sailable_leg(place, problem, arriving, from, leg)) {
        plan_ = plan_before;
        leg_plan_ = leg_plan_before;
        timed_ = timed_before;
        one_speed_ = one_speed_before;
        left_out_ = true;
        ++voyage_.legs_read;
        return;
      }
    }
    write_leg_title(leg, name_of(last_), name_of(to), out_);
    if (timed) say_plan(from_file, speed, speed_before, current_from_file);
    echo_problem(problem, out_);
    LegRecord record{};
    if (report_problem(settings_, place, routes_, &problem, &record, out_)) {
      report_table(settings_, record, routes_, &problem, out_);
    }
    ++voyage_.legs_read;
    add_leg(&voyage_, problem, record);
    current_before_ = leg_current_;
    sailed_in_current_ = leg_current_.given;
  }

  const Settings& settings_;
  Routes* routes_;
  std::FILE* out_;
  const char* input_name_;  // escaped already
  Voyage voyage_;
  unsigned long waypoints_ = 0;
  LegEnd first_{};           // the voyage's first waypoint
  LegEnd last_{};            // the waypoint before, where the leg departs
  LegEnd next_{};            // the waypoint read, where the leg arrives
  double stay_minutes_ = 0;  // at last_, before the next leg departs
  double route_speed_ = 0;
  PassagePlan plan_;      // of the leg being planned, and then sailed
  PassagePlan leg_plan_;  // as the leg's records see it
  bool departure_from_file_ = false;
  bool timed_ = true;
  bool one_speed_ = true;
  Current leg_current_;             // of the leg being sailed
  Current current_before_;          // of the last leg reported
  bool sailed_in_current_ = false;  // the last leg reported
  bool unsailed_current_said_ = false;
  bool left_out_ = false;
};

// Every route of the file as a voyage; the file refused (said already)
// ends the run as an unreadable input does.
ReadStatus solve_routes_by(route_input::RouteSource* source, const Settings& settings,
                           Routes* routes, std::FILE* out, const char* input_name) {
  RouteVoyage voyage(settings, routes, out, input_name);
  // The route files learn, before the first route, whether its legs may be
  // sailed in currents of their own.
  bool told_format = false;
  for (;;) {
    switch (source->next()) {
      case route_input::RouteEvent::route_begins:
        if (routes != nullptr && !told_format &&
            source->format() == route_input::InputFormat::rtz) {
          read_legs_in_currents(routes);
        }
        told_format = true;
        voyage.begin(source->route());
        break;
      case route_input::RouteEvent::waypoint:
        voyage.add(source->waypoint());
        break;
      case route_input::RouteEvent::route_ends:
        voyage.end();
        break;
      case route_input::RouteEvent::input_ends:
        return voyage.left_out() ? ReadStatus::problems_left_out : ReadStatus::run_ends;
      case route_input::RouteEvent::refused:
        return ReadStatus::input_unreadable;
    }
  }
}

}  // namespace

ReadStatus solve_problems_with(const Settings& settings, Routes* routes, std::FILE* in,
                               std::FILE* out, OutputMode mode) {
  // Escaped once per run, so that every message stays one line.
  const std::string name =
      settings.input_file != nullptr ? shown_name(settings.input_file) : std::string();
  const route_input::InputFormat format = settings.input_format_forced
                                              ? settings.input_format
                                              : route_input::recognise_format(&in);
  if (format != route_input::InputFormat::line) {
    const char* const input_name =
        settings.input_file != nullptr ? name.c_str() : "standard input";
    const std::unique_ptr<route_input::RouteSource> source =
        route_input::read_routes(format, in, {stderr, input_name});
    return solve_routes_by(source.get(), settings, routes, out, input_name);
  }
  Reader reader = reader_for(settings, in, out, mode,
                             settings.input_file != nullptr ? name.c_str() : nullptr);
  return solve_problems_by(&reader, settings, routes);
}

Reader reader_for(const Settings& settings, std::FILE* in, std::FILE* out,
                  OutputMode mode, const char* input_name) {
  Reader reader;
  reader.in = in;
  reader.out = out;
  reader.mode = mode;
  reader.strict = settings.strict;
  reader.angles = settings.angles;
  reader.input_is_terminal = isatty(fileno(in)) != 0;
  if (input_name != nullptr) reader.input_name = input_name;
  return reader;
}

ReadStatus solve_problems_by(Reader* reader, const Settings& settings, Routes* routes) {
  const RunConfig& run = settings;
  LegPlace place;
  place.voyage = settings.voyage;
  LegRecord leg{};
  NavProblem problem;
  bool left_out = false;
  Voyage voyage;
  // A problem may yet be left out after it is read: its echo waits.
  reader->echo_deferred =
      settings.voyage || settings.current.given || settings.legs == LegGeometry::rhumb;
  ReadStatus status = ReadStatus::run_ends;
  for (;;) {
    const unsigned long first_line = reader->line_number;
    status = read_problem_with(reader, &problem);
    if (problem.geometry == LegGeometry::from_run) problem.geometry = run.legs;
    if (settings.voyage && status == ReadStatus::problem_read) {
      if (joins_voyage(&voyage, *reader, settings, first_line, problem)) {
        place.number = voyage.legs + 1;
        place.run_before_nautical_miles = voyage.nautical_miles;
        place.minutes_before = voyage.last_arrival.elapsed_minutes;
      } else {
        status = ReadStatus::problem_rejected;
      }
    } else if (settings.voyage && status == ReadStatus::problem_rejected) {
      ++voyage.legs_read;
    }
    if (status == ReadStatus::problem_read &&
        !rhumb_reachable(*reader, run, first_line, problem)) {
      status = ReadStatus::problem_rejected;
    }
    if (status == ReadStatus::problem_read && settings.current.given &&
        !sailable(*reader, run, place, first_line, problem)) {
      status = ReadStatus::problem_rejected;
    }
    if (status == ReadStatus::problem_read && reader->echo_deferred &&
        reader->mode == OutputMode::echo) {
      echo_problem(problem, reader->out);
    }
    if (status == ReadStatus::problem_rejected) {
      left_out = true;
      // The spare line after a problem left out is still the problem's.
      if (problem.heading_given == 0 && !take_pause(reader)) {
        status = ReadStatus::run_stopped;
        break;
      }
      continue;
    }
    if (status != ReadStatus::problem_read) break;
    if (report_problem(run, place, routes, &problem, &leg, reader->out)) {
      if (!take_pause(reader)) {
        status = ReadStatus::run_stopped;
        break;
      }
      report_table(run, leg, routes, &problem, reader->out);
    }
    if (settings.voyage) add_leg(&voyage, problem, leg);
  }
  if (status == ReadStatus::input_unreadable) {
    say_unreadable(*reader, settings);
  } else if (status == ReadStatus::run_ends && left_out) {
    status = ReadStatus::problems_left_out;
  }
  const bool input_ended =
      status == ReadStatus::run_ends || status == ReadStatus::problems_left_out;
  if (settings.voyage && input_ended && voyage.legs > 0) {
    write_voyage_totals(run, voyage.legs, voyage.nautical_miles, voyage.last_arrival,
                        reader->out);
    if (routes != nullptr) end_voyage_route(routes);
  }
  return status;
}

void report_solution(NavProblem* problem, std::FILE* in, std::FILE* out) {
  const RunConfig plain;
  LegRecord leg{};
  if (report_problem(plain, LegPlace{}, nullptr, problem, &leg, out)) {
    read_pause(in);
    report_table(plain, leg, nullptr, problem, out);
  }
}

}  // namespace gcnav
