#include "loop.h"

#include <unistd.h>

#include <cmath>
#include <cstring>
#include <string>

#include "constants.h"
#include "current.h"
#include "earth.h"
#include "messages.h"
#include "record.h"
#include "report.h"
#include "routes.h"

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

// Whether the problem's track can be sailed in the run's current; one that
// cannot is said at its first line, and left out.
bool sailable(const Reader& reader, const RunConfig& run, unsigned long first_line,
              const NavProblem& problem) {
  const CurrentBlock block = current_block(run, problem);
  if (!block.blocked) return true;
  const CourseSample& where = block.where;
  const CurrentFailureText failure{
      where.triangle.failure == CurrentFailure::across,
      static_cast<double>(kDegreesPerQuarterTurn -
                          radians_to_degrees(where.waypoint.colatitude)),
      static_cast<double>(
          radians_to_degrees(std::remainder(where.waypoint.longitude, kTwoPi))),
      nautical_miles_of_arc(block.run_arc),
      static_cast<double>(radians_to_degrees(where.waypoint.heading)),
      where.triangle.across_knots,
      where.triangle.along_knots,
      run.passage.speed_knots};
  say_current_blocks(
      MessagePlace{reader.messages, reader.input_name, first_line, Severity::error},
      failure);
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

}  // namespace

ReadStatus solve_problems_with(const Settings& settings, Routes* routes, std::FILE* in,
                               std::FILE* out, OutputMode mode) {
  // Escaped once per run, so that every message stays one line.
  const std::string name =
      settings.input_file != nullptr ? shown_name(settings.input_file) : std::string();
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
  reader->echo_deferred = settings.voyage || settings.current.given;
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
    if (status == ReadStatus::problem_read && settings.current.given &&
        !sailable(*reader, run, first_line, problem)) {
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
