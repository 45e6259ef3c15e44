// Legs sailed as rhumb lines (--legs=rhumb), as users run them: the real
// gcnav binary on a table of passages, every printed value read back and
// compared with GeographicLib's RhumbSolve run as a separate process, on the
// sphere (RhumbSolve -e with its radius and no flattening) and on WGS84.
//
// The oracle solves the inverse problem from the two points as gcnav reads
// them (the distance and the one course), then sails the rhumb line from
// the departure on that course (RhumbSolve -L) to the distance of every
// table line. A crossing of a meridian (--meridians) is judged by a bracket:
// the course from the departure to the printed latitude half a second north
// and half a second south on that meridian must straddle the course sailed,
// which holds exactly when the true crossing rounds to the printed second.
//
// A printed value passes within half a unit of its last digit of the
// oracle's, plus an allowance for the tools' nine decimals.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "notation.h"
#include "report_parse.h"
#include "run_gcnav.h"

namespace {

using gcnav_test::Cursor;
using gcnav_test::cursor_after;
using gcnav_test::heading_of;
using gcnav_test::position_seconds;

constexpr double kMetresPerNauticalMile = 1852;
constexpr double kSphereRadius = 6366707.019493707;  // a minute of arc per 1852 m
constexpr double kAllowanceMiles = 1e-6;
constexpr double kAllowanceSeconds = 1e-3;
constexpr double kSecondsPerTurn = 1296000;
constexpr double kPi = 3.14159265358979323846;

bool tool_installed(const char* name) {
  const std::string command = std::string("command -v ") + name + " >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

std::string text_of(double value) {
  char text[400];
  std::snprintf(text, sizeof text, "%.17g", value);
  return text;
}

// RhumbSolve with `options` on every line of `input`: the numbers of each answer.
std::vector<std::vector<double>> rhumbsolve(bool sphere, const std::string& options,
                                            const std::vector<std::string>& input) {
  const std::string command = std::string("RhumbSolve -p 9 ") +
                              (sphere ? "-e " + text_of(kSphereRadius) + " 0 " : "") +
                              options;
  std::string text;
  for (const std::string& line : input) text += line + "\n";
  const std::string output = gcnav_test::oracle_output(command, text);
  std::vector<std::vector<double>> answers;
  for (const std::string_view line : gcnav_test::lines_of(output)) {
    std::vector<double> values;
    std::istringstream in{std::string(line)};
    for (double v = 0; in >> v;) values.push_back(v);
    answers.push_back(values);
  }
  return answers;
}

// An angle as gcnav reads "dd.mm.ss": by way of its radians, in degrees.
double degrees_as_read(long seconds) {
  const long magnitude = seconds < 0 ? -seconds : seconds;
  const auto part = [&](long value) {
    return static_cast<std::int16_t>(seconds < 0 ? -value : value);
  };
  const gcnav::DmsAngle dms{part(magnitude / 3600), part(magnitude / 60 % 60),
                            part(magnitude % 60)};
  return static_cast<double>(
      gcnav::radians_to_degrees(gcnav::radians_of(gcnav::dms_to_degrees(dms))));
}

std::string dms_text(long seconds) {
  const long magnitude = seconds < 0 ? -seconds : seconds;
  char text[32];
  std::snprintf(text, sizeof text, "%s%ld.%ld.%ld", seconds < 0 ? "-" : "",
                magnitude / 3600, magnitude / 60 % 60, magnitude % 60);
  return text;
}

// Seconds of arc apart, a whole turn counting as none.
double seconds_apart(double a, double b) {
  return std::fabs(std::remainder(a - b, kSecondsPerTurn));
}

// A passage, its ends in whole seconds of arc (north and east positive).
struct Passage {
  const char* name;
  long lat1, lon1, lat2, lon2;
  const char* every;     // the table's interval, nautical miles
  double meridians = 0;  // --meridians in whole degrees; 0: by interval
};

constexpr long kDeg = 3600;

const Passage kPassages[] = {
    {"New York to Southampton", 40 * kDeg + 42 * 60, -(74 * kDeg + 1 * 60),
     50 * kDeg + 54 * 60, -(1 * kDeg + 24 * 60), "100"},
    {"Yokohama to San Francisco, across 180", 35 * kDeg + 27 * 60, 139 * kDeg + 39 * 60,
     37 * kDeg + 48 * 60, -(122 * kDeg + 25 * 60), "250"},
    {"Cape Town to Fremantle, southern", -(33 * kDeg + 54 * 60), 18 * kDeg + 25 * 60,
     -(32 * kDeg + 3 * 60), 115 * kDeg + 44 * 60, "300"},
    {"westward by the equator", 1 * kDeg, -(10 * kDeg), -(1 * kDeg), -(40 * kDeg + 17),
     "150"},
    {"due east along a parallel", 20 * kDeg, 10 * kDeg, 20 * kDeg, 30 * kDeg + 30 * 60,
     "90"},
    {"due south along a meridian", 60 * kDeg, 5 * kDeg, 10 * kDeg, 5 * kDeg, "400"},
    {"high latitude, steep course", 78 * kDeg, -(20 * kDeg), 80 * kDeg + 30 * 60,
     120 * kDeg, "33"},
    {"a short run, in fifths", 56 * kDeg + 2 * 60, 12 * kDeg + 37 * 60,
     56 * kDeg + 3 * 60, 12 * kDeg + 42 * 60, "10"},
    {"by meridians, eastward", 40 * kDeg + 42 * 60, -(74 * kDeg + 1 * 60),
     50 * kDeg + 54 * 60, -(1 * kDeg + 24 * 60), "", 5},
    {"by meridians, westward across 180", 37 * kDeg + 48 * 60, -(122 * kDeg + 25 * 60),
     35 * kDeg + 27 * 60, 139 * kDeg + 39 * 60, "", 10},
};

struct Oracle {
  double lat1, lon1, lat2, lon2;  // degrees, as gcnav reads them
  double metres, azimuth;
};

class RhumbOracleTest : public ::testing::TestWithParam<bool> {};

// Checks one passage's report against the oracle.
void check_passage(bool sphere, const Passage& passage) {
  SCOPED_TRACE(std::string(passage.name) + (sphere ? " on the sphere" : " on WGS84"));
  Oracle o{degrees_as_read(passage.lat1),
           degrees_as_read(passage.lon1),
           degrees_as_read(passage.lat2),
           degrees_as_read(passage.lon2),
           0,
           0};
  const auto inverse = rhumbsolve(sphere, "-i",
                                  {text_of(o.lat1) + " " + text_of(o.lon1) + " " +
                                   text_of(o.lat2) + " " + text_of(o.lon2)});
  ASSERT_EQ(inverse.size(), 1u);
  ASSERT_EQ(inverse[0].size(), 3u);
  o.azimuth = inverse[0][0];
  o.metres = inverse[0][1];
  const double course_seconds = std::fmod(o.azimuth + 360, 360) * 3600;

  std::vector<std::string> args = {"--legs=rhumb"};
  if (!sphere) args.push_back("--earth=wgs84");
  if (passage.meridians > 0) {
    args.push_back("--meridians=" + std::to_string(static_cast<int>(passage.meridians)));
  } else {
    args.push_back(std::string("--every=") + passage.every);
  }
  const std::string input = dms_text(passage.lat1) + "\n" + dms_text(passage.lon1) +
                            "\n\n" + dms_text(passage.lat2) + "\n" +
                            dms_text(passage.lon2) + "\n\n";
  const gcnav_test::RunResult run = gcnav_test::run_gcnav({.args = args, .input = input});
  ASSERT_EQ(run.exit_code(), 0) << run.err;
  const std::vector<std::string_view> lines = gcnav_test::lines_of(run.out);
  ASSERT_GE(lines.size(), 6u) << run.out;

  const gcnav_test::Track track = gcnav_test::track_of(lines[2], lines[3], lines[4]);
  ASSERT_TRUE(track.ok) << lines[2] << lines[3] << lines[4];
  EXPECT_LE(std::fabs(track.nautical_miles - o.metres / kMetresPerNauticalMile),
            0.0005 + kAllowanceMiles)
      << lines[2];
  EXPECT_LE(seconds_apart(track.departure.seconds, course_seconds),
            0.5 + kAllowanceSeconds)
      << lines[3];
  EXPECT_EQ(lines[3].substr(gcnav_test::kDepartureHeadingLabel.size()),
            lines[4].substr(gcnav_test::kArrivalHeadingLabel.size()))
      << "one course at both ends";
  EXPECT_EQ(lines[5], "Sailed as a rhumb line\n");

  std::vector<gcnav_test::Waypoint> table;
  for (std::size_t i = 6; i < lines.size(); ++i) {
    table.push_back(gcnav_test::waypoint_of(lines[i]));
    ASSERT_TRUE(table.back().ok) << lines[i];
    EXPECT_EQ(lines[i].substr(lines[i].find(", Heading ")),
              ", Heading " +
                  std::string(lines[3].substr(gcnav_test::kDepartureHeadingLabel.size())))
        << "the course is constant";
  }

  const std::string start = text_of(o.lat1) + " " + text_of(o.lon1) + " ";
  if (passage.meridians > 0) {
    // Every crossing lies on a whole multiple of the meridians, and its
    // latitude brackets the course sailed.
    ASSERT_FALSE(table.empty());
    std::vector<std::string> brackets;
    for (const gcnav_test::Waypoint& point : table) {
      const double step = passage.meridians * 3600;
      EXPECT_EQ(std::remainder(point.longitude, step), 0) << point.longitude;
      for (const double side : {-0.5, 0.5}) {
        brackets.push_back(start + text_of((point.latitude + side) / 3600) + " " +
                           text_of(point.longitude / 3600));
      }
    }
    const auto courses = rhumbsolve(sphere, "-i", brackets);
    ASSERT_EQ(courses.size(), brackets.size());
    for (std::size_t k = 0; k < table.size(); ++k) {
      const double south = courses[2 * k][0] - o.azimuth;
      const double north = courses[2 * k + 1][0] - o.azimuth;
      EXPECT_LE(std::remainder(south, 360) * std::remainder(north, 360), 1e-9)
          << "crossing " << k + 1 << " at " << table[k].latitude << "\" of latitude";
    }
    // As many crossings as meridians strictly between the ends.
    const double longitude_run = std::remainder(o.lon2 - o.lon1, 360);
    const double from = o.lon1 / passage.meridians;
    const double to = (o.lon1 + longitude_run) / passage.meridians;
    const long expected = std::labs(static_cast<long>(std::ceil(std::max(from, to))) -
                                    static_cast<long>(std::floor(std::min(from, to)))) -
                          1;
    EXPECT_EQ(static_cast<long>(table.size()), expected);
    return;
  }

  // By interval: every interval of the rhumb line, short of the arrival (a
  // run under one interval in fifths).
  const double miles = o.metres / kMetresPerNauticalMile;
  double interval = std::stod(passage.every);
  if (interval > miles) interval = miles / 5;
  const long expected_lines = static_cast<long>(std::ceil(miles / interval)) - 1;
  EXPECT_EQ(static_cast<long>(table.size()), expected_lines);
  std::vector<std::string> distances;
  for (std::size_t k = 1; k <= table.size(); ++k) {
    distances.push_back(
        text_of(static_cast<double>(k) * interval * kMetresPerNauticalMile));
  }
  const auto points = rhumbsolve(sphere, "-L " + start + text_of(o.azimuth), distances);
  ASSERT_EQ(points.size(), table.size());
  for (std::size_t k = 0; k < table.size(); ++k) {
    SCOPED_TRACE("table line " + std::to_string(k + 1));
    ASSERT_GE(points[k].size(), 2u);
    EXPECT_LE(std::fabs(table[k].latitude - points[k][0] * 3600),
              0.5 + kAllowanceSeconds);
    EXPECT_LE(seconds_apart(table[k].longitude, points[k][1] * 3600),
              0.5 + kAllowanceSeconds);
    const double km = static_cast<double>(k + 1) * interval * 1.852;
    EXPECT_LE(std::fabs(table[k].km - km), 0.5 + 1e-6);
    EXPECT_LE(std::fabs(table[k].percentage -
                        100 * static_cast<double>(k + 1) * interval / miles),
              0.05 + 1e-6);
  }
}

TEST_P(RhumbOracleTest, ReportAndTableAgreeWithRhumbSolve) {
  if (!tool_installed("RhumbSolve")) GTEST_SKIP() << "RhumbSolve is not installed";
  for (const Passage& passage : kPassages) check_passage(GetParam(), passage);
}

INSTANTIATE_TEST_SUITE_P(Earths, RhumbOracleTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& earth) {
                           return std::string(earth.param ? "Sphere" : "Wgs84");
                         });

// To or from a pole the rhumb line is the meridian of its other end, sailed
// due north or south: the course prints as exactly 0 or 180 degrees, the
// distance is the meridian's arc (GeodSolve's, a meridian being a geodesic)
// and every table line lies on that meridian, at the latitude GeodSolve
// reaches along it.
TEST(RhumbLegTest, ToAndFromAPoleTheRhumbLineIsTheMeridian) {
  if (!tool_installed("GeodSolve")) GTEST_SKIP() << "GeodSolve is not installed";
  const struct {
    const char* name;
    long lat1, lon1, lat2, lon2;
    long meridian;  // seconds of longitude the table runs on
    bool north;
  } cases[] = {
      {"to the North Pole", 80 * kDeg, 10 * kDeg, 90 * kDeg, 0, 10 * kDeg, true},
      {"from the North Pole", 90 * kDeg, 0, 80 * kDeg, 10 * kDeg, 10 * kDeg, false},
      {"to the South Pole", -(45 * kDeg), -(120 * kDeg), -(90 * kDeg), 33 * kDeg,
       -(120 * kDeg), false},
      {"from the South Pole over the equator", -(90 * kDeg), 0, 10 * kDeg,
       -(45 * kDeg + 30 * 60), -(45 * kDeg + 30 * 60), true},
      {"pole to pole", 90 * kDeg, 20 * kDeg, -(90 * kDeg), 0, 20 * kDeg, false},
  };
  for (const bool sphere : {true, false}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (sphere ? " on the sphere" : " on WGS84"));
      std::vector<std::string> args = {"--legs=rhumb", "--every=100"};
      if (!sphere) args.push_back("--earth=wgs84");
      const std::string input = dms_text(c.lat1) + "\n" + dms_text(c.lon1) + "\n\n" +
                                dms_text(c.lat2) + "\n" + dms_text(c.lon2) + "\n\n";
      const gcnav_test::RunResult run =
          gcnav_test::run_gcnav({.args = args, .input = input});
      ASSERT_EQ(run.exit_code(), 0) << run.err;
      const std::vector<std::string_view> lines = gcnav_test::lines_of(run.out);
      ASSERT_GE(lines.size(), 6u) << run.out;
      const gcnav_test::Track track = gcnav_test::track_of(lines[2], lines[3], lines[4]);
      ASSERT_TRUE(track.ok) << run.out;
      const double course = c.north ? 0 : 180 * 3600;
      EXPECT_EQ(track.departure.seconds, course) << lines[3];
      EXPECT_EQ(track.arrival.seconds, course) << lines[4];

      // The meridian's arc from the end off the pole (or from pole to pole).
      const double meridian = degrees_as_read(c.meridian);
      const double lat1 = degrees_as_read(c.lat1);
      const double lat2 = degrees_as_read(c.lat2);
      const std::string command = std::string("GeodSolve -p 9 ") +
                                  (sphere ? "-e " + text_of(kSphereRadius) + " 0 " : "");
      const std::string inverse = gcnav_test::oracle_output(
          command + "-i", text_of(lat1) + " " + text_of(meridian) + " " + text_of(lat2) +
                              " " + text_of(meridian) + "\n");
      std::istringstream answer(inverse);
      double azimuth1 = 0, azimuth2 = 0, metres = 0;
      ASSERT_TRUE(answer >> azimuth1 >> azimuth2 >> metres) << inverse;
      const double miles = metres / kMetresPerNauticalMile;
      EXPECT_LE(std::fabs(track.nautical_miles - miles), 0.0005 + kAllowanceMiles);

      std::string distances;
      std::vector<gcnav_test::Waypoint> table;
      for (std::size_t i = 6; i < lines.size(); ++i) {
        table.push_back(gcnav_test::waypoint_of(lines[i]));
        ASSERT_TRUE(table.back().ok) << lines[i];
        EXPECT_EQ(std::remainder(table.back().longitude - static_cast<double>(c.meridian),
                                 kSecondsPerTurn),
                  0)
            << lines[i];
        distances +=
            text_of(static_cast<double>(table.size()) * 100 * kMetresPerNauticalMile) +
            "\n";
      }
      // Every 100 miles short of the arrival (45 degrees of the sphere's
      // meridian are 2,700 of them exactly: the last lies on the arrival).
      EXPECT_EQ(static_cast<long>(table.size()),
                static_cast<long>(std::ceil((miles - kAllowanceMiles) / 100)) - 1);
      // Along the meridian from the departure: GeodSolve starts at a pole
      // facing along the meridian it is given.
      const std::string along = gcnav_test::oracle_output(
          command + "-L " + text_of(lat1) + " " + text_of(meridian) + " " +
              text_of(c.north ? 0.0 : 180.0),
          distances);
      const std::vector<std::string_view> points = gcnav_test::lines_of(along);
      ASSERT_EQ(points.size(), table.size()) << along;
      for (std::size_t k = 0; k < table.size(); ++k) {
        std::istringstream point{std::string(points[k])};
        double latitude = 0;
        ASSERT_TRUE(point >> latitude);
        EXPECT_LE(std::fabs(table[k].latitude - latitude * 3600), 0.5 + kAllowanceSeconds)
            << "table line " << k + 1;
      }
    }
  }
}

// Along the equator, and along a meridian on the ellipsoid, the rhumb line
// is the great circle: a rhumb-line run is the great-circle run byte for
// byte, but for the line that says how the leg is sailed and the composite
// track's line, which names the rhumb line. Every other line a leg gains
// from the options (the sailings, the times, the voyage's totals) stays.
// (On the sphere the great circle along a meridian lists its arrival as a
// last table line at 100.0 %, by the last bits of the running sum; the
// rhumb line's table never lists its arrival.)
TEST(RhumbLegTest, WhereBothCoincideOnlyTheRhumbLinesOwnLinesDiffer) {
  const std::string equator = "0\n0\n\n0\n1\n\n0\n1\n\n0\n0.30\n\n";
  const std::string meridian = "0\n0.30\n\n10\n0.30\n\n10\n0.30\n\n0\n0.30\n\n";
  const struct {
    const char* earth;
    std::string input;
  } cases[] = {{"--earth=sphere", equator},
               {"--earth=wgs84", equator},
               {"--earth=wgs84", meridian}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.earth) + "\n" + c.input);
    std::vector<std::string> args = {
        c.earth,    "--sailings", "--limit=40", "--speed=6", "--depart=2027-01-01T00:00Z",
        "--voyage", "--every=20"};
    const gcnav_test::RunResult great_circle =
        gcnav_test::run_gcnav({.args = args, .input = c.input});
    args.push_back("--legs=rhumb");
    const gcnav_test::RunResult rhumb =
        gcnav_test::run_gcnav({.args = args, .input = c.input});
    ASSERT_EQ(great_circle.exit_code(), 0) << great_circle.err;
    ASSERT_EQ(rhumb.exit_code(), 0) << rhumb.err;
    std::string expected;
    for (const std::string_view line : gcnav_test::lines_of(great_circle.out)) {
      if (line.starts_with("Composite track none: the great circle stays within ")) {
        expected += "Composite track none: the rhumb line stays within ";
        expected += line.substr(line.find("within ") + 7);
        continue;
      }
      expected += line;
      if (line.starts_with(gcnav_test::kArrivalHeadingLabel)) {
        expected += "Sailed as a rhumb line\n";
      }
    }
    EXPECT_EQ(rhumb.out, expected);
  }
}

// --legs=great-circle is the default: no byte of any example changes.
TEST(RhumbLegTest, GreatCircleLegsAreTheDefault) {
  for (const auto& entry : std::filesystem::directory_iterator(
           std::filesystem::path(GCNAV_SOURCE_DIR) / "examples")) {
    if (entry.path().extension() != ".txt") continue;
    SCOPED_TRACE(entry.path().string());
    const gcnav_test::RunResult plain =
        gcnav_test::run_gcnav({.args = {"--sailings"}, .input_file = entry.path()});
    const gcnav_test::RunResult chosen = gcnav_test::run_gcnav(
        {.args = {"--legs=great-circle", "--sailings"}, .input_file = entry.path()});
    EXPECT_EQ(plain.exit_code(), 0);
    EXPECT_EQ(chosen.exit_code(), plain.exit_code());
    EXPECT_EQ(chosen.out, plain.out);
  }
}

// ---- direct problems sailed as rhumb lines: dead reckoning on the heading

// A direct problem in degrees (--angles=degrees), as the input gives it.
struct DeadReckoning {
  const char* name;
  double lat, lon, heading, miles;
};

std::string direct_input(const DeadReckoning& d) {
  return text_of(d.lat) + "\n" + text_of(d.lon) + "\n" + text_of(d.heading) + "\n" +
         text_of(d.miles) + "\n";
}

std::vector<std::string> direct_args(bool sphere, std::vector<std::string> more = {}) {
  std::vector<std::string> args = {"--legs=rhumb", "--angles=degrees"};
  if (!sphere) args.push_back("--earth=wgs84");
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

// The arrival of each direct problem is where RhumbSolve's rhumb line on the
// heading reaches after the distance (negative: sailed the other way), to the
// printed second, and the line that says how it was sailed follows it. A
// course near east or west winds round the earth in longitude: the arrival
// is RhumbSolve's however many turns it made.
TEST(RhumbDirectTest, ArrivalAgreesWithRhumbSolve) {
  if (!tool_installed("RhumbSolve")) GTEST_SKIP() << "RhumbSolve is not installed";
  const DeadReckoning cases[] = {
      {"the Lizard west-south-west", 50, -5, 245, 300},
      {"eastward across 180", 35.45, 170, 100, 2000},
      {"westward across 180", -10, -178, 280, 600},
      {"south-west", -20, 30, 225, 900},
      {"a negative distance, sailed north-east the other way", 10, 0, 45, -3000},
      {"round a parallel by the pole 95 times", 89 + 59.0 / 60, 0, 270, 600},
      {"a course near east, round the earth twice", 60, 0, 89.9, 30000},
  };
  for (const bool sphere : {true, false}) {
    for (const DeadReckoning& d : cases) {
      SCOPED_TRACE(std::string(d.name) + (sphere ? " on the sphere" : " on WGS84"));
      const gcnav_test::RunResult run =
          gcnav_test::run_gcnav({.args = direct_args(sphere), .input = direct_input(d)});
      ASSERT_NE(run.exit_code(), 1) << run.err;
      const std::vector<std::string_view> lines = gcnav_test::lines_of(run.out);
      ASSERT_EQ(lines.size(), 5u) << run.out;
      const gcnav_test::Arrival arrival = gcnav_test::arrival_of(lines[2], lines[3]);
      ASSERT_TRUE(arrival.ok) << run.out;
      EXPECT_EQ(lines[4], "Sailed as a rhumb line\n");
      const auto oracle =
          rhumbsolve(sphere, "",
                     {text_of(d.lat) + " " + text_of(d.lon) + " " + text_of(d.heading) +
                      " " + text_of(d.miles * kMetresPerNauticalMile)});
      ASSERT_EQ(oracle.size(), 1u);
      ASSERT_GE(oracle[0].size(), 2u);
      EXPECT_LE(std::fabs(arrival.latitude - oracle[0][0] * 3600),
                0.5 + kAllowanceSeconds)
          << lines[2];
      EXPECT_LE(seconds_apart(arrival.longitude, oracle[0][1] * 3600),
                0.5 + kAllowanceSeconds)
          << lines[3];
    }
  }
}

// CSV rows: route, point, latitude, longitude, distance_nm, heading.
struct RoutePoint {
  double latitude, longitude, miles;
  std::string heading;
};

std::vector<RoutePoint> csv_points(const std::string& text) {
  std::vector<RoutePoint> points;
  for (const std::string_view line : gcnav_test::lines_of(text)) {
    if (line.starts_with("route,")) continue;
    std::vector<std::string> fields;
    std::string field;
    for (const char c : line) {
      if (c == ',' || c == '\r' || c == '\n') {
        fields.push_back(field);
        field.clear();
      } else {
        field += c;
      }
    }
    if (!field.empty()) fields.push_back(field);
    if (fields.size() < 6) continue;
    points.push_back(RoutePoint{std::stod(fields[2]), std::stod(fields[3]),
                                std::stod(fields[4]), fields[5]});
  }
  return points;
}

// The route of a direct rhumb-line problem runs along the rhumb line: every
// point of the CSV route lies where RhumbSolve's line from the departure on
// the course reaches at the point's distance, with the course as its
// heading; at the meridians (--meridians) every crossing lies on a whole
// multiple of them, on the course from the departure (RhumbSolve -i). The
// RTZ leg is a loxodrome.
TEST(RhumbDirectTest, RoutePointsLieOnTheRhumbLine) {
  if (!tool_installed("RhumbSolve")) GTEST_SKIP() << "RhumbSolve is not installed";
  const DeadReckoning d{"eastward across 180", 35.45, 170, 100, 2000};
  for (const bool sphere : {true, false}) {
    for (const char* spacing : {"--every=250", "--meridians=5"}) {
      SCOPED_TRACE(std::string(spacing) + (sphere ? " on the sphere" : " on WGS84"));
      gcnav_test::TempDir scratch;
      const gcnav_test::RunResult run = gcnav_test::run_gcnav(
          {.args = direct_args(sphere, {spacing, "--csv=" + (scratch / "r.csv").string(),
                                        "--rtz=" + (scratch / "r.rtz").string()}),
           .input = direct_input(d)});
      ASSERT_EQ(run.exit_code(), 0) << run.err;
      const std::vector<RoutePoint> points =
          csv_points(gcnav_test::read_file(scratch / "r.csv"));
      ASSERT_GE(points.size(), 4u);
      const std::string rtz = gcnav_test::read_file(scratch / "r.rtz");
      EXPECT_NE(rtz.find("<leg geometryType=\"Loxodrome\"/>"), std::string::npos) << rtz;
      EXPECT_EQ(rtz.find("Orthodrome"), std::string::npos) << rtz;
      std::vector<std::string> distances;
      std::vector<std::string> courses;
      const std::string start = text_of(d.lat) + " " + text_of(d.lon) + " ";
      for (const RoutePoint& point : points) {
        EXPECT_EQ(point.heading, "100.0000");
        distances.push_back(text_of(point.miles * kMetresPerNauticalMile));
        courses.push_back(start + text_of(point.latitude) + " " +
                          text_of(point.longitude));
      }
      EXPECT_EQ(points.back().miles, 2000);
      if (std::string_view(spacing) == "--every=250") {
        // At whole distances (a crossing's is printed to four decimals):
        // where the rhumb line is there.
        const auto along =
            rhumbsolve(sphere, "-L " + start + text_of(d.heading), distances);
        ASSERT_EQ(along.size(), points.size());
        for (std::size_t k = 0; k < points.size(); ++k) {
          SCOPED_TRACE("route point " + std::to_string(k + 1));
          const double tolerance = 0.5e-7 + 1e-9;  // the file's seven decimals
          EXPECT_EQ(points[k].miles, 250.0 * static_cast<double>(k));
          EXPECT_LE(std::fabs(points[k].latitude - along[k][0]), tolerance);
          EXPECT_LE(std::fabs(std::remainder(points[k].longitude - along[k][1], 360)),
                    tolerance);
        }
      }
      if (std::string_view(spacing) == "--meridians=5") {
        // Within the ends, each a crossing of a fifth meridian on the course
        // from the departure (a centimetre of a seventh decimal moves it by
        // well under a millionth of a degree over these hundreds of miles).
        courses.erase(courses.begin());
        courses.pop_back();
        const auto inverse = rhumbsolve(sphere, "-i", courses);
        ASSERT_EQ(inverse.size(), courses.size());
        for (std::size_t k = 0; k < courses.size(); ++k) {
          EXPECT_EQ(std::remainder(points[k + 1].longitude, 5), 0);
          EXPECT_LE(std::fabs(inverse[k][0] - d.heading), 1e-6) << courses[k];
        }
      }
    }
  }
}

// The run of a rhumb line to the pole it spirals into: the meridian's arc to
// the pole over |cos C|; on the sphere 60 nautical miles a degree of
// latitude, and on WGS84 RhumbSolve's inverse to the pole on the departure's
// meridian.
double miles_to_pole(bool sphere, double lat, double lon, double course) {
  const bool north = std::cos(course * kPi / 180) > 0;
  const double cos_course = std::fabs(std::cos(course * kPi / 180));
  if (sphere) return (90 - (north ? lat : -lat)) * 60 / cos_course;
  const auto inverse = rhumbsolve(false, "-i",
                                  {text_of(lat) + " " + text_of(lon) + " " +
                                   text_of(north ? 90.0 : -90.0) + " " + text_of(lon)});
  return inverse.at(0).at(1) / kMetresPerNauticalMile / cos_course;
}

// A direct problem whose rhumb line reaches a pole short of its distance
// cannot be sailed: an error at its first line names the course sailed, the
// pole and the run to it, the problem is left out and the run goes on to the
// next, ending with exit status 1. So is one departing from a pole on a
// course other than due north or south.
TEST(RhumbDirectTest, ARhumbLineThatReachesAPoleIsLeftOut) {
  if (!tool_installed("RhumbSolve")) GTEST_SKIP() << "RhumbSolve is not installed";
  const struct {
    DeadReckoning d;
    double course;  // sailed: the heading, turned half round for a negative distance
    const char* pole;
  } cases[] = {
      {{"north-east from 80 N", 80, 0, 45, 3000}, 45, "North Pole"},
      {{"backwards from 10 N", 10, 0, 45, -20000}, 225, "South Pole"},
      {{"south-south-west from 60 S", -60, 100, 200, 5000}, 200, "South Pole"},
      {{"a hair off east from the equator", 0, -30, 89.5, 700000}, 89.5, "North Pole"},
  };
  const DeadReckoning fine{"", 50, -5, 245, 300};
  for (const bool sphere : {true, false}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.d.name) + (sphere ? " on the sphere" : " on WGS84"));
      const gcnav_test::RunResult run = gcnav_test::run_gcnav(
          {.args = direct_args(sphere),
           .input = direct_input(fine) + direct_input(c.d) + direct_input(fine)});
      EXPECT_EQ(run.exit_code(), 1);
      // Both sound problems are reported, and nothing of the one left out.
      const std::vector<std::string_view> lines = gcnav_test::lines_of(run.out);
      ASSERT_EQ(lines.size(), 10u) << run.out;
      EXPECT_EQ(lines[0], lines[5]);
      // The error, after the warning of a distance more than once round the
      // earth where there is one.
      const std::string prefix =
          "gcnav: standard input:5: error: the rhumb line on course ";
      const std::size_t error_at = run.err.find(prefix);
      ASSERT_NE(error_at, std::string::npos) << run.err;
      EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'),
                std::fabs(c.d.miles) > 21600 ? 2 : 1)
          << run.err;
      char course[64];
      std::snprintf(course, sizeof course, "%d\xc2\xb0%d'0\" reaches the %s after ",
                    static_cast<int>(c.course),
                    static_cast<int>(std::lround((c.course - std::floor(c.course)) * 60)),
                    c.pole);
      const std::string rest = run.err.substr(error_at + prefix.size());
      ASSERT_TRUE(rest.starts_with(course)) << run.err;
      const double printed = std::stod(rest.substr(std::strlen(course)));
      EXPECT_LE(std::fabs(printed - miles_to_pole(sphere, c.d.lat, c.d.lon, c.course)),
                0.0005 + kAllowanceMiles)
          << run.err;
      char short_of[64];
      std::snprintf(short_of, sizeof short_of,
                    " naut. miles, short of the %.3f to be sailed", std::fabs(c.d.miles));
      EXPECT_NE(run.err.find(short_of), std::string::npos) << run.err;
    }
    SCOPED_TRACE(sphere ? "from the pole, on the sphere" : "from the pole, on WGS84");
    const gcnav_test::RunResult from_pole = gcnav_test::run_gcnav(
        {.args = direct_args(sphere), .input = direct_input({"", 90, 0, 135, 100})});
    EXPECT_EQ(from_pole.exit_code(), 1);
    EXPECT_EQ(from_pole.out, "");
    EXPECT_TRUE(from_pole.err.starts_with(
        "gcnav: standard input:1: error: the rhumb line on course 135\xc2\xb0"
        "0'0\" departs from the North Pole, round which it winds without end"))
        << from_pole.err;
  }
}

// Due north or south the rhumb line is the meridian, a great circle: sailed
// past a pole it comes down the meridian half a turn away, as the great
// circle does. On the sphere 60 nautical miles a degree: 80 N 10 E due north
// 3000 miles is 50 N 170 W; 70 S 30 W due south 2400 is 70 S 150 E. On WGS84
// GeodSolve's geodesic along the meridian. The route's points keep to the
// meridian and head north, then south beyond the pole (and the reverse).
TEST(RhumbDirectTest, DueNorthOrSouthTheMeridianPassesThePole) {
  if (!tool_installed("GeodSolve")) GTEST_SKIP() << "GeodSolve is not installed";
  const struct {
    DeadReckoning d;
    double sphere_lat, sphere_lon;  // seconds, by hand
    double pole_miles;              // on the sphere
  } cases[] = {
      {{"due north over the North Pole", 80, 10, 0, 3000},
       50 * 3600.0,
       -170 * 3600.0,
       600},
      {{"due south over the South Pole", -70, -30, 180, 2400},
       -70 * 3600.0,
       150 * 3600.0,
       1200},
  };
  for (const bool sphere : {true, false}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.d.name) + (sphere ? " on the sphere" : " on WGS84"));
      gcnav_test::TempDir scratch;
      const gcnav_test::RunResult run = gcnav_test::run_gcnav(
          {.args = direct_args(sphere,
                               {"--every=500", "--csv=" + (scratch / "r.csv").string()}),
           .input = direct_input(c.d)});
      ASSERT_EQ(run.exit_code(), 0) << run.err;
      const std::vector<std::string_view> lines = gcnav_test::lines_of(run.out);
      ASSERT_EQ(lines.size(), 5u) << run.out;
      EXPECT_EQ(lines[4], "Sailed as a rhumb line\n");
      const gcnav_test::Arrival arrival = gcnav_test::arrival_of(lines[2], lines[3]);
      ASSERT_TRUE(arrival.ok) << run.out;
      double lat = c.sphere_lat;
      double lon = c.sphere_lon;
      if (!sphere) {
        std::istringstream answer(gcnav_test::oracle_output(
            "GeodSolve -p 9", text_of(c.d.lat) + " " + text_of(c.d.lon) + " " +
                                  text_of(c.d.heading) + " " +
                                  text_of(c.d.miles * kMetresPerNauticalMile) + "\n"));
        ASSERT_TRUE(answer >> lat >> lon);
        lat *= 3600;
        lon *= 3600;
      }
      EXPECT_LE(std::fabs(arrival.latitude - lat), 0.5 + kAllowanceSeconds) << lines[2];
      EXPECT_LE(seconds_apart(arrival.longitude, lon), 0.5 + kAllowanceSeconds)
          << lines[3];
      const std::vector<RoutePoint> points =
          csv_points(gcnav_test::read_file(scratch / "r.csv"));
      ASSERT_EQ(points.size(), static_cast<std::size_t>(std::ceil(c.d.miles / 500)) + 1);
      for (const RoutePoint& point : points) {
        SCOPED_TRACE(std::to_string(point.miles) + " miles");
        const bool beyond = point.miles > c.pole_miles;
        const double meridian = beyond ? c.d.lon + 180 : c.d.lon;
        EXPECT_LE(std::fabs(std::remainder(point.longitude - meridian, 360)), 1e-4);
        EXPECT_EQ(point.heading, (c.d.heading == 0) == beyond ? "180.0000" : "0.0000");
      }
    }
  }
}

// A voyage of direct and inverse legs sailed as rhumb lines: the first leg
// 600 miles on 060 from 10 N 20 W (on the sphere 5 degrees of latitude north,
// to where RhumbSolve puts its arrival), the second from there to 24 N 40 W
// (RhumbSolve's inverse), the third 300 miles on 135. Each leg's times and
// the voyage's totals follow the rhumb lines at 6 knots, against Python's
// datetime.
TEST(RhumbDirectTest, AVoyageOfDirectAndInverseRhumbLegs) {
  if (!tool_installed("RhumbSolve")) GTEST_SKIP() << "RhumbSolve is not installed";
  const auto first =
      rhumbsolve(true, "", {"10 -20 60 " + text_of(600 * kMetresPerNauticalMile)});
  ASSERT_EQ(first.size(), 1u);
  const double lat1 = first[0][0];
  const double lon1 = first[0][1];
  EXPECT_LE(std::fabs(lat1 - 15), 1e-9);
  const auto second =
      rhumbsolve(true, "-i", {text_of(lat1) + " " + text_of(lon1) + " 24 -40"});
  ASSERT_EQ(second.size(), 1u);
  const double second_miles = second[0][1] / kMetresPerNauticalMile;
  const std::string input = "10\n-20\n60\n600\n" + text_of(lat1) + "\n" + text_of(lon1) +
                            "\n\n24\n-40\n\n24\n-40\n135\n300\n";
  const gcnav_test::RunResult run = gcnav_test::run_gcnav(
      {.args = direct_args(
           true, {"--voyage", "--speed=6", "--depart=2027-01-01T00:00Z", "--every=1000"}),
       .input = input});
  ASSERT_EQ(run.exit_code(), 0) << run.err;
  EXPECT_EQ(run.err, "");
  // The times: every leg's arrival and the voyage's, each the minutes run
  // at 6 knots rounded to the nearest.
  const double miles[] = {600, 600 + second_miles, 900 + second_miles};
  std::string minutes;
  for (const double m : miles) minutes += text_of(m / 6 * 60) + "\n";
  const std::string times = gcnav_test::oracle_output(
      "/usr/bin/python3 -c \"import sys, datetime\n"
      "for line in sys.stdin:\n"
      "    m = int(float(line) + 0.5)\n"
      "    t = datetime.datetime(2027, 1, 1) + datetime.timedelta(minutes=m)\n"
      "    print('Arrival time     ' + t.strftime('%Y-%m-%d %H:%MZ'))\n"
      "    print('%4d d %2d h %2d min' % (m // 1440, m // 60 % 24, m % 60))\"",
      minutes);
  const std::vector<std::string_view> expected = gcnav_test::lines_of(times);
  ASSERT_EQ(expected.size(), 6u) << times;
  std::vector<std::string_view> arrivals;
  std::vector<std::string_view> passages;
  for (const std::string_view line : gcnav_test::lines_of(run.out)) {
    if (line.starts_with("Arrival time")) arrivals.push_back(line);
    if (line.starts_with("Time on passage")) passages.push_back(line);
  }
  ASSERT_EQ(arrivals.size(), 4u) << run.out;
  ASSERT_EQ(passages.size(), 4u) << run.out;
  for (std::size_t k = 0; k < 3; ++k) EXPECT_EQ(arrivals[k], expected[2 * k]);
  EXPECT_EQ(arrivals[3], expected[4]) << "the voyage's arrival is its last leg's";
  EXPECT_EQ(passages[3], "Time on passage " +
                             std::string(expected[5].substr(0, expected[5].size() - 1)) +
                             " at   6.00 knots\n");
  char total[64];
  std::snprintf(total, sizeof total, "Voyage of 3 legs %9.3f naut. miles", miles[2]);
  EXPECT_NE(run.out.find(total), std::string::npos) << run.out;
  // Every leg is sailed as a rhumb line.
  std::size_t sailed = 0;
  for (std::size_t at = 0;
       (at = run.out.find("Sailed as a rhumb line\n", at)) != std::string::npos; ++at) {
    ++sailed;
  }
  EXPECT_EQ(sailed, 3u);
}

}  // namespace
