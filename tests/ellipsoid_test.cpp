// gcnav on the WGS84 ellipsoid (--earth=wgs84) and its other sailings
// (--sailings), against GeographicLib's own command-line tools run as
// separate processes: GeodSolve for geodesics, RhumbSolve for rhumb lines.
//
// The real gcnav binary reports seeded problems (ordinary voyages, the poles,
// the 180th meridian, nearly antipodal points, very short tracks, the equator
// and the meridians), and every value it prints is parsed back and compared:
// the arrival of each direct problem; the distance in three units and both
// headings of each inverse problem; every line of every waypoint table; the
// rhumb line and the vertex, on the ellipsoid and on the sphere. The tools
// run a few times in all, each on every problem of a batch.
//
// A printed value passes when it lies within half a unit of its last printed
// digit of the oracle's value, plus an allowance of the oracle's own
// round-off: GeodSolve and RhumbSolve print with -p 9 distances to 1e-9 m
// and angles to 1e-14 degree, so the allowance is half of that (0.5e-9 m,
// 0.5e-14 degree), carried into the unit printed. The only values the
// oracle does not print directly are derived from what it prints, each with
// an allowance of the round-off carried through:
//  - the waypoints lie where gcnav's table puts them: its running sum of its
//    step (the same double additions, replayed here), or fifths of the
//    oracle's distance;
//  - the vertex is found by sampling the track: GeodSolve gives the heading
//    along it, a bracket around the first place where the heading passes due
//    east or west is narrowed twentyfold per batch to under 1e-7 nautical
//    miles, and the vertex is interpolated in it (the interpolation error,
//    under 1e-16 nautical miles and 1e-15 degree, is far below the
//    allowance). Its distance takes as allowance the distance over which the
//    printed heading's round-off moves that crossing. A track along a
//    meridian has its vertex at the pole ahead, whose distance GeodSolve
//    gives directly; a departure at a pole is its own vertex.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <iostream>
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

using oracle::Checker;
using oracle::Problem;
using oracle::Tally;

constexpr double kPi = 3.14159265358979323846;
constexpr double kMetresPerNauticalMile = 1852;
constexpr double kSphereRadius = kMetresPerNauticalMile * 60 * 180 / kPi;
constexpr double kKilometresPerStatuteMile = 1.609;
constexpr double kSecondsPerDegree = 3600;
constexpr double kSecondsPerTurn = 1296000;
// Half a unit of the oracle's last printed digit (-p 9).
constexpr double kOracleMetres = 0.5e-9;
constexpr double kOracleDegrees = 0.5e-14;
constexpr double kOracleSeconds = kOracleDegrees * kSecondsPerDegree;
constexpr double kOracleNauticalMiles = kOracleMetres / kMetresPerNauticalMile;
// The vertex search: the first bracket, how finely each batch divides it, and
// how narrow it ends.
constexpr double kScanStepNauticalMiles = 60;
constexpr double kScanLengthNauticalMiles = 10860;  // past half any geodesic
constexpr int kRefinePoints = 20;
constexpr double kNarrowestBracket = 1e-7;  // nautical miles
constexpr int kReportedFailures = 25;

// ------------------------------------------------------------ the tools

bool tool_installed(const char* name) {
  const std::string command = std::string("command -v ") + name + " >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

// Runs one GeographicLib tool on every line of `input`; one line of output
// per line of input.
std::vector<std::string> run_tool(const std::string& command,
                                  const std::vector<std::string>& input) {
  std::string text;
  for (const std::string& line : input) text += line + "\n";
  const std::string output = gcnav_test::oracle_output(command, text);
  std::vector<std::string> lines;
  for (const std::string_view line : gcnav_test::lines_of(output)) {
    if (!line.ends_with('\n')) break;  // cut short
    lines.emplace_back(line.substr(0, line.size() - 1));
  }
  return lines;
}

std::vector<double> numbers_of(const std::string& line) {
  std::vector<double> values;
  std::istringstream in(line);
  for (double v = 0; in >> v;) values.push_back(v);
  return values;
}

// Every digit of the double in fixed notation: the tools read that exactly,
// but take the "e" of an exponent for East.
std::string degrees_text(double degrees) {
  char text[400];
  std::snprintf(text, sizeof text, "%.30f", degrees);
  return text;
}

// The oracle is asked the very problem gcnav's reader hands its solvers: an
// angle typed in whole seconds, read into radians, and back in degrees as the
// ellipsoid gives it to GeographicLib. (The reader's conversions have tests
// of their own; here they would only blur the comparison by an ulp, and an
// ulp decides which great circle joins two antipodal points.)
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

// Longitudes and headings.
double angle_as_read(long seconds) {
  const double radians =
      gcnav::radians_of(gcnav::dms_to_degrees(dms_of_seconds(seconds)));
  return static_cast<double>(gcnav::radians_to_degrees(radians));
}

// The metres of an arc, and the arc of the metres, as the ellipsoid has them.
constexpr long double kMetresPerDegreeOfArc = 60.0L * kMetresPerNauticalMile;
double metres_of_arc(double arc) {
  return static_cast<double>(gcnav::radians_to_degrees(arc) * kMetresPerDegreeOfArc);
}
double arc_of_metres(double metres) {
  return gcnav::radians_of(static_cast<long double>(metres) / kMetresPerDegreeOfArc);
}

std::string departure_text(const Problem& p) {
  return degrees_text(latitude_as_read(p.lat1)) + " " +
         degrees_text(angle_as_read(p.lon1));
}
std::string arrival_text(const Problem& p) {
  return degrees_text(latitude_as_read(p.lat2)) + " " +
         degrees_text(angle_as_read(p.lon2));
}

// The geodesic tool for one earth: the ellipsoid, or gcnav's sphere.
std::string geodsolve(bool sphere) {
  return sphere ? "GeodSolve -p 9 -e " + degrees_text(kSphereRadius) + " 0"
                : "GeodSolve -p 9";
}

std::string rhumbsolve(bool sphere) {
  return sphere ? "RhumbSolve -p 9 -e " + degrees_text(kSphereRadius) + " 0"
                : "RhumbSolve -p 9";
}

using gcnav_test::Cursor;
using gcnav_test::cursor_after;
using gcnav_test::Heading;
using gcnav_test::heading_of;
using gcnav_test::lines_of;
using gcnav_test::position_seconds;
using gcnav_test::reports_of;

// gcnav's report of each problem, run on all of them with `args`. The
// reports are views of the run's output, which they must not outlive.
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
  reports->of_problem = reports_of(reports->run.out);
  ASSERT_EQ(reports->of_problem.size(), problems.size());
}

// ------------------------------------------------------------ problems

Problem voyage(const char* region, double lat1, double lon1, double lat2, double lon2) {
  auto seconds = [](double degrees) { return std::lround(degrees * kSecondsPerDegree); };
  return Problem{region, false, seconds(lat1), seconds(lon1),
                 0,      {},    seconds(lat2), seconds(lon2)};
}

std::vector<Problem> inverse_problems() {
  using oracle::Cases;
  using oracle::kSecondsHalfTurn;
  using oracle::kSecondsToPole;
  Cases k(0x656c'6c69'7073);
  std::vector<Problem> out = {
      voyage("voyage", 40.7, -74.016667, 50.9, -1.4),      // New York, Southampton
      voyage("voyage", 38.7, -9.15, -22.9, -43.2),         // Lisbon, Rio de Janeiro
      voyage("voyage", 35.45, 139.65, 37.8, -122.416667),  // Yokohama, San Francisco
      voyage("voyage", -18.133333, 178.433333, -21.133333, -175.2),  // Suva, Nuku'alofa
      voyage("voyage", 51.0, 1.5, 51.2, 1.7),                        // across the Channel
  };
  auto add = [&](const char* region, long lat1, long lon1, long lat2, long lon2) {
    out.push_back(k.inverse(region, lat1, lon1, lat2, lon2));
  };
  for (int i = 0; i < 45; ++i) out.push_back(k.inverse_anywhere("ordinary"));
  for (int i = 0; i < 60; ++i) {
    out.push_back(k.inverse_near("very short", i % 3 == 0 ? 20 : 600));
  }
  for (int i = 0; i < 30; ++i) {
    const long pole =
        (k.chance(0.5) ? 1 : -1) * (kSecondsToPole - k.integer(0, 3) * (i % 2));
    const long lat = k.chance(0.3) ? pole - (pole > 0 ? 3600 : -3600) : k.any_latitude();
    if (k.chance(0.5)) {
      add("pole", pole, k.any_longitude(), lat, k.any_longitude());
    } else {
      add("pole", lat, k.any_longitude(), pole, k.any_longitude());
    }
  }
  for (int i = 0; i < 25; ++i) {
    const long lon = (k.chance(0.5) ? 1 : -1) * (kSecondsHalfTurn - k.integer(0, 7200));
    const long lon2 = (k.chance(0.5) ? 1 : -1) * (kSecondsHalfTurn - k.integer(0, 7200));
    add("180th meridian", k.any_latitude(), lon, k.any_latitude(), lon2);
  }
  for (int i = 0; i < 25; ++i) {
    const long lat = k.any_latitude(), lon = k.any_longitude();
    long lat2 = -lat, lon2 = Cases::wrap_longitude(lon + kSecondsHalfTurn);
    if (i % 5 != 0) k.near(-lat, lon2, i % 2 == 0 ? 10 : 2400, &lat2, &lon2);
    add("nearly antipodal", lat, lon, lat2, lon2);
  }
  for (int i = 0; i < 15; ++i) {
    const long lon = k.any_longitude();
    const long lon2 = i % 3 == 0 ? k.any_longitude()
                                 : Cases::wrap_longitude(lon + k.integer(-36000, 36000));
    add("equator", 0, lon, i % 4 == 0 ? k.any_latitude() : 0, lon2);
  }
  for (int i = 0; i < 15; ++i) {
    const long lon = k.any_longitude();
    const long lon2 = i % 2 == 0 ? lon : Cases::wrap_longitude(lon + kSecondsHalfTurn);
    add("meridian", k.any_latitude(), lon, k.any_latitude(), lon2);
  }
  out.push_back(voyage("coincident", 10, 20, 10, 20));
  return out;
}

// ------------------------------------------------------------ direct

TEST(EllipsoidOracleTest, DirectArrivalsAgreeWithGeodSolve) {
  if (!tool_installed("GeodSolve")) GTEST_SKIP() << "GeodSolve is not installed";
  oracle::Cases cases(0x656c'6c69'7064);
  std::vector<Problem> problems;
  oracle::add_direct_cases(cases, &problems);

  std::vector<std::string> input;
  for (const Problem& p : problems) {
    const double arc =
        gcnav::distance_arc_of(gcnav::nautical_miles_of(p.distance.c_str()));
    input.push_back(departure_text(p) + " " + degrees_text(angle_as_read(p.heading)) +
                    " " + degrees_text(metres_of_arc(arc)));
  }
  const std::vector<std::string> oracle_lines = run_tool(geodsolve(false), input);
  ASSERT_EQ(oracle_lines.size(), problems.size());
  Reports reports;
  ASSERT_NO_FATAL_FAILURE(report_all(problems, {"--earth=wgs84"}, &reports));

  Checker check(kReportedFailures);
  Tally latitude{"arrival latitude", oracle::kArcSeconds, 1, 0};
  Tally longitude{"arrival longitude", oracle::kArcSeconds, 1, kSecondsPerTurn};
  for (std::size_t i = 0; i < problems.size(); ++i) {
    const Problem& p = problems[i];
    const auto& lines = reports.of_problem[i];
    const std::vector<double> o = numbers_of(oracle_lines[i]);
    if (lines.size() != 4 || o.size() != 3) {
      check.fail(p, "direct report or oracle line of the wrong shape");
      continue;
    }
    const gcnav_test::Arrival arrival = gcnav_test::arrival_of(lines[2], lines[3]);
    if (!arrival.ok) {
      check.fail(p, "direct report does not parse: " + std::string(lines[2]));
      continue;
    }
    check.compare(latitude, arrival.latitude, o[0] * kSecondsPerDegree, kOracleSeconds,
                  p);
    check.compare(longitude, arrival.longitude, o[1] * kSecondsPerDegree, kOracleSeconds,
                  p);
  }
  oracle::summarise("ellipsoid oracle", "direct", {&latitude, &longitude});
  EXPECT_EQ(check.failures(), 0);
}

// ------------------------------------------------------------ inverse

struct OracleTrack {
  double azimuth1, azimuth2, metres;
};

// Each problem's two points, asked of a tool's inverse mode: the numbers of
// its answer to each.
std::vector<std::vector<double>> ask_inverse(const std::string& tool,
                                             const std::vector<Problem>& problems) {
  std::vector<std::string> input;
  for (const Problem& p : problems) {
    input.push_back(departure_text(p) + " " + arrival_text(p));
  }
  std::vector<std::vector<double>> answers;
  for (const std::string& line : run_tool(tool + " -i", input)) {
    answers.push_back(numbers_of(line));
  }
  return answers;
}

std::vector<OracleTrack> oracle_tracks(const std::vector<Problem>& problems,
                                       bool sphere) {
  std::vector<OracleTrack> tracks;
  for (const std::vector<double>& o : ask_inverse(geodsolve(sphere), problems)) {
    tracks.push_back(o.size() == 3 ? OracleTrack{o[0], o[1], o[2]}
                                   : OracleTrack{NAN, NAN, NAN});
  }
  return tracks;
}

// The positions gcnav's table lists, as arcs: its running double sum of its
// step, while under the distance.
std::vector<double> table_positions(double distance_arc) {
  const double ten_miles = static_cast<double>(gcnav::degrees_to_radians(10.0 / 60));
  const double step = ten_miles > distance_arc ? 0.2 * distance_arc : ten_miles;
  std::vector<double> positions;
  if (!(step > 0)) return positions;
  for (double position = step; distance_arc > position; position += step) {
    positions.push_back(position);
  }
  return positions;
}

double nautical_miles_of_arc(double arc) {
  return static_cast<double>(gcnav::radians_to_degrees(arc) * 60);
}

TEST(EllipsoidOracleTest, InverseReportsAndEveryTableLineAgreeWithGeodSolve) {
  if (!tool_installed("GeodSolve")) GTEST_SKIP() << "GeodSolve is not installed";
  const std::vector<Problem> problems = inverse_problems();
  const std::vector<OracleTrack> tracks = oracle_tracks(problems, false);
  ASSERT_EQ(tracks.size(), problems.size());
  Reports reports;
  ASSERT_NO_FATAL_FAILURE(report_all(problems, {"--earth=wgs84"}, &reports));

  Checker check(kReportedFailures);
  Tally nm{"distance", " nm", 0.001, 0}, km{"distance in km", " km", 0.001, 0},
      miles{"distance in statute miles", " mi", 0.001, 0};
  Tally departure{"heading of departure", oracle::kArcSeconds, 1, kSecondsPerTurn},
      arrival{"heading of arrival", oracle::kArcSeconds, 1, kSecondsPerTurn};
  Tally names{"compass point names", oracle::kArcSeconds, 1, 0};
  Tally counts{"table line counts", "", 1, 0};
  Tally km_run{"waypoint km run", " km", 1, 0},
      share{"waypoint percentage", " %", 0.1, 0};
  Tally latitude{"waypoint latitude", oracle::kArcSeconds, 1, 0},
      longitude{"waypoint longitude", oracle::kArcSeconds, 1, kSecondsPerTurn},
      heading{"waypoint heading", oracle::kArcSeconds, 1, kSecondsPerTurn};

  // Every table line's point, asked of GeodSolve in one batch: the direct
  // problem from the departure along the oracle's own azimuth, which is the
  // point its line mode gives on the geodesic between the two points.
  struct Waypoint {
    std::size_t problem;
    std::string_view line;
    double position_nm;
    double share;
    double share_allowance;  // the oracle distance's round-off, carried
  };
  std::vector<Waypoint> waypoints;
  std::vector<std::string> input;

  for (std::size_t i = 0; i < problems.size(); ++i) {
    const Problem& p = problems[i];
    const auto& lines = reports.of_problem[i];
    const OracleTrack& o = tracks[i];
    if (lines.size() < 5) {
      check.fail(p, "inverse report is short");
      continue;
    }
    const gcnav_test::Track track = gcnav_test::track_of(lines[2], lines[3], lines[4]);
    if (!track.ok) {
      check.fail(p, "inverse report does not parse");
      continue;
    }
    const double oracle_nm = o.metres / kMetresPerNauticalMile;
    check.compare(nm, track.nautical_miles, oracle_nm, kOracleNauticalMiles, p);
    check.compare(km, track.kilometres, o.metres / 1000, kOracleMetres / 1000, p);
    check.compare(miles, track.statute_miles, o.metres / 1000 / kKilometresPerStatuteMile,
                  kOracleMetres / 1000, p);
    check.compare(departure, track.departure.seconds, o.azimuth1 * kSecondsPerDegree,
                  kOracleSeconds, p);
    check.compare(arrival, track.arrival.seconds, o.azimuth2 * kSecondsPerDegree,
                  kOracleSeconds, p);
    check.compare_name(names, track.departure.point, o.azimuth1 * kSecondsPerDegree,
                       kOracleSeconds, 0, p);
    check.compare_name(names, track.arrival.point, o.azimuth2 * kSecondsPerDegree,
                       kOracleSeconds, 0, p);

    // The table: as many lines as gcnav's steps fit under the oracle's
    // distance (either count when a step lands within round-off of it).
    const double distance_arc = arc_of_metres(o.metres);
    // Lines at gcnav's steps under the distance; a step within round-off of
    // the distance may or may not have its line.
    const double doubt = 1e-12 * distance_arc;
    const std::vector<double> positions = table_positions(distance_arc + doubt);
    const auto surely = static_cast<std::size_t>(
        std::count_if(positions.begin(), positions.end(),
                      [&](double s) { return s < distance_arc - doubt; }));
    const std::vector<std::string_view> table(lines.begin() + 5, lines.end());
    ++counts.compared;
    if (table.size() < surely || table.size() > positions.size()) {
      check.fail(p, "table has " + std::to_string(table.size()) + " lines, expected " +
                        std::to_string(surely) + " to " +
                        std::to_string(positions.size()));
      continue;
    }
    for (std::size_t k = 0; k < table.size(); ++k) {
      const double position_nm = nautical_miles_of_arc(positions[k]);
      const double share_value = 100 * position_nm / oracle_nm;
      waypoints.push_back({i, table[k], position_nm, share_value,
                           share_value * kOracleMetres / o.metres});
      input.push_back(departure_text(p) + " " + degrees_text(o.azimuth1) + " " +
                      degrees_text(metres_of_arc(positions[k])));
    }
  }

  const std::vector<std::string> points = run_tool(geodsolve(false), input);
  ASSERT_EQ(points.size(), waypoints.size());
  for (std::size_t w = 0; w < waypoints.size(); ++w) {
    const Waypoint& wp = waypoints[w];
    const Problem& p = problems[wp.problem];
    const gcnav_test::Waypoint printed = gcnav_test::waypoint_of(wp.line);
    const std::vector<double> o = numbers_of(points[w]);
    if (!printed.ok || o.size() != 3) {
      check.fail(p, "waypoint line does not parse: " + std::string(wp.line));
      continue;
    }
    const double km_allowance = kOracleMetres / 1000;
    check.compare(km_run, printed.km, wp.position_nm * kMetresPerNauticalMile / 1000,
                  km_allowance, p);
    check.compare(share, printed.percentage, wp.share, wp.share_allowance, p);
    check.compare(latitude, printed.latitude, o[0] * kSecondsPerDegree, kOracleSeconds,
                  p);
    check.compare(longitude, printed.longitude, o[1] * kSecondsPerDegree, kOracleSeconds,
                  p);
    check.compare(heading, printed.heading.seconds, o[2] * kSecondsPerDegree,
                  kOracleSeconds, p);
    check.compare_name(names, printed.heading.point, o[2] * kSecondsPerDegree,
                       kOracleSeconds, 0, p);
  }
  oracle::summarise("ellipsoid oracle", "inverse",
                    {&nm, &km, &miles, &departure, &arrival, &names, &counts, &km_run,
                     &share, &latitude, &longitude, &heading});
  EXPECT_EQ(check.failures(), 0);
}

// ------------------------------------------------------------ sailings

// The first vertex ahead of the departure, as the oracle finds it.
struct OracleVertex {
  bool none = false;     // the track follows the equator
  bool exact = false;    // at a pole, or at the departure: no sampling
  double latitude = 0;   // degrees
  double longitude = 0;  // degrees
  double nautical_miles = 0;
  double allowance_nm = kOracleNauticalMiles;
  // Conventions where the vertex is ill-conditioned. A departure heading due
  // east or west to round-off is its own vertex, or the next one is: both
  // are taken when the heading's side changes within kJustBehind behind it.
  // A vertex within about a metre of a pole (kPoleVertexDegrees) is named on
  // the departure's meridian; near that limit either longitude is taken.
  bool departure_too = false;
  double departure_latitude = 0, departure_longitude = 0;
  double other_longitude = NAN;
};

constexpr double kJustBehind = 1e-7;  // nautical miles
constexpr double kPoleVertexDegrees = 1e-5;

// Heading north of due east or west (+1), south of it (-1), or due (0).
int side_of(double azimuth) {
  const double a = std::fabs(azimuth);
  return a < 90 ? 1 : (a > 90 ? -1 : 0);
}

// Samples every track at `points` distances across its bracket and narrows
// the bracket to the first interval where the heading passes due east or
// west. Brackets hold [low, high] in nautical miles.
struct Bracket {
  std::size_t problem;
  double low, high;
  int start_side;
  std::vector<double> low_point, high_point;  // lat, lon, azimuth
};

void narrow(const std::string& tool, const std::vector<Problem>& problems,
            const std::vector<OracleTrack>& tracks, std::vector<Bracket>* brackets,
            int intervals) {
  std::vector<std::string> input;
  for (const Bracket& b : *brackets) {
    const Problem& p = problems[b.problem];
    for (int j = 0; j <= intervals; ++j) {
      const double s = b.low + (b.high - b.low) * j / intervals;
      input.push_back(departure_text(p) + " " + degrees_text(tracks[b.problem].azimuth1) +
                      " " + degrees_text(s * kMetresPerNauticalMile));
    }
  }
  const std::vector<std::string> out = run_tool(tool, input);
  std::size_t line = 0;
  for (Bracket& b : *brackets) {
    std::vector<std::vector<double>> samples;
    for (int j = 0; j <= intervals; ++j) samples.push_back(numbers_of(out.at(line++)));
    const double low = b.low, width = (b.high - b.low) / intervals;
    for (int j = 1; j <= intervals; ++j) {
      if (side_of(samples[j].at(2)) != b.start_side) {
        b.low = low + width * (j - 1);
        b.high = low + width * j;
        b.low_point = samples[j - 1];
        b.high_point = samples[j];
        break;
      }
    }
  }
}

std::vector<OracleVertex> oracle_vertices(const std::vector<Problem>& problems,
                                          const std::vector<OracleTrack>& tracks,
                                          bool sphere) {
  std::vector<OracleVertex> vertices(problems.size());
  std::vector<Bracket> brackets;
  std::vector<std::string> to_pole;
  std::vector<std::size_t> meridians;
  for (std::size_t i = 0; i < problems.size(); ++i) {
    const Problem& p = problems[i];
    const OracleTrack& o = tracks[i];
    OracleVertex& v = vertices[i];
    const double lat1 = latitude_as_read(p.lat1);
    const double lon1 = angle_as_read(p.lon1);
    if (std::fabs(lat1) == 90 || side_of(o.azimuth1) == 0) {
      if (p.lat1 == 0 && p.lat2 == 0 && side_of(o.azimuth1) == 0) {
        v.none = true;  // GeodSolve sails the equator itself
      } else {
        v = OracleVertex{false, true, lat1, lon1, 0, kOracleNauticalMiles};
      }
    } else if (std::fmod(o.azimuth1, 180) == 0) {
      // Along a meridian: the pole ahead, on the departure's meridian.
      v = OracleVertex{false, true, o.azimuth1 == 0 ? 90.0 : -90.0, lon1};
      meridians.push_back(i);
      to_pole.push_back(departure_text(p) + " " + degrees_text(v.latitude) + " " +
                        degrees_text(lon1));
    } else {
      brackets.push_back({i, 0, kScanLengthNauticalMiles, side_of(o.azimuth1), {}, {}});
    }
  }
  if (!to_pole.empty()) {
    const std::vector<std::string> out = run_tool(geodsolve(sphere) + " -i", to_pole);
    for (std::size_t m = 0; m < meridians.size(); ++m) {
      vertices[meridians[m]].nautical_miles =
          numbers_of(out.at(m)).at(2) / kMetresPerNauticalMile;
    }
  }
  const std::string tool = geodsolve(sphere);
  std::vector<std::string> behind;
  for (const Bracket& b : brackets) {
    behind.push_back(departure_text(problems[b.problem]) + " " +
                     degrees_text(tracks[b.problem].azimuth1) + " " +
                     degrees_text(-kJustBehind * kMetresPerNauticalMile));
  }
  const std::vector<std::string> behind_out = run_tool(tool, behind);
  for (std::size_t j = 0; j < brackets.size(); ++j) {
    const Bracket& b = brackets[j];
    if (side_of(numbers_of(behind_out.at(j)).at(2)) == b.start_side) continue;
    OracleVertex& v = vertices[b.problem];
    v.departure_too = true;
    v.departure_latitude = latitude_as_read(problems[b.problem].lat1);
    v.departure_longitude = angle_as_read(problems[b.problem].lon1);
  }
  narrow(tool, problems, tracks, &brackets,
         static_cast<int>(kScanLengthNauticalMiles / kScanStepNauticalMiles));
  // A track whose heading never passes due east or west in the scan has no
  // vertex the oracle can name: the comparison then fails on it.
  std::erase_if(brackets, [&](const Bracket& b) {
    if (!b.low_point.empty()) return false;
    vertices[b.problem].nautical_miles = NAN;
    return true;
  });
  while (!brackets.empty() &&
         brackets.front().high - brackets.front().low > kNarrowestBracket) {
    narrow(tool, problems, tracks, &brackets, kRefinePoints);
  }
  for (const Bracket& b : brackets) {
    OracleVertex& v = vertices[b.problem];
    // Where cos(azimuth) passes zero, by linear interpolation.
    const double c0 = std::cos(b.low_point[2] * kPi / 180);
    const double c1 = std::cos(b.high_point[2] * kPi / 180);
    const double t = c0 / (c0 - c1);
    v.nautical_miles = b.low + t * (b.high - b.low);
    v.latitude = b.low_point[0] + t * (b.high_point[0] - b.low_point[0]);
    v.longitude =
        b.low_point[1] + t * std::remainder(b.high_point[1] - b.low_point[1], 360.0);
    // The printed azimuths' round-off moves the crossing by that much over
    // the heading's rate of turn.
    const double turn_per_nm =
        std::fabs(std::remainder(b.high_point[2] - b.low_point[2], 360.0)) /
        (b.high - b.low);
    v.allowance_nm =
        kOracleNauticalMiles + (turn_per_nm > 0 ? kOracleDegrees / turn_per_nm : 1.0);
    const double from_pole = 90 - std::fabs(v.latitude);
    if (from_pole < 1.1 * kPoleVertexDegrees) {
      const double meridian = angle_as_read(problems[b.problem].lon1);
      if (from_pole < 0.9 * kPoleVertexDegrees) {
        v.longitude = meridian;
      } else {
        v.other_longitude = meridian;
      }
    }
  }
  return vertices;
}

struct OracleRhumb {
  double azimuth, metres;
};

std::vector<OracleRhumb> oracle_rhumbs(const std::vector<Problem>& problems,
                                       bool sphere) {
  std::vector<OracleRhumb> rhumbs;
  for (const std::vector<double>& o : ask_inverse(rhumbsolve(sphere), problems)) {
    rhumbs.push_back(o.size() >= 2 ? OracleRhumb{o[0], o[1]} : OracleRhumb{NAN, NAN});
  }
  return rhumbs;
}

void check_sailings(bool sphere) {
  const std::vector<Problem> problems = inverse_problems();
  const std::vector<OracleTrack> tracks = oracle_tracks(problems, sphere);
  const std::vector<OracleRhumb> rhumbs = oracle_rhumbs(problems, sphere);
  ASSERT_EQ(tracks.size(), problems.size());
  ASSERT_EQ(rhumbs.size(), problems.size());
  const std::vector<OracleVertex> vertices = oracle_vertices(problems, tracks, sphere);
  std::vector<std::string> args = {"--sailings"};
  if (!sphere) args.push_back("--earth=wgs84");
  Reports reports;
  ASSERT_NO_FATAL_FAILURE(report_all(problems, args, &reports));

  Checker check(kReportedFailures);
  Tally rhumb_nm{"rhumb line distance", " nm", 0.001, 0};
  Tally course{"rhumb line course", oracle::kArcSeconds, 1, kSecondsPerTurn};
  Tally names{"rhumb line compass point", oracle::kArcSeconds, 1, 0};
  Tally longer{"rhumb line excess", " nm", 0.001, 0};
  Tally latitude{"vertex latitude", oracle::kArcSeconds, 1, 0};
  Tally longitude{"vertex longitude", oracle::kArcSeconds, 1, kSecondsPerTurn};
  Tally distance{"vertex distance", " nm", 0.001, 0};
  Tally kinds{"vertex none or beyond", "", 1, 0};
  for (std::size_t i = 0; i < problems.size(); ++i) {
    const Problem& p = problems[i];
    const auto& lines = reports.of_problem[i];
    if (lines.size() < 7) {
      check.fail(p, "report without its sailings");
      continue;
    }
    Cursor rhumb = cursor_after(lines[5], "Rhumb line ");
    const double printed_nm = rhumb.number();
    rhumb.expect(" naut. miles, course ");
    const Heading printed_course = heading_of(rhumb);
    rhumb.expect(", ");
    const double printed_longer = rhumb.number();
    rhumb.expect(" naut. miles longer\n");
    if (!rhumb.ok) {
      check.fail(p, "rhumb line does not parse: " + std::string(lines[5]));
      continue;
    }
    const OracleRhumb& r = rhumbs[i];
    check.compare(rhumb_nm, printed_nm, r.metres / kMetresPerNauticalMile,
                  kOracleNauticalMiles, p);
    check.compare(course, printed_course.seconds, r.azimuth * kSecondsPerDegree,
                  kOracleSeconds, p);
    check.compare_name(names, printed_course.point, r.azimuth * kSecondsPerDegree,
                       kOracleSeconds, 0, p);
    const double excess =
        std::max(0.0, (r.metres - tracks[i].metres) / kMetresPerNauticalMile);
    check.compare(longer, printed_longer, excess, 2 * kOracleNauticalMiles, p);

    const OracleVertex& v = vertices[i];
    Cursor vertex = cursor_after(lines[6], "Vertex ");
    ++kinds.compared;
    if (v.none || vertex.at("none")) {
      if (!(v.none && lines[6] == "Vertex none: the track follows the equator\n")) {
        check.fail(p, "vertex: printed " + std::string(lines[6]) + " where the oracle " +
                          (v.none ? "follows the equator" : "has a vertex"));
      }
      continue;
    }
    const double lat = position_seconds(vertex, 'N', 'S');
    vertex.expect(" ");
    const double lon = position_seconds(vertex, 'E', 'W');
    vertex.expect(", ");
    const double printed_distance = vertex.number();
    vertex.expect(" naut. miles from departure");
    const bool beyond = vertex.at(", beyond the arrival");
    if (beyond) vertex.expect(", beyond the arrival");
    vertex.expect("\n");
    if (!vertex.ok) {
      check.fail(p, "vertex line does not parse: " + std::string(lines[6]));
      continue;
    }
    const bool at_departure = v.departure_too && printed_distance < 0.0005;
    const double oracle_latitude = at_departure ? v.departure_latitude : v.latitude;
    double oracle_longitude = at_departure ? v.departure_longitude : v.longitude;
    if (!at_departure && !std::isnan(v.other_longitude) &&
        std::fabs(std::remainder(lon - v.other_longitude * kSecondsPerDegree,
                                 kSecondsPerTurn)) < 1) {
      oracle_longitude = v.other_longitude;
    }
    check.compare(latitude, lat, oracle_latitude * kSecondsPerDegree, kOracleSeconds, p);
    check.compare(longitude, lon, oracle_longitude * kSecondsPerDegree, kOracleSeconds,
                  p);
    check.compare(distance, printed_distance, at_departure ? 0 : v.nautical_miles,
                  v.allowance_nm, p);
    const double past =
        (at_departure ? 0 : v.nautical_miles) - tracks[i].metres / kMetresPerNauticalMile;
    if (std::fabs(past) > v.allowance_nm + kOracleNauticalMiles && beyond != (past > 0)) {
      check.fail(p, std::string("vertex ") + (beyond ? "said" : "not said") +
                        " to lie beyond the arrival, " + std::to_string(past) +
                        " nm past it");
    }
  }
  oracle::summarise(
      "ellipsoid oracle", sphere ? "sailings on the sphere" : "sailings on the ellipsoid",
      {&rhumb_nm, &course, &names, &longer, &latitude, &longitude, &distance, &kinds});
  EXPECT_EQ(check.failures(), 0);
}

TEST(EllipsoidOracleTest, SailingsOnTheEllipsoidAgreeWithRhumbSolveAndTheSampledTrack) {
  if (!tool_installed("GeodSolve") || !tool_installed("RhumbSolve")) {
    GTEST_SKIP() << "GeodSolve or RhumbSolve is not installed";
  }
  check_sailings(false);
}

TEST(EllipsoidOracleTest, SailingsOnTheSphereAgreeWithRhumbSolveAndTheSampledTrack) {
  if (!tool_installed("GeodSolve") || !tool_installed("RhumbSolve")) {
    GTEST_SKIP() << "GeodSolve or RhumbSolve is not installed";
  }
  check_sailings(true);
}

}  // namespace

namespace {

// ------------------------------------------------------------ the lines

std::vector<std::string> example_files() {
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(
           std::filesystem::path(GCNAV_SOURCE_DIR) / "examples")) {
    if (entry.path().extension() == ".txt") files.push_back(entry.path().string());
  }
  std::sort(files.begin(), files.end());
  return files;
}

bool is_sailings_line(std::string_view line) {
  return line.starts_with("Rhumb line ") || line.starts_with("Vertex ");
}

// --sailings adds its two lines right after the heading of arrival of each
// inverse problem, on either earth, and changes no other byte: direct
// reports, echoes and tables stay as they are.
TEST(SailingsTest, AddTwoLinesAfterTheHeadingsAndChangeNothingElse) {
  for (const std::string& file : example_files()) {
    for (const bool wgs84 : {false, true}) {
      std::vector<std::string> plain_args = {file};
      std::vector<std::string> sailings_args = {"--sailings", file};
      if (wgs84) {
        plain_args.insert(plain_args.begin(), "--earth=wgs84");
        sailings_args.insert(sailings_args.begin(), "--earth=wgs84");
      }
      const gcnav_test::RunResult plain = gcnav_test::run_gcnav({plain_args});
      const gcnav_test::RunResult sailings = gcnav_test::run_gcnav({sailings_args});
      ASSERT_EQ(plain.exit_code(), 0) << file;
      ASSERT_EQ(sailings.exit_code(), 0) << file;
      std::string without;
      std::string previous;
      int inverse = 0, added = 0;
      for (std::string_view line : lines_of(sailings.out)) {
        if (line.starts_with("Heading of arrival")) ++inverse;
        if (is_sailings_line(line)) {
          ++added;
          EXPECT_TRUE(
              previous.starts_with(added % 2 == 1 ? "Heading of arrival" : "Rhumb line "))
              << file << ": " << line << " follows " << previous;
        } else {
          without += line;
        }
        previous = std::string(line);
      }
      EXPECT_EQ(added, 2 * inverse) << file;
      EXPECT_EQ(without, plain.out) << file << (wgs84 ? " on the ellipsoid" : "");
    }
  }
}

// The sailings' degree signs follow the other lines: 0xF8 in files and pipes,
// U+00B0 at a UTF-8 terminal. New York to Southampton on the ellipsoid, with
// the figures of GeographicLib's tools: RhumbSolve -i gives 5735118.475 m
// (3096.716 nm) on course 78 35'55.79"; GeodSolve -i 5523487.883 m, so the
// rhumb line is 114.271 nm longer; along the geodesic (GeodSolve -L) the
// azimuth passes 90 degrees at 2130.478 nm, at 53 09'56.77" N 24 11'55.43" W.
TEST(SailingsTest, DegreeSignsFollowTheTerminal) {
  const std::string problem = "40.42\n-74.01\n\n50.54\n-1.24\n\n";
  const gcnav_test::RunResult piped =
      gcnav_test::run_gcnav({{"--sailings", "--earth=wgs84"}, problem});
  EXPECT_NE(piped.out.find("Rhumb line 3096.716 naut. miles, course   78\xF8"
                           "35'56\" (EbN),  114.271 naut. miles longer\n"
                           "Vertex   53\xF8 9'57\" N   24\xF8"
                           "11'55\" W,  2130.478 naut. miles from departure\n"),
            std::string::npos)
      << piped.out;
  const gcnav_test::RunResult terminal =
      gcnav_test::run_gcnav_on_terminal({.args = {"--sailings", "--earth=wgs84"},
                                         .typed = problem + "\x04",
                                         .environment = {"LANG=C.UTF-8"}});
  if (terminal.terminal.find("\u00B0") == std::string::npos) {
    GTEST_SKIP() << "no UTF-8 locale at this terminal";
  }
  EXPECT_NE(terminal.terminal.find("Rhumb line 3096.716 naut. miles, course   78\u00B0"
                                   "35'56\" (EbN),  114.271 naut. miles longer"),
            std::string::npos)
      << terminal.terminal;
  EXPECT_NE(terminal.terminal.find("Vertex   53\u00B0 9'57\" N   24\u00B0"
                                   "11'55\" W,  2130.478 naut. miles from departure"),
            std::string::npos)
      << terminal.terminal;
  EXPECT_EQ(terminal.terminal.find('\xF8'), std::string::npos);
}

}  // namespace
