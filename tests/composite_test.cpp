// Composite sailing within a limiting latitude (--limit) and tables by
// meridian (--meridians), as users run them: the real gcnav binary on seeded
// problems, every printed value parsed back and compared with GeographicLib's
// own tools run as separate processes (GeodSolve for the geodesics,
// RhumbSolve for the parallel), on the sphere and on WGS84.
//
// The oracle's composite track is built by hand from Clairaut's relation,
// cos(beta) sin(azimuth) constant along a geodesic (beta the reduced
// latitude): the geodesic from the departure that touches the limit leaves
// with sin(azimuth) = cos(beta_limit) / cos(beta_departure) and reaches its
// vertex after the arc sigma of the auxiliary sphere with
// cos(sigma) = sin(beta_departure) / sin(beta_limit); the same from the
// arrival backwards. GeodSolve sails both arcs (-a), and the test checks the
// tangency there (latitude the limit, azimuth 90 or 270 degrees); RhumbSolve
// measures the parallel between the two vertices. A problem is composite when
// the great circle's vertex lies between its ends (the headings at the two
// ends point to opposite sides of the parallel) and poleward of the limit.
//
// A printed value passes within half a unit of its last digit of the
// oracle's, plus an allowance for the round-off of the hand computation and
// of the tools' -p 9 output (kAllowance...).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "notation.h"
#include "oracle_cases.h"
#include "oracle_tally.h"
#include "report_parse.h"
#include "run_gcnav.h"

namespace {

using gcnav_test::Cursor;
using gcnav_test::cursor_after;
using gcnav_test::Heading;
using gcnav_test::heading_of;
using gcnav_test::position_seconds;
using oracle::Checker;
using oracle::Problem;
using oracle::Tally;

constexpr double kPi = 3.14159265358979323846;
constexpr double kDegree = kPi / 180;
constexpr double kMetresPerNauticalMile = 1852;
constexpr double kSphereRadius = kMetresPerNauticalMile * 60 * 180 / kPi;
constexpr double kSecondsPerDegree = 3600;
constexpr double kSecondsPerTurn = 1296000;
// Allowances beyond half a printed unit: the hand computation's round-off in
// doubles (largest for a point next to the limit, where the arc to the vertex
// is the square root of a small difference) and the tools' nine decimals.
constexpr double kAllowanceMiles = 1e-6;
constexpr double kAllowanceSeconds = 1e-4;
// The sphere's triangle solver: how far east or west its points may lie
// (see the route files' test), and a second of latitude on the sphere.
constexpr double kTriangleEastWestMetres = 0.1;
constexpr double kMetresPerSecondOfLatitude = kMetresPerNauticalMile / 60;
// The same point typed on the limit is on it (gcnav: within 1e-9 degree).
constexpr double kOnTheLimitDegrees = 1e-9;
// A track whose vertex is this near a pole passes over it (the vertex's
// reduced latitude: a metre, as gcnav takes it).
constexpr double kPoleDegrees = 1e-5;
// Tangency at the vertices the oracle reaches.
constexpr double kTangencyDegrees = 1e-9;
constexpr int kReportedFailures = 25;

// ------------------------------------------------------------ the tools

bool tool_installed(const char* name) {
  const std::string command = std::string("command -v ") + name + " >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

// One GeographicLib tool on every line of `input`: the numbers of each answer.
std::vector<std::vector<double>> ask(const std::string& command,
                                     const std::vector<std::string>& input) {
  std::string text;
  for (const std::string& line : input) text += line + "\n";
  const std::string output = gcnav_test::oracle_output(command, text);
  std::vector<std::vector<double>> answers;
  for (const std::string_view line : gcnav_test::lines_of(output)) {
    if (!line.ends_with('\n')) break;  // cut short
    std::vector<double> values;
    std::istringstream in{std::string(line)};
    for (double v = 0; in >> v;) values.push_back(v);
    answers.push_back(values);
  }
  return answers;
}

// Every digit of the double in fixed notation (the tools take the "e" of an
// exponent for East).
std::string text_of(double degrees) {
  char text[400];
  std::snprintf(text, sizeof text, "%.30f", degrees);
  return text;
}

std::string line_of(std::initializer_list<double> values) {
  std::string line;
  for (const double v : values) line += (line.empty() ? "" : " ") + text_of(v);
  return line;
}

// The earths, their tools, and what gcnav is told to choose them.
struct Earth {
  const char* name;
  double radius;
  double flattening;
  std::vector<std::string> args;
  std::string geodsolve() const {
    return flattening == 0 ? "GeodSolve -p 9 -e " + text_of(radius) + " 0"
                           : "GeodSolve -p 9";
  }
  std::string rhumbsolve() const {
    return flattening == 0 ? "RhumbSolve -p 9 -e " + text_of(radius) + " 0"
                           : "RhumbSolve -p 9";
  }
};
const Earth kSphere{"sphere", kSphereRadius, 0, {}};
const Earth kWgs84{"wgs84", 6378137, 1 / 298.257223563, {"--earth=wgs84"}};

// The angles gcnav's reader hands its solvers: whole seconds, read into
// radians (a latitude as its colatitude) and back in degrees.
gcnav::DmsAngle dms_of_seconds(long seconds) {
  const long magnitude = seconds < 0 ? -seconds : seconds;
  const long sign = seconds < 0 ? -1 : 1;
  return gcnav::DmsAngle{static_cast<std::int16_t>(sign * (magnitude / 3600)),
                         static_cast<std::int16_t>(sign * (magnitude / 60 % 60)),
                         static_cast<std::int16_t>(sign * (magnitude % 60))};
}
double latitude_as_read(long seconds) {
  const double colatitude =
      gcnav::colatitude_of(gcnav::dms_to_degrees(dms_of_seconds(seconds)));
  return static_cast<double>(90 - gcnav::radians_to_degrees(colatitude));
}
double longitude_as_read(long seconds) {
  const double radians =
      gcnav::radians_of(gcnav::dms_to_degrees(dms_of_seconds(seconds)));
  return static_cast<double>(gcnav::radians_to_degrees(radians));
}

double reduced_sine(const Earth& earth, double latitude) {
  const double s = (1 - earth.flattening) * std::sin(latitude * kDegree);
  return s / std::hypot(s, std::cos(latitude * kDegree));
}
double reduced_cosine(const Earth& earth, double latitude) {
  const double s = (1 - earth.flattening) * std::sin(latitude * kDegree);
  const double c = std::cos(latitude * kDegree);
  return c / std::hypot(s, c);
}

// ------------------------------------------------------------ the report

enum class Kind { composite, within, departure_beyond, arrival_beyond, unreadable };

// What the composite lines of one report say, and where its table begins.
struct Printed {
  Kind kind = Kind::unreadable;
  double miles = 0, excess = 0;
  Heading course;
  double limit_seconds = 0;  // of a "none" line
  double reached_latitude = 0, reached_longitude = 0, reached_miles = 0;
  double left_latitude = 0, left_longitude = 0, left_miles = 0;
  std::size_t table = 0;  // index of the first table line
};

double limit_field(Cursor& in) {
  const long degrees = in.integer();
  in.expect(gcnav_test::kDegreeSign);
  const long minutes = in.integer();
  in.expect("'");
  const long seconds = in.integer();
  in.expect("\"\n");
  return static_cast<double>(degrees * 3600 + minutes * 60 + seconds);
}

void limit_point(std::string_view line, std::string_view label, double* latitude,
                 double* longitude, double* miles, bool* ok) {
  Cursor in = cursor_after(line, label);
  *latitude = position_seconds(in, 'N', 'S');
  in.expect(" ");
  *longitude = position_seconds(in, 'E', 'W');
  in.expect(", ");
  *miles = in.number();
  in.expect(" naut. miles from departure\n");
  *ok = *ok && in.ok;
}

// The lines after the inverse report's five (departure, arrival, distance,
// two headings).
Printed printed_of(const std::vector<std::string_view>& lines) {
  Printed printed;
  constexpr std::size_t kFirst = 5;
  if (lines.size() <= kFirst) return printed;
  const std::string_view line = lines[kFirst];
  const struct {
    const char* label;
    Kind kind;
  } nones[] = {
      {"Composite track none: the great circle stays within ", Kind::within},
      {"Composite track none: the departure lies beyond ", Kind::departure_beyond},
      {"Composite track none: the arrival lies beyond ", Kind::arrival_beyond}};
  for (const auto& none : nones) {
    if (!line.starts_with(none.label)) continue;
    Cursor in = cursor_after(line, none.label);
    printed.limit_seconds = limit_field(in);
    if (in.ok) printed.kind = none.kind;
    printed.table = kFirst + 1;
    return printed;
  }
  if (lines.size() < kFirst + 3) return printed;
  Cursor in = cursor_after(line, "Composite track ");
  printed.miles = in.number();
  in.expect(" naut. miles, course ");
  printed.course = heading_of(in);
  in.expect(", ");
  printed.excess = in.number();
  in.expect(" naut. miles longer\n");
  bool ok = in.ok;
  limit_point(lines[kFirst + 1], "Limit reached at ", &printed.reached_latitude,
              &printed.reached_longitude, &printed.reached_miles, &ok);
  limit_point(lines[kFirst + 2], "Limit left at    ", &printed.left_latitude,
              &printed.left_longitude, &printed.left_miles, &ok);
  if (ok) printed.kind = Kind::composite;
  printed.table = kFirst + 3;
  return printed;
}

struct Reports {
  gcnav_test::RunResult run;
  std::vector<std::vector<std::string_view>> of_problem;
};

void report_all(const std::vector<Problem>& problems, std::vector<std::string> args,
                Reports* reports) {
  std::string input;
  for (const Problem& p : problems) input += oracle::problem_text(p);
  reports->run = gcnav_test::run_gcnav({std::move(args), input});
  ASSERT_EQ(reports->run.exit_code(), 0) << reports->run.err;
  reports->of_problem = gcnav_test::reports_of(reports->run.out);
  ASSERT_EQ(reports->of_problem.size(), problems.size());
}

// ------------------------------------------------------------ the oracle

// The composite track (or none) of one problem, built with the tools.
struct Oracle {
  Kind kind = Kind::unreadable;
  double lat1 = 0, lon1 = 0, lat2 = 0, lon2 = 0;  // degrees, as gcnav reads them
  double great_circle = 0;                        // metres
  double azimuth1 = 0;                            // of the great circle
  double longitude_run = 0;  // of the great circle, unrolled, east positive
  bool passes_pole = false;  // the great circle, within a metre
  int side = 1;              // 1: the north limit, -1: the south
  int direction = 1;         // 1: eastward, -1: westward
  double limit = 0;          // side times the limit, degrees
  double departure_azimuth = 0, departure_arc = 0;  // Clairaut, degrees
  double arrival_back_azimuth = 0, arrival_arc = 0;
  double reached_longitude = 0, before = 0;  // metres
  double left_longitude = 0, after = 0;
  double along = 0;
  double length() const { return before + along + after; }
};

// Degrees, in [0, 360).
double heading_of_azimuth(double azimuth) {
  double heading = std::fmod(azimuth, 360.0);
  return heading < 0 ? heading + 360 : heading;
}

std::vector<Oracle> oracle_tracks(const Earth& earth,
                                  const std::vector<Problem>& problems, double limit,
                                  Checker* check) {
  std::vector<Oracle> tracks(problems.size());
  std::vector<std::string> inverse;
  for (std::size_t i = 0; i < problems.size(); ++i) {
    Oracle& o = tracks[i];
    o.lat1 = latitude_as_read(problems[i].lat1);
    o.lon1 = longitude_as_read(problems[i].lon1);
    o.lat2 = latitude_as_read(problems[i].lat2);
    o.lon2 = longitude_as_read(problems[i].lon2);
    inverse.push_back(line_of({o.lat1, o.lon1, o.lat2, o.lon2}));
  }
  const auto answers = ask(earth.geodsolve() + " -i -f -u", inverse);
  EXPECT_EQ(answers.size(), problems.size());
  if (answers.size() != problems.size()) return tracks;

  // Which problems sail a composite track, and its tangent legs by Clairaut.
  std::vector<std::string> legs;
  const double limit_sine = reduced_sine(earth, limit);
  const double limit_cosine = reduced_cosine(earth, limit);
  for (std::size_t i = 0; i < problems.size(); ++i) {
    Oracle& o = tracks[i];
    const std::vector<double>& a = answers[i];
    if (a.size() != 12) {
      check->fail(problems[i], "GeodSolve gave no answer");
      continue;
    }
    o.azimuth1 = a[2];
    o.great_circle = a[6];
    o.longitude_run = a[4] - a[1];
    const double azimuth2 = a[5];
    // The vertex between the ends, if any: the headings at the ends point
    // to opposite sides of it; cos(beta_vertex) = cos(beta_departure)
    // |sin(azimuth)|.
    const double c1 = std::cos(o.azimuth1 * kDegree), c2 = std::cos(azimuth2 * kDegree);
    const bool vertex_between = (c1 > 0 && c2 < 0) || (c1 < 0 && c2 > 0);
    const double vertex_cosine =
        reduced_cosine(earth, o.lat1) * std::fabs(std::sin(o.azimuth1 * kDegree));
    o.passes_pole = vertex_between && vertex_cosine < std::sin(kPoleDegrees * kDegree);
    if (std::fabs(o.lat1) > limit + kOnTheLimitDegrees) {
      o.kind = Kind::departure_beyond;
      continue;
    }
    if (std::fabs(o.lat2) > limit + kOnTheLimitDegrees) {
      o.kind = Kind::arrival_beyond;
      continue;
    }
    o.kind = Kind::within;
    if (!vertex_between) continue;
    o.side = c1 > 0 ? 1 : -1;
    if (!(limit < 90)) continue;  // no limit: every track is the great circle
    if (!(vertex_cosine < limit_cosine)) continue;
    o.kind = Kind::composite;
    // Over a pole, or within a metre of it (1e-5 degree), gcnav sails
    // eastward: which way round such a track goes is a matter of round-off.
    o.direction = o.passes_pole || o.azimuth1 > 0 ? 1 : -1;
    o.limit = o.side * limit;
    auto tangent = [&](double latitude, int along, double* azimuth, double* arc) {
      double sine = along * limit_cosine / reduced_cosine(earth, latitude);
      sine = std::clamp(sine, -1.0, 1.0);
      *azimuth = std::atan2(sine, o.side * std::sqrt(1 - sine * sine)) / kDegree;
      const double s = o.side * reduced_sine(earth, latitude);
      *arc =
          std::atan2(std::sqrt(std::max(0.0, (limit_sine - s) * (limit_sine + s))), s) /
          kDegree;
    };
    tangent(o.lat1, o.direction, &o.departure_azimuth, &o.departure_arc);
    tangent(o.lat2, -o.direction, &o.arrival_back_azimuth, &o.arrival_arc);
    legs.push_back(line_of({o.lat1, o.lon1, o.departure_azimuth, o.departure_arc}));
    legs.push_back(line_of({o.lat2, o.lon2, o.arrival_back_azimuth, o.arrival_arc}));
  }
  const auto leg_answers = ask(earth.geodsolve() + " -a -f", legs);
  EXPECT_EQ(leg_answers.size(), legs.size());
  std::vector<std::string> parallels;
  std::size_t next = 0;
  for (std::size_t i = 0; i < problems.size(); ++i) {
    Oracle& o = tracks[i];
    if (o.kind != Kind::composite) continue;
    if (next + 2 > leg_answers.size()) {
      o.kind = Kind::unreadable;
      continue;
    }
    const std::vector<double>& before = leg_answers[next++];
    const std::vector<double>& after = leg_answers[next++];
    if (before.size() != 12 || after.size() != 12) {
      check->fail(problems[i], "GeodSolve gave no tangent leg");
      o.kind = Kind::unreadable;
      continue;
    }
    // The tangency: each leg ends on the limit, heading along it.
    const bool tangent =
        std::fabs(before[3] - o.limit) <= kTangencyDegrees &&
        std::fabs(after[3] - o.limit) <= kTangencyDegrees &&
        std::fabs(std::remainder(before[5] - o.direction * 90.0, 360)) <=
            kTangencyDegrees &&
        std::fabs(std::remainder(after[5] + o.direction * 90.0, 360)) <= kTangencyDegrees;
    if (!tangent) {
      check->fail(problems[i], "the oracle's legs do not touch the limit");
      o.kind = Kind::unreadable;
      continue;
    }
    o.reached_longitude = before[4];
    o.before = before[6];
    o.left_longitude = after[4];
    o.after = after[6];
    parallels.push_back(
        line_of({o.limit, o.reached_longitude, o.limit, o.left_longitude}));
  }
  const auto parallel_answers = ask(earth.rhumbsolve() + " -i", parallels);
  EXPECT_EQ(parallel_answers.size(), parallels.size());
  next = 0;
  for (std::size_t i = 0; i < problems.size(); ++i) {
    Oracle& o = tracks[i];
    if (o.kind != Kind::composite) continue;
    if (next >= parallel_answers.size()) {
      o.kind = Kind::unreadable;
      continue;
    }
    const std::vector<double>& along = parallel_answers[next++];
    if (along.size() != 3) {
      o.kind = Kind::unreadable;
      continue;
    }
    // A parallel of no length has no direction; any other runs the track's way.
    if (along[1] > 1e-6 &&
        std::fabs(std::remainder(along[0] - o.direction * 90.0, 360)) > 1e-6) {
      check->fail(problems[i], "the oracle's vertices lie the wrong way round");
      o.kind = Kind::unreadable;
      continue;
    }
    o.along = along[1];
  }
  return tracks;
}

// ------------------------------------------------------------ the problems

Problem voyage(const char* region, double lat1, double lon1, double lat2, double lon2) {
  auto seconds = [](double degrees) { return std::lround(degrees * kSecondsPerDegree); };
  return Problem{region, false, seconds(lat1), seconds(lon1),
                 0,      {},    seconds(lat2), seconds(lon2)};
}

// Seeded problems around a limit of `limit` degrees.
std::vector<Problem> composite_problems(double limit, std::uint64_t seed) {
  std::mt19937_64 random(seed);
  auto uniform = [&](double low, double high) {
    return std::uniform_real_distribution<double>(low, high)(random);
  };
  auto whole = [](double degrees) { return std::round(degrees * 3600) / 3600; };
  auto longitude = [&] { return whole(uniform(-180, 180)); };
  auto wrap = [](double lon) { return std::remainder(lon, 360.0); };
  std::vector<Problem> out;
  for (int i = 0; i < 40; ++i) {  // both hemispheres, long enough to bulge
    const double side = i % 2 == 0 ? 1 : -1;
    const double lon = longitude();
    out.push_back(voyage("seeded", side * whole(uniform(0, limit)), lon,
                         side * whole(uniform(-10, limit)),
                         wrap(lon + (i % 4 < 2 ? 1 : -1) * whole(uniform(40, 170)))));
  }
  for (int i = 0; i < 10; ++i) {  // across the 180th meridian
    const double side = i % 2 == 0 ? 1 : -1;
    out.push_back(voyage("180th meridian", side * whole(uniform(limit - 25, limit)),
                         whole(uniform(120, 179)),
                         side * whole(uniform(limit - 25, limit)),
                         -whole(uniform(120, 179))));
  }
  for (int i = 0; i < 10; ++i) {  // an end on the limit
    const double side = i % 2 == 0 ? 1 : -1;
    const double lon = longitude();
    const double other = side * whole(uniform(0, limit));
    const double far = wrap(lon + (i % 3 == 0 ? -1 : 1) * whole(uniform(20, 150)));
    if (i % 4 < 2) {
      out.push_back(voyage("end on the limit", side * limit, lon, other, far));
    } else {
      out.push_back(voyage("end on the limit", other, lon, side * limit, far));
    }
  }
  out.push_back(voyage("both ends on the limit", limit, 10, limit, 100));
  out.push_back(voyage("both ends on the limit", -limit, 100, -limit, 10));
  for (int i = 0; i < 8; ++i) {  // an end beyond the limit
    const double side = i % 2 == 0 ? 1 : -1;
    const double beyond = side * whole(uniform(limit + 0.01, 89.9));
    const double inside = whole(uniform(-limit, limit));
    if (i % 4 < 2) {
      out.push_back(voyage("end beyond", beyond, longitude(), inside, longitude()));
    } else {
      out.push_back(voyage("end beyond", inside, longitude(), beyond, longitude()));
    }
  }
  for (int i = 0; i < 10; ++i) {  // great circles that stay within
    const double lon = longitude();
    out.push_back(voyage("within", whole(uniform(-limit / 2, limit / 2)), lon,
                         whole(uniform(-limit / 2, limit / 2)),
                         wrap(lon + whole(uniform(-30, 30)))));
  }
  out.push_back(voyage("along the equator", 0, -30, 0, 60));
  for (int i = 0; i < 6; ++i) {  // tracks that would pass over a pole
    const double side = i % 2 == 0 ? 1 : -1;
    const double lon = longitude();
    const double lat = side * whole(uniform(limit / 3, limit));
    out.push_back(voyage("over a pole", lat, lon,
                         i < 4 ? lat : side * whole(uniform(0, limit)), wrap(lon + 180)));
  }
  return out;
}

// ------------------------------------------------------------ tests

// The positions of an interval table along a track of `arc`: gcnav's running
// double sum of its step, while under the length.
std::vector<double> table_positions(double arc, double interval) {
  const double every = static_cast<double>(gcnav::degrees_to_radians(interval / 60));
  const double step = every > arc ? 0.2 * arc : every;
  std::vector<double> positions;
  for (double position = step; step > 0 && arc > position; position += step) {
    positions.push_back(position);
  }
  return positions;
}

double metres_of_arc(double arc) {
  return static_cast<double>(gcnav::radians_to_degrees(arc) * 60.0L *
                             kMetresPerNauticalMile);
}

void check_composites(const Earth& earth, double limit, const std::string& limit_text,
                      std::uint64_t seed) {
  constexpr double kInterval = 50;  // nautical miles
  const std::vector<Problem> problems = composite_problems(limit, seed);
  Checker check(kReportedFailures);
  const std::vector<Oracle> tracks = oracle_tracks(earth, problems, limit, &check);
  std::vector<std::string> args = earth.args;
  args.push_back("--limit=" + limit_text);
  args.push_back("--every=50");
  Reports with;
  ASSERT_NO_FATAL_FAILURE(report_all(problems, args, &with));
  std::vector<std::string> plain_args = earth.args;
  plain_args.push_back("--every=50");
  Reports without;
  ASSERT_NO_FATAL_FAILURE(report_all(problems, plain_args, &without));

  Tally miles{"composite miles", " nm", 0.001, 0},
      excess{"miles longer", " nm", 0.001, 0};
  Tally course{"course", oracle::kArcSeconds, 1, kSecondsPerTurn},
      latitude{"limit latitude", oracle::kArcSeconds, 1, 0};
  Tally longitude{"limit longitude", oracle::kArcSeconds, 1, kSecondsPerTurn},
      run{"miles to the limit", " nm", 0.001, 0};
  Tally table_latitude{"table latitude", oracle::kArcSeconds, 1, 0};
  Tally table_longitude{"table longitude", oracle::kArcSeconds, 1, kSecondsPerTurn};
  Tally table_heading{"table heading", oracle::kArcSeconds, 1, kSecondsPerTurn};
  Tally table_percentage{"table percentage", " %", 0.1, 0};
  int kinds[4] = {0, 0, 0, 0};

  // Every table point of every composite track, asked of the tools at once.
  struct Point {
    std::size_t problem;
    std::size_t line;
    bool on_parallel;
    double metres;
  };
  std::vector<Point> points;
  std::vector<std::string> geodesic_input, rhumb_input;
  for (std::size_t i = 0; i < problems.size(); ++i) {
    const Problem& p = problems[i];
    const Oracle& o = tracks[i];
    if (o.kind == Kind::unreadable) continue;
    const auto& lines = with.of_problem[i];
    const Printed printed = printed_of(lines);
    if (printed.kind != o.kind) {
      check.fail(p, "composite kind " + std::to_string(static_cast<int>(printed.kind)) +
                        ", the oracle's " + std::to_string(static_cast<int>(o.kind)));
      continue;
    }
    ++kinds[static_cast<int>(o.kind)];
    if (o.kind != Kind::composite) {
      // The track is the great circle: the report without the option, and
      // the one line more.
      EXPECT_EQ(printed.limit_seconds, limit * kSecondsPerDegree) << oracle::shown(p);
      const auto& plain = without.of_problem[i];
      std::vector<std::string_view> expected(plain.begin(), plain.begin() + 5);
      expected.push_back(lines[5]);
      expected.insert(expected.end(), plain.begin() + 5, plain.end());
      if (expected != lines) check.fail(p, "the great circle's report differs");
      continue;
    }
    constexpr double kMile = kMetresPerNauticalMile;
    check.compare(miles, printed.miles, o.length() / kMile, kAllowanceMiles, p);
    check.compare(excess, printed.excess, (o.length() - o.great_circle) / kMile,
                  kAllowanceMiles, p);
    check.compare(course, printed.course.seconds,
                  heading_of_azimuth(o.departure_azimuth) * kSecondsPerDegree,
                  kAllowanceSeconds, p);
    check.compare(latitude, printed.reached_latitude, o.limit * kSecondsPerDegree, 0, p);
    check.compare(latitude, printed.left_latitude, o.limit * kSecondsPerDegree, 0, p);
    check.compare(longitude, printed.reached_longitude,
                  o.reached_longitude * kSecondsPerDegree, kAllowanceSeconds, p);
    check.compare(longitude, printed.left_longitude, o.left_longitude * kSecondsPerDegree,
                  kAllowanceSeconds, p);
    check.compare(run, printed.reached_miles, o.before / kMile, kAllowanceMiles, p);
    check.compare(run, printed.left_miles, (o.before + o.along) / kMile, kAllowanceMiles,
                  p);

    // The table: gcnav's positions along the oracle's track.
    const double arc = o.length() / kMile / 60 * kDegree;
    const std::vector<double> positions = table_positions(arc, kInterval);
    const std::size_t count = lines.size() - printed.table;
    // The last step may fall either side of an end within round-off.
    if (count != positions.size() &&
        !(count + 1 == positions.size() && std::fabs(positions.back() - arc) < 1e-12)) {
      check.fail(p, "the table has " + std::to_string(count) + " lines, the oracle's " +
                        std::to_string(positions.size()));
      continue;
    }
    for (std::size_t k = 0; k < count; ++k) {
      const double metres = metres_of_arc(positions[k]);
      Point point{i, printed.table + k, false, metres};
      if (metres < o.before) {
        geodesic_input.push_back(line_of({o.lat1, o.lon1, o.departure_azimuth, metres}));
      } else if (metres < o.before + o.along) {
        point.on_parallel = true;
        rhumb_input.push_back(line_of(
            {o.limit, o.reached_longitude, o.direction * 90.0, metres - o.before}));
      } else {
        geodesic_input.push_back(line_of({o.limit, o.left_longitude, o.direction * 90.0,
                                          metres - o.before - o.along}));
      }
      points.push_back(point);
    }
  }
  const auto geodesic_answers = ask(earth.geodsolve(), geodesic_input);
  const auto rhumb_answers = ask(earth.rhumbsolve(), rhumb_input);
  ASSERT_EQ(geodesic_answers.size(), geodesic_input.size());
  ASSERT_EQ(rhumb_answers.size(), rhumb_input.size());
  std::size_t next_geodesic = 0, next_rhumb = 0;
  for (const Point& point : points) {
    const Problem& p = problems[point.problem];
    const Oracle& o = tracks[point.problem];
    const std::vector<double>& a = point.on_parallel ? rhumb_answers[next_rhumb++]
                                                     : geodesic_answers[next_geodesic++];
    const double heading = point.on_parallel ? o.direction * 90.0
                           : a.size() > 2    ? a[2]
                                             : 0;
    const gcnav_test::Waypoint w =
        gcnav_test::waypoint_of(with.of_problem[point.problem][point.line]);
    if (!w.ok || a.size() < 2) {
      check.fail(p, "a table line or its oracle does not parse");
      continue;
    }
    check.compare(table_latitude, w.latitude, a[0] * kSecondsPerDegree, kAllowanceSeconds,
                  p);
    check.compare(table_longitude, w.longitude, a[1] * kSecondsPerDegree,
                  kAllowanceSeconds, p);
    check.compare(table_heading, w.heading.seconds,
                  heading_of_azimuth(heading) * kSecondsPerDegree, kAllowanceSeconds, p);
    check.compare(table_percentage, w.percentage, 100 * point.metres / o.length(), 1e-6,
                  p);
  }
  const std::string what = std::string(earth.name) + " limit " + limit_text;
  oracle::summarise(
      "composite oracle", what,
      {&miles, &excess, &course, &latitude, &longitude, &run, &table_latitude,
       &table_longitude, &table_heading, &table_percentage});
  std::cout << "[composite oracle] " << what << ": " << kinds[0] << " composite, "
            << kinds[1] << " within, " << kinds[2] << " departure beyond, " << kinds[3]
            << " arrival beyond\n";
  // Every kind of answer is met.
  for (const int kind : kinds) EXPECT_GT(kind, 0);
  EXPECT_EQ(check.failures(), 0);
}

bool have_tools() { return tool_installed("GeodSolve") && tool_installed("RhumbSolve"); }

TEST(CompositeOracleTest, SphereAgreesWithGeodSolveAndRhumbSolve) {
  if (!have_tools()) GTEST_SKIP() << "GeodSolve or RhumbSolve is not installed";
  check_composites(kSphere, 44, "44", 0x636f'6d70'0001);
  check_composites(kSphere, 30.5, "30.30", 0x636f'6d70'0002);
}

TEST(CompositeOracleTest, EllipsoidAgreesWithGeodSolveAndRhumbSolve) {
  if (!have_tools()) GTEST_SKIP() << "GeodSolve or RhumbSolve is not installed";
  check_composites(kWgs84, 44, "44", 0x636f'6d70'0003);
  check_composites(kWgs84, 62.25, "62.15", 0x636f'6d70'0004);
}

// 41 N 72 W to 41 N 0, within 44 N, on the sphere of a nautical mile per
// minute: great circle 3160.1, composite 3181.6 nautical miles, initial course
// 072.4, each great-circle leg 1151.4 and the parallel 878.8 nautical miles.
TEST(CompositeTrack, ThePublishedExampleToItsPrintedDigits) {
  const auto run = gcnav_test::run_gcnav(
      {{"--angles=degrees", "--limit=44"}, "41N\n72W\n\n41N\n0\n\n"});
  ASSERT_EQ(run.exit_code(), 0) << run.err;
  const auto reports = gcnav_test::reports_of(run.out);
  ASSERT_EQ(reports.size(), 1u);
  const auto& lines = reports[0];
  const gcnav_test::Track track = gcnav_test::track_of(lines[2], lines[3], lines[4]);
  ASSERT_TRUE(track.ok);
  const Printed printed = printed_of(lines);
  ASSERT_EQ(printed.kind, Kind::composite) << lines[5];
  auto tenths = [](double miles) { return std::round(miles * 10) / 10; };
  EXPECT_EQ(tenths(track.nautical_miles), 3160.1);
  EXPECT_EQ(tenths(printed.miles), 3181.6);
  EXPECT_EQ(std::round(printed.course.seconds / 360) / 10, 72.4);
  EXPECT_EQ(tenths(printed.reached_miles), 1151.4);
  EXPECT_EQ(tenths(printed.left_miles - printed.reached_miles), 878.8);
  EXPECT_EQ(tenths(printed.miles - printed.left_miles), 1151.4);
  EXPECT_EQ(tenths(printed.excess), 21.5);
  EXPECT_EQ(printed.reached_latitude, 44 * kSecondsPerDegree);
  EXPECT_EQ(printed.left_latitude, 44 * kSecondsPerDegree);
  // By hand: the leg meets the limit where cos(dlon) = tan 41 / tan 44, 25.82
  // degrees east of each end.
  const double reach =
      std::acos(std::tan(41 * kDegree) / std::tan(44 * kDegree)) / kDegree;
  EXPECT_NEAR(printed.reached_longitude, (-72 + reach) * kSecondsPerDegree, 0.5);
  EXPECT_NEAR(printed.left_longitude, -reach * kSecondsPerDegree, 0.5);
  // The table runs the composite track to its end, due east on the parallel.
  const auto first = gcnav_test::waypoint_of(lines[printed.table]);
  const auto last = gcnav_test::waypoint_of(lines.back());
  ASSERT_TRUE(first.ok && last.ok);
  EXPECT_EQ(first.heading.name, "ENE");
  EXPECT_EQ(last.percentage, 99.9);
  int due_east = 0;
  for (std::size_t k = printed.table; k < lines.size(); ++k) {
    const auto w = gcnav_test::waypoint_of(lines[k]);
    if (w.heading.seconds == 90 * kSecondsPerDegree) {
      ++due_east;
      EXPECT_EQ(w.latitude, 44 * kSecondsPerDegree) << lines[k];
    }
  }
  EXPECT_EQ(due_east, 88);  // every 10 nautical miles from 1160 to 2030
}

// ------------------------------------------------------------ meridians

// The meridians every `step` degrees (whole multiples within (-180, 180],
// repeated every turn) met strictly between the ends of a track sailed from
// `start` over `run` degrees of longitude (east positive), as they print.
std::vector<double> meridians_between(double start, double run, double step) {
  const double direction = run < 0 ? -1 : 1;
  const double from = direction * start, to = from + std::fabs(run);
  std::vector<double> meridians;
  for (long turn = static_cast<long>(std::floor((from + 180) / 360)) - 1;
       360.0 * static_cast<double>(turn) - 180 < to; ++turn) {
    for (long k = static_cast<long>(std::ceil(-180 / step));
         static_cast<double>(k) * step <= 180; ++k) {
      const double m = static_cast<double>(k) * step;
      if (m <= -180) continue;
      const double u = m + 360.0 * static_cast<double>(turn);
      if (u > from + kOnTheLimitDegrees && u < to - kOnTheLimitDegrees) {
        double shown = std::remainder(direction * m, 360.0);
        if (shown == -180) shown = 180;
        meridians.push_back(shown);
      }
    }
  }
  if (direction < 0) {
    // Met westward: in decreasing directed order of u; rebuild in that order.
    std::vector<std::pair<double, double>> by_run;
    for (long turn = static_cast<long>(std::floor((from + 180) / 360)) - 1;
         360.0 * static_cast<double>(turn) - 180 < to; ++turn) {
      for (long k = static_cast<long>(std::ceil(-180 / step));
           static_cast<double>(k) * step <= 180; ++k) {
        const double m = static_cast<double>(k) * step;
        if (m <= -180) continue;
        const double u = m + 360.0 * static_cast<double>(turn);
        if (u > from + kOnTheLimitDegrees && u < to - kOnTheLimitDegrees) {
          double shown = std::remainder(-m, 360.0);
          if (shown == -180) shown = 180;
          by_run.emplace_back(u, shown);
        }
      }
    }
    std::sort(by_run.begin(), by_run.end());
    meridians.clear();
    for (const auto& [u, shown] : by_run) meridians.push_back(shown);
  }
  return meridians;
}

std::vector<Problem> meridian_problems() {
  std::mt19937_64 random(0x6d65'7269'6469);
  auto uniform = [&](double low, double high) {
    return std::uniform_real_distribution<double>(low, high)(random);
  };
  auto whole = [](double degrees) { return std::round(degrees * 3600) / 3600; };
  std::vector<Problem> out = {
      voyage("voyage", 40.7, -74.016667, 49.95, -5.2),  // New York, the Lizard
      voyage("voyage", -33.9, 18.4, -32.05, 115.75),    // Cape Town, Fremantle
      voyage("near a pole", 89, 0, 89, 90),
      voyage("near a pole", 80, -20, 80, 155),
      voyage("near a pole", -85, 170, -86, -10),
      voyage("along the equator", 0, -10, 0, 10),
      voyage("along the equator", 0, 7.5, 0, -23),
      voyage("along a meridian", 10, 5, 50, 5),
      voyage("along a meridian", 50, -35, -20, -35),
      voyage("over a pole", 70, 10, 70, -170),
      voyage("across 180", 10, 170, -10, -170),
      voyage("across 180", -30, -160, 25, 150),
      voyage("on meridians", 20, 10, 30, 40),
      voyage("crossing none", 20, 11, 21, 14),
      voyage("crossing none", -5, -1, -4, -4.5),
  };
  for (int i = 0; i < 30; ++i) {
    out.push_back(voyage("seeded", whole(uniform(-75, 75)), whole(uniform(-180, 180)),
                         whole(uniform(-75, 75)), whole(uniform(-180, 180))));
  }
  return out;
}

// The geodesic a crossing lies on: from `origin` on `azimuth`, forward (the
// departure) or backward (the arrival, its azimuth pointing back along the
// track).
struct Leg {
  double latitude, longitude, azimuth;
  bool backward;
};

void check_meridians(const Earth& earth, double step, const std::string& step_text,
                     double limit, const std::string& limit_text) {
  const std::vector<Problem> problems = meridian_problems();
  Checker check(kReportedFailures);
  const std::vector<Oracle> tracks =
      oracle_tracks(earth, problems, limit > 0 ? limit : 90, &check);
  std::vector<std::string> args = earth.args;
  args.push_back("--meridians=" + step_text);
  if (limit > 0) args.push_back("--limit=" + limit_text);
  Reports reports;
  ASSERT_NO_FATAL_FAILURE(report_all(problems, args, &reports));

  Tally latitude{"crossing latitude", oracle::kArcSeconds, 1, 0};
  Tally heading{"crossing heading", oracle::kArcSeconds, 1, kSecondsPerTurn};
  constexpr double kHalf = 0.5 + kAllowanceSeconds;  // seconds
  struct Crossing {
    std::size_t problem;
    gcnav_test::Waypoint printed;
    Leg leg;
    bool on_parallel;
  };
  std::vector<Crossing> crossings;
  std::vector<std::string> input;
  int fifths = 0, listed = 0;
  for (std::size_t i = 0; i < problems.size(); ++i) {
    const Problem& p = problems[i];
    const Oracle& o = tracks[i];
    if (o.kind == Kind::unreadable) continue;
    const auto& lines = reports.of_problem[i];
    const Printed printed = printed_of(lines);
    const bool composite = limit > 0 && o.kind == Kind::composite;
    const std::size_t first = limit > 0 ? printed.table : 5;
    if (limit > 0 && printed.kind != o.kind) {
      check.fail(p, "composite kind differs from the oracle's");
      continue;
    }
    // A track along a meridian, through a pole (to a metre), meets the
    // meridians only there: it is cut in fifths, as one that crosses none.
    const bool over_pole = !composite && o.passes_pole;
    const std::vector<double> expected =
        over_pole ? std::vector<double>{}
                  : meridians_between(o.lon1,
                                      composite ? o.direction * std::fabs(o.longitude_run)
                                                : o.longitude_run,
                                      step);
    std::vector<gcnav_test::Waypoint> table;
    for (std::size_t k = first; k < lines.size(); ++k) {
      table.push_back(gcnav_test::waypoint_of(lines[k]));
      if (!table.back().ok)
        check.fail(p, "table line does not parse: " + std::string(lines[k]));
    }
    if (expected.empty()) {
      ++fifths;
      std::vector<double> percentages;
      for (const auto& w : table) percentages.push_back(w.percentage);
      if (percentages != std::vector<double>{20, 40, 60, 80}) {
        check.fail(p, "a track crossing no meridian is not cut in fifths");
      }
      continue;
    }
    ++listed;
    if (table.size() != expected.size()) {
      check.fail(p, "the table lists " + std::to_string(table.size()) +
                        " meridians, the oracle " + std::to_string(expected.size()));
      continue;
    }
    // Where the composite track reaches and leaves the limit, in degrees of
    // longitude run from the departure.
    const double reach = std::fabs(std::remainder(o.reached_longitude - o.lon1, 360));
    const double leave =
        reach + std::fabs(std::remainder(o.left_longitude - o.reached_longitude, 360));
    double previous_percentage = 0;
    for (std::size_t k = 0; k < table.size(); ++k) {
      const gcnav_test::Waypoint& w = table[k];
      if (w.longitude != std::round(expected[k] * kSecondsPerDegree)) {
        check.fail(p, "meridian " + std::to_string(w.longitude / 3600) + " printed for " +
                          std::to_string(expected[k]));
        continue;
      }
      if (!(w.percentage >= previous_percentage) || !(w.percentage <= 100)) {
        check.fail(p, "the run does not go on along the table");
      }
      previous_percentage = w.percentage;
      Crossing crossing{i, w, {o.lat1, o.lon1, o.azimuth1, false}, false};
      if (composite) {
        const double run = std::fabs(std::remainder(expected[k] - o.lon1, 360));
        if (run <= reach) {
          crossing.leg = {o.lat1, o.lon1, o.departure_azimuth, false};
        } else if (run < leave) {
          crossing.on_parallel = true;
        } else {
          crossing.leg = {o.lat2, o.lon2, o.arrival_back_azimuth, true};
        }
      }
      if (crossing.on_parallel) {
        check.compare(latitude, w.latitude, o.limit * kSecondsPerDegree, 0, p);
        check.compare(heading, w.heading.seconds,
                      heading_of_azimuth(o.direction * 90.0) * kSecondsPerDegree, 0, p);
        continue;
      }
      // The track crosses the meridian within half a second of the printed
      // latitude when the azimuths from its origin to the two points half a
      // second either side lie either side of its own.
      const double meridian = expected[k];
      // On the plain sphere the triangle solver's longitudes may be a few
      // centimetres off where its angle at the pole is small (half-angle
      // formula): a crossing found on that longitude moves along the track by
      // that much east or west, in latitude by that over the tangent of the
      // heading. GeographicLib's lines (the ellipsoid, composite legs) are
      // exact to the tools' digits.
      const bool by_triangle = &earth == &kSphere && !composite;
      const double heading_radians = w.heading.seconds / kSecondsPerDegree * kPi / 180;
      const double slip = by_triangle ? kTriangleEastWestMetres /
                                            std::fabs(std::tan(heading_radians)) /
                                            kMetresPerSecondOfLatitude
                                      : 0;
      for (const double nudge : {-(kHalf + slip), kHalf + slip}) {
        const double lat =
            std::clamp((w.latitude + nudge) / kSecondsPerDegree, -90.0, 90.0);
        input.push_back(
            line_of({crossing.leg.latitude, crossing.leg.longitude, lat, meridian}));
      }
      crossings.push_back(crossing);
    }
  }
  const auto answers = ask(earth.geodsolve() + " -i", input);
  ASSERT_EQ(answers.size(), input.size());
  for (std::size_t c = 0; c < crossings.size(); ++c) {
    const Crossing& crossing = crossings[c];
    const Problem& p = problems[crossing.problem];
    const std::vector<double>& below = answers[2 * c];
    const std::vector<double>& above = answers[2 * c + 1];
    if (below.size() != 3 || above.size() != 3) {
      check.fail(p, "GeodSolve gave no answer");
      continue;
    }
    const double off_below = std::remainder(below[0] - crossing.leg.azimuth, 360);
    const double off_above = std::remainder(above[0] - crossing.leg.azimuth, 360);
    ++latitude.compared;
    if (!(std::fabs(off_below) < 90 && std::fabs(off_above) < 90 &&
          off_below * off_above <= 0)) {
      check.fail(p, "the track does not cross meridian " +
                        std::to_string(crossing.printed.longitude / 3600) +
                        " within half a second of latitude " +
                        std::to_string(crossing.printed.latitude / 3600));
    }
    // The heading there lies between the headings at the two points.
    const double turn = crossing.leg.backward ? 180 : 0;
    const double low = heading_of_azimuth(below[1] + turn) * kSecondsPerDegree;
    const double high = heading_of_azimuth(above[1] + turn) * kSecondsPerDegree;
    const double middle = low + std::remainder(high - low, kSecondsPerTurn) / 2;
    const double half_width = std::fabs(std::remainder(high - low, kSecondsPerTurn)) / 2;
    check.compare(heading, crossing.printed.heading.seconds, middle,
                  half_width + kAllowanceSeconds, p);
  }
  const std::string what = std::string(earth.name) + " meridians " + step_text +
                           (limit > 0 ? " limit " + limit_text : "");
  std::cout << "[composite oracle] " << what << ": " << crossings.size()
            << " crossings bracketed by GeodSolve, " << listed << " tables by meridian, "
            << fifths << " in fifths\n";
  EXPECT_GT(fifths, 0);
  EXPECT_EQ(check.failures(), 0);
}

TEST(MeridianOracleTest, SphereAgreesWithGeodSolve) {
  if (!have_tools()) GTEST_SKIP() << "GeodSolve or RhumbSolve is not installed";
  check_meridians(kSphere, 5, "5", 0, "");
  check_meridians(kSphere, 7.5, "7.30", 0, "");
  check_meridians(kSphere, 10, "10", 44, "44");
}

TEST(MeridianOracleTest, EllipsoidAgreesWithGeodSolve) {
  if (!have_tools()) GTEST_SKIP() << "GeodSolve or RhumbSolve is not installed";
  check_meridians(kWgs84, 5, "5", 0, "");
  check_meridians(kWgs84, 1, "1", 0, "");
  check_meridians(kWgs84, 10, "10", 40, "40");
}

// ------------------------------------------------------------ options

// Bad values: exit 2, one line naming the value, nothing read or written.
TEST(CompositeOptions, BadValuesAreUsageErrors) {
  const struct {
    std::vector<std::string> args;
    std::string named;  // what the message must quote
  } cases[] = {
      {{"--limit=0"}, "'0'"},
      {{"--limit=95"}, "'95'"},
      {{"--limit=90"}, "'90'"},
      {{"--limit=44N"}, "'44N'"},
      {{"--limit=abc"}, "'abc'"},
      {{"--limit=-44"}, "'-44'"},
      {{"--limit="}, "''"},
      {{"--meridians=0"}, "'0'"},
      {{"--meridians=-5"}, "'-5'"},
      {{"--meridians=200"}, "'200'"},
      {{"--meridians=5E"}, "'5E'"},
      // Finer than a second: in the dotted notation 0.0001 is one second.
      {{"--angles=degrees", "--meridians=0.0001"}, "'0.0001'"},
      {{"--meridians=0.00.00.5"}, "'0.00.00.5'"},
      {{"--meridians=5", "--every=20"}, "--every"},
      {{"--every=20", "--meridians=5"}, "--every"},
  };
  for (const auto& c : cases) {
    gcnav_test::TempDir dir;
    std::vector<std::string> args = c.args;
    args.push_back((dir / "absent.txt").string());
    args.push_back((dir / "report.txt").string());
    const auto run = gcnav_test::run_gcnav({args, "41\n-72\n\n41\n0\n\n"});
    SCOPED_TRACE(c.args.front());
    EXPECT_EQ(run.exit_code(), 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_NE(run.err.find(c.named), std::string::npos) << run.err;
    EXPECT_FALSE(std::filesystem::exists(dir / "report.txt"));
  }
  // The forms each notation reads are taken: dd.mm.ss by default, and with
  // --angles=degrees the forms it reads.
  for (const char* good :
       {"--limit=44", "--limit=44.30", "--limit=44 30", "--limit=44.30.15",
        "--limit=44d30'", "--meridians=180", "--meridians=0.00.01", "--meridians=2.30"}) {
    const auto run = gcnav_test::run_gcnav({{good}, "41\n-72\n\n41\n0\n\n"});
    EXPECT_EQ(run.exit_code(), 0) << good << ": " << run.err;
  }
  for (const char* good :
       {"--limit=44", "--limit=44.5", "--limit=44d30'", "--limit=44 30",
        "--meridians=180", "--meridians=0d0'1\"", "--meridians=2.5"}) {
    const auto run =
        gcnav_test::run_gcnav({{"--angles=degrees", good}, "41\n72W\n\n41\n0\n\n"});
    EXPECT_EQ(run.exit_code(), 0) << good << ": " << run.err;
  }
}

// The angle of an option is read in the run's notation, as the input's
// angles are: in the dotted notation 40.30 is 40 deg 30' (not 40.3 degrees),
// with --angles=degrees 40.5 is 40 deg 30'. The notation may come after the
// option. Cape Town to Fremantle, whose great circle reaches 44 deg 31' S,
// reaches the limit on the limit's parallel, printed to the second.
TEST(CompositeOptions, AnglesAreReadInTheRunsNotation) {
  const std::string dotted = "-33.54\n18.25\n\n-32.03\n115.44\n\n";
  const std::string degrees = "33 54 S\n18 25 E\n\n32 03 S\n115 44 E\n\n";
  const auto report = [](std::vector<std::string> args, const std::string& input) {
    const auto run = gcnav_test::run_gcnav({std::move(args), input});
    EXPECT_EQ(run.exit_code(), 0) << run.err;
    EXPECT_EQ(run.err, "");
    return run.out;
  };
  const std::string reached = "Limit reached at   40\xf8";
  const std::string limit = report({"--limit=40.30"}, dotted);
  EXPECT_NE(limit.find(reached + "30' 0\" S"), std::string::npos) << limit;
  EXPECT_EQ(report({"--limit=40.30.00"}, dotted), limit);
  EXPECT_EQ(report({"--limit=40 30"}, dotted), limit);
  const std::string in_degrees = report({"--angles=degrees", "--limit=40.5"}, degrees);
  EXPECT_NE(in_degrees.find(reached + "30' 0\" S"), std::string::npos) << in_degrees;
  EXPECT_EQ(report({"--limit=40.5", "--angles=degrees"}, degrees), in_degrees);
  // 40.5 in the dotted notation is 40 deg 05', as on an input line.
  const std::string five = report({"--limit=40.5"}, dotted);
  EXPECT_NE(five.find(reached + " 5' 0\" S"), std::string::npos) << five;

  // Meridians every 7 deg 30': 22 deg 30' E is listed, as it would not be
  // every 7.3 degrees (7 deg 18').
  const std::string meridian =
      "  22\xf8"
      "30' 0\" E";
  EXPECT_NE(report({"--meridians=7.30"}, dotted).find(meridian), std::string::npos);
  EXPECT_NE(report({"--angles=degrees", "--meridians=7.5"}, degrees).find(meridian),
            std::string::npos);
  EXPECT_EQ(report({"--meridians=7.3"}, dotted).find(meridian), std::string::npos);
}

// A value the run's notation cannot read is a usage error naming the value
// and the notation; nothing is read.
TEST(CompositeOptions, AnglesTheNotationCannotReadAreRefused) {
  const std::string dotted =
      "in dd.mm.ss (40.30 is 40\u00b030', and --angles=degrees takes decimal degrees)";
  const std::string degrees = "in degrees as --angles=degrees reads them (40.5 or 40 30)";
  const std::string limit =
      "--limit takes a latitude over 0 and under 90, without N or S, ";
  const std::string meridians =
      "--meridians takes degrees of longitude from one second up to 180, ";
  const struct {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"--limit=40.5.70"}, limit + dotted + ", not '40.5.70'"},  // seconds above 59
      {{"--limit=40.75"}, limit + dotted + ", not '40.75'"},      // minutes above 59
      {{"--limit=40 30.5"}, limit + dotted + ", not '40 30.5'"},  // decimal minutes
      {{"--limit=40,5"}, limit + dotted + ", not '40,5'"},
      {{"--limit=40.30 N"}, limit + dotted + ", not '40.30 N'"},
      {{"--limit=+40"}, limit + dotted + ", not '+40'"},
      {{"--limit=\xe2\x88\x92"
        "40"},
       limit + dotted +
           ", not '\xe2\x88\x92"
           "40'"},
      {{"--limit=40.30km"}, limit + dotted + ", not '40.30km'"},
      {{"--limit=40.30", "--limit=95"}, limit + dotted + ", not '95'"},
      {{"--meridians=7.30.00.5"}, meridians + dotted + ", not '7.30.00.5'"},
      {{"--meridians=0.00.00"}, meridians + dotted + ", not '0.00.00'"},
      {{"--meridians=7.3e1"}, meridians + dotted + ", not '7.3e1'"},
      {{"--meridians=7.30T"}, meridians + dotted + ", not '7.30T'"},
      {{"--meridians=180.00.01"}, meridians + dotted + ", not '180.00.01'"},
      {{"--meridians=7\n30"}, meridians + dotted + ", not '7\\n30'"},
      {{"--angles=degrees", "--limit=40.30.00"}, limit + degrees + ", not '40.30.00'"},
      {{"--limit=40 30 N", "--angles=degrees"}, limit + degrees + ", not '40 30 N'"},
      {{"--angles=degrees", "--meridians=7,5"}, meridians + degrees + ", not '7,5'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.front());
    const auto run = gcnav_test::run_gcnav({c.args, "41\n-72\n\n41\n0\n\n"});
    EXPECT_EQ(run.exit_code(), 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "gcnav: " + c.message + "; see 'gcnav --help'\n");
  }
}

// Route files follow the track the table lists: the composite track's
// points, and a direct route's crossings of the meridians (round the earth
// more than once on the ellipsoid, where each meridian is met again).
std::vector<std::vector<double>> csv_rows(const std::filesystem::path& file) {
  std::vector<std::vector<double>> rows;
  std::istringstream in(gcnav_test::read_file(file));
  std::string line;
  std::getline(in, line);  // the header
  while (std::getline(in, line)) {
    std::vector<double> row;
    std::istringstream fields(line);
    for (std::string field; std::getline(fields, field, ',');)
      row.push_back(std::stod(field));
    rows.push_back(row);
  }
  return rows;
}

TEST(CompositeRoutes, RouteFilesFollowTheCompositeTrackAndTheMeridians) {
  gcnav_test::TempDir dir;
  const auto csv = dir / "route.csv";
  auto run = gcnav_test::run_gcnav(
      {{"--angles=degrees", "--limit=44", "--meridians=5", "--csv=" + csv.string()},
       "41N\n72W\n\n41N\n0\n\n"});
  ASSERT_EQ(run.exit_code(), 0) << run.err;
  auto rows = csv_rows(csv);
  const auto lines = gcnav_test::reports_of(run.out)[0];
  const Printed printed = printed_of(lines);
  ASSERT_EQ(rows.size(), lines.size() - printed.table + 2);
  EXPECT_NEAR(rows.back()[4], printed.miles, 0.0005);
  for (std::size_t k = 1; k + 1 < rows.size(); ++k) {
    const auto w = gcnav_test::waypoint_of(lines[printed.table + k - 1]);
    EXPECT_NEAR(rows[k][2] * kSecondsPerDegree, w.latitude, 0.5 + 1e-3);
    EXPECT_EQ(rows[k][3] * kSecondsPerDegree, w.longitude);
  }

  for (const Earth* earth : {&kSphere, &kWgs84}) {
    std::vector<std::string> args = earth->args;
    args.push_back("--meridians=30");
    args.push_back("--csv=" + csv.string());
    args.push_back("--angles=degrees");
    run = gcnav_test::run_gcnav({args, "10\n20\n80\n3000\n10\n20\n80\n40000\n"});
    ASSERT_EQ(run.exit_code(), 0) << run.err;
    rows = csv_rows(csv);
    // The points between the ends of each route.
    std::vector<std::vector<double>> met(2);
    for (std::size_t k = 0; k + 1 < rows.size(); ++k) {
      const auto route = static_cast<std::size_t>(rows[k][0]);
      if (rows[k][1] != 1 && rows[k + 1][0] == rows[k][0] && route <= met.size()) {
        met[route - 1].push_back(rows[k][3]);
      }
    }
    // 3000 miles east from 20 E: 30 and 60 (the arrival near 71 E); 40000
    // miles run nearly twice round the ellipsoid, and the sphere sails them
    // the short way, as its report does.
    EXPECT_EQ(met[0], (std::vector<double>{30, 60})) << earth->name;
    for (const auto& route : met) {
      for (const double lon : route) EXPECT_EQ(std::remainder(lon, 30.0), 0) << lon;
    }
    if (earth == &kWgs84) {
      EXPECT_GT(met[1].size(), 20u);
    }
  }
}

}  // namespace
