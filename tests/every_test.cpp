// --every=NM: the waypoint table at other intervals than 10 nautical miles,
// against GeographicLib's GeodSolve run as a separate process on the sphere
// on which a nautical mile (1852 m) is a minute of arc (flattening 0). For
// each track and interval the table must hold a line at every whole number of
// intervals short of the arrival (every fifth of the track when the track is
// shorter than the interval), each with the distance run, the share of the
// track, the position and the heading that the oracle gives there, to the
// printed second.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <numbers>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "report_parse.h"
#include "run_gcnav.h"

namespace {

using gcnav_test::run_gcnav;
using gcnav_test::RunOptions;
using gcnav_test::RunResult;
using gcnav_test::TempDir;
using gcnav_test::write_file;

constexpr double kMetresPerNauticalMile = 1852;
constexpr double kRadius = kMetresPerNauticalMile * 60 * 180 / std::numbers::pi;
// Printed to the whole second: half a second, and a hair for the arithmetic.
constexpr double kSecondsTolerance = 0.5 + 0.01;

struct Track {
  const char* name;
  double lat1, lon1, lat2, lon2;  // degrees, whole seconds
  const char* dotted;             // the same problem as gcnav reads it
};

std::string sphere_option() {
  char option[64];
  std::snprintf(option, sizeof option, "-e %.17g 0 -p 12", kRadius);
  return option;
}

using gcnav_test::Waypoint;

// The waypoint table of a report; any line of it that does not parse fails.
std::vector<Waypoint> table_of(const std::string& report) {
  std::vector<Waypoint> table;
  for (const std::string_view line : gcnav_test::lines_of(report)) {
    if (!gcnav_test::is_waypoint_line(line)) continue;
    const Waypoint w = gcnav_test::waypoint_of(line);
    if (!w.ok) {
      ADD_FAILURE() << "waypoint line does not parse: " << line;
      continue;
    }
    table.push_back(w);
  }
  return table;
}

double angle_gap(double a, double b, double turn) {
  const double gap = std::fmod(std::fabs(a - b), turn);
  return std::min(gap, turn - gap);
}

void check_interval(const Track& track, double interval) {
  SCOPED_TRACE(std::string(track.name) + " every " + std::to_string(interval) + " nm");
  char every[64];
  std::snprintf(every, sizeof every, "--every=%g", interval);
  const RunResult run = run_gcnav(RunOptions{.args = {every}, .input = track.dotted});
  ASSERT_EQ(run.exit_code(), 0) << run.err;
  const std::vector<Waypoint> table = table_of(run.out);

  char problem[128];
  std::snprintf(problem, sizeof problem, "%.12f %.12f %.12f %.12f\n", track.lat1,
                track.lon1, track.lat2, track.lon2);
  double azi1 = 0, azi2 = 0, s12 = 0;
  const std::string inverse =
      gcnav_test::oracle_output("GeodSolve " + sphere_option() + " -i", problem);
  ASSERT_EQ(std::sscanf(inverse.c_str(), "%lf %lf %lf", &azi1, &azi2, &s12), 3)
      << inverse;

  const double step_m = interval * kMetresPerNauticalMile;
  const bool fifths = s12 < step_m;
  const double step = fifths ? s12 / 5 : step_m;
  if (fifths) {
    // Whether a fifth line lands on the arrival itself is left to the last
    // bits of the running sum.
    ASSERT_TRUE(table.size() == 4 || table.size() == 5) << table.size() << " lines";
  } else {
    ASSERT_GT(std::fabs(s12 / step - std::round(s12 / step)), 1e-6)
        << "a track of a whole number of intervals leaves its last line to rounding";
    ASSERT_EQ(static_cast<double>(table.size()), std::ceil(s12 / step) - 1);
  }

  std::string distances;
  for (std::size_t k = 1; k <= table.size(); ++k) {
    distances += std::to_string(static_cast<double>(k) * step) + "\n";
  }
  char line_option[160];
  std::snprintf(line_option, sizeof line_option, " -L %.12f %.12f %.17g", track.lat1,
                track.lon1, azi1);
  std::istringstream positions(
      gcnav_test::oracle_output("GeodSolve " + sphere_option() + line_option, distances));
  for (std::size_t k = 1; k <= table.size(); ++k) {
    double lat = 0, lon = 0, azi = 0;
    ASSERT_TRUE(positions >> lat >> lon >> azi);
    const Waypoint& w = table[k - 1];
    const double s = static_cast<double>(k) * step;
    // Whole kilometres; a half may go either way (printf rounds it to even).
    EXPECT_LE(std::fabs(w.km - s / 1000), 0.5 + 1e-6) << "line " << k;
    EXPECT_NEAR(w.percentage, 100 * s / s12, 0.05 + 1e-9) << "line " << k;
    EXPECT_LE(std::fabs(w.latitude - lat * 3600), kSecondsTolerance) << "line " << k;
    EXPECT_LE(angle_gap(w.longitude, lon * 3600, 1296000), kSecondsTolerance)
        << "line " << k;
    EXPECT_LE(angle_gap(w.heading.seconds, azi * 3600, 1296000), kSecondsTolerance)
        << "line " << k;
  }
}

TEST(Every, TablesAtOtherIntervalsMatchTheSphereOracle) {
  const Track tracks[] = {
      {"New York to Southampton", 40 + 42.0 / 60 + 30.0 / 3600, -(74 + 24.0 / 3600),
       50 + 53.0 / 60 + 48.0 / 3600, -(1 + 24.0 / 60 + 16.0 / 3600),
       "40.42.30 N\n74.00.24 W\n\n50.53.48 N\n1.24.16 W\n\n"},
      {"Sydney to Auckland", -(33 + 51.0 / 60 + 24.0 / 3600),
       151 + 12.0 / 60 + 30.0 / 3600, -(36 + 50.0 / 60), 174 + 46.0 / 60,
       "33.51.24 S\n151.12.30 E\n\n36.50 S\n174.46 E\n\n"},
      {"Gulf of Guinea", 0, 0, 0.5, 40.0 / 60, "0\n0\n\n0.30 N\n0.40 E\n\n"},
      {"Along the sixtieth parallel", 60, 10, 60, 11, "60\n10\n\n60\n11\n\n"},
  };
  const double intervals[] = {0.25, 1, 2.5, 7, 25, 60, 100, 250, 5000};
  for (const Track& track : tracks) {
    for (const double interval : intervals) {
      // Keep the tables to a few hundred lines.
      if (track.lat1 == 40 + 42.0 / 60 + 30.0 / 3600 && interval < 25) continue;
      if (track.lat1 < -30 && interval < 7) continue;
      check_interval(track, interval);
    }
  }
}

}  // namespace
