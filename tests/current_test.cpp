// Currents: --current=SET/DRIFT as users run it.
//
// The current triangle against hand computation and the worked examples of
// navigation texts; along the equator, where the course is constant, every
// time is the distance over the speed made good, to the byte. A long great
// circle whose course turns by half a right angle against an integration of
// its own in Python (tests/data/check_current.py, a separate process). The
// tracks that cannot be sailed, with the point where they first fail, and
// the usage errors. The route files' columns, and GeoJSON's values at every
// point as Python's json module reads them. A route file's voyage sailed
// in the command line's current against an integration of GeodSolve's and
// RhumbSolve's tracks in Python with datetime for the times of day
// (tests/data/check_route_current.py); an RTZ route's own current on each
// leg by hand, the command line's over it, and RTZ written with it (xmllint
// with the RTZ 1.0 schema); a leg that cannot be sailed; the values an RTZ
// schedule may not give.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "run_gcnav.h"

namespace {

namespace fs = std::filesystem;
using gcnav_test::lines_of;
using gcnav_test::lines_starting;
using gcnav_test::Newline;
using gcnav_test::run_gcnav;
using gcnav_test::RunOptions;
using gcnav_test::RunResult;
using gcnav_test::TempDir;
using gcnav_test::write_file;

const fs::path kData = fs::path(GCNAV_SOURCE_DIR) / "tests" / "data";

// A report line written with the degree sign of files and pipes (0xF8).
std::string cp437(std::string text) {
  for (std::size_t at = 0; (at = text.find("\u00b0", at)) != std::string::npos;) {
    text.replace(at, 2, "\xF8");
  }
  return text;
}

// The line that begins with `start`, or empty.
std::string line_starting(const std::string& report, std::string_view start) {
  for (const std::string_view line : lines_of(report, Newline::dropped)) {
    if (line.starts_with(start)) return std::string(line);
  }
  return {};
}

// Degrees of "DDD°MM'SS"" after `mark` in a line; NaN without one.
double degrees_after(const std::string& line, std::string_view mark) {
  const std::size_t at = line.find(mark);
  if (at == std::string::npos) return NAN;
  int degrees = 0;
  int minutes = 0;
  int seconds = 0;
  if (std::sscanf(line.c_str() + at + mark.size(), "%d\xF8%d'%d\"", &degrees, &minutes,
                  &seconds) != 3) {
    return NAN;
  }
  return degrees + minutes / 60.0 + seconds / 3600.0;
}

// Minutes of "D d H h M min" after `mark` in a line; -1 without.
double minutes_after(const std::string& line, std::string_view mark) {
  const std::size_t at = line.find(mark);
  int days = -1;
  int hours = -1;
  int minutes = -1;
  if (at == std::string::npos ||
      std::sscanf(line.c_str() + at + mark.size(), "%d d %d h %d min", &days, &hours,
                  &minutes) != 3) {
    return -1;
  }
  return (days * 24.0 + hours) * 60 + minutes;
}

// The worked examples: a track of a tenth of a mile from the equator, short
// enough that its course is the one given; the texts round the course to
// steer to the degree and the speed made good to the tenth (4.45 knots is
// given as 4.4).
TEST(Current, WorkedExamplesOfTheTriangle) {
  struct Case {
    const char* speed;
    const char* current;
    const char* course;  // dd.mm
    double steer;        // degrees, as the text gives it
    double made_good;    // knots
    double knots_within;
  };
  const Case cases[] = {
      {"--speed=10", "--current=30/2.5", "75", 85, 11.6, 0.05},
      {"--speed=5", "--current=360/1", "242", 232, 4.4, 0.06},
      // A stream on the beam of a slow boat, and one from astern.
      {"--speed=4", "--current=180/2", "90", 60, 3.464, 0.005},
      {"--speed=6", "--current=45/2", "45", 45, 8, 0.005},
  };
  for (const Case& c : cases) {
    const std::string input = std::string("0.00\n0.00\n") + c.course + "\n0.1\n";
    const RunResult run =
        run_gcnav(RunOptions{.args = {c.speed, c.current}, .input = input});
    ASSERT_EQ(run.exit_code(), 0) << run.err;
    const std::string line = line_starting(run.out, "Current ");
    ASSERT_FALSE(line.empty()) << run.out;
    EXPECT_NEAR(degrees_after(line, "course to steer "), c.steer, 0.5) << line;
    const std::size_t at = line.find("speed made good ");
    ASSERT_NE(at, std::string::npos) << line;
    EXPECT_NEAR(std::stod(line.substr(at + 16)), c.made_good, c.knots_within) << line;
  }
}

// Along the equator the course is 90° everywhere: the course to steer and
// the speed made good are the same at every point, and every time is the
// run over the speed made good. Whole reports, to the byte.
TEST(Current, AlongTheEquatorEveryByteByHand) {
  const std::string leg = "0.00\n0.00\n\n0.00\n1.00\n\n";  // 60 nm east
  struct Case {
    std::vector<std::string> args;     // the earth first, as the plain run's
    std::string added;                 // after the heading of arrival
    std::vector<std::string> endings;  // of the lines at 20, 40 (and 60) nm
  };
  const std::string steer_north = ", steer  126\u00b052'12\" (SEbE)";
  const Case cases[] = {
      // 5 knots, 3 north: steer 90 + atan(3/4) = 126.870°, make good 4 knots;
      // 60 nm in 15 h.
      {{"--speed=5", "--current=0/3"},
       "Time on passage    0 d 15 h  0 min at   5.00 knots\n"
       "Current    0\u00b0 0' 0\" (N) at  3.00 knots: course to steer  126\u00b052'12\" "
       "(SEbE), "
       "speed made good   4.00 knots\n",
       {steer_north + ", after    0 d  5 h  0 min",
        steer_north + ", after    0 d 10 h  0 min"}},
      // A head stream of 1 knot (set 270.00 in the dotted notation, 270 in
      // degrees) and a departure time: 4 knots made good, over midnight.
      {{"--speed=5", "--current=270.00/1", "--depart=2027-12-31T20:00Z"},
       "Time on passage    0 d 15 h  0 min at   5.00 knots\n"
       "Departure time   2027-12-31 20:00Z\nArrival time     2028-01-01 11:00Z\n"
       "Current  270\u00b0 0' 0\" (W) at  1.00 knots: course to steer   90\u00b0 0' 0\" "
       "(E), "
       "speed made good   4.00 knots\n",
       {", steer   90\u00b0 0' 0\" (E), ETA 2028-01-01 01:00Z",
        ", steer   90\u00b0 0' 0\" (E), ETA 2028-01-01 06:00Z"}},
      // On WGS84 a degree of the equator is a pi / 180 = 60.1077 nm: 15 h
      // 1.6 min at 4 knots, and a third table line at 60 nm.
      {{"--earth=wgs84", "--speed=5", "--current=0/3"},
       "Time on passage    0 d 15 h  2 min at   5.00 knots\n"
       "Current    0\u00b0 0' 0\" (N) at  3.00 knots: course to steer  126\u00b052'12\" "
       "(SEbE), speed made good   4.00 knots\n",
       {steer_north + ", after    0 d  5 h  0 min",
        steer_north + ", after    0 d 10 h  0 min",
        steer_north + ", after    0 d 15 h  0 min"}},
      {{"--angles=degrees", "--speed=3", "--current=90/3"},
       "Time on passage    0 d 10 h  0 min at   3.00 knots\n"
       "Current   90\u00b0 0' 0\" (E) at  3.00 knots: course to steer   90\u00b0 0' 0\" "
       "(E), "
       "speed made good   6.00 knots\n",
       {", steer   90\u00b0 0' 0\" (E), after    0 d  3 h 20 min",
        ", steer   90\u00b0 0' 0\" (E), after    0 d  6 h 40 min"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = c.args;
    args.push_back("--every=20");
    std::vector<std::string> plain_args = {"--every=20"};
    if (c.args.front().starts_with("--earth")) plain_args.push_back(c.args.front());
    const std::string plain = run_gcnav(RunOptions{.args = plain_args, .input = leg}).out;
    const RunResult run = run_gcnav(RunOptions{.args = args, .input = leg});
    ASSERT_EQ(run.exit_code(), 0) << run.err;
    std::string expected;
    std::size_t table_line = 0;
    for (const std::string_view line : lines_of(plain, Newline::dropped)) {
      expected += line;
      if (line.starts_with("(")) expected += cp437(c.endings.at(table_line++));
      expected += '\n';
      if (line.starts_with("Heading of arrival")) expected += cp437(c.added);
    }
    EXPECT_EQ(run.out, expected);
  }
}

// A voyage's second leg departs when the first arrived: along the equator
// at 4 knots made good, 15 h a leg; its table runs on from 15 h, and the
// voyage takes 30 h. With --limit the single great circle along the
// equator stays within the limit and nothing changes.
TEST(Current, AVoyageRunsOnFromLegToLeg) {
  const std::string legs = "0.00\n0.00\n\n0.00\n1.00\n\n0.00\n1.00\n\n0.00\n2.00\n\n";
  for (const char* limit : {"--every=20", "--limit=40"}) {
    const RunResult run = run_gcnav(RunOptions{
        .args = {"--voyage", "--speed=5", "--current=0/3", "--every=20", limit},
        .input = legs});
    ASSERT_EQ(run.exit_code(), 0) << run.err;
    std::vector<std::string> times;
    for (const std::string_view line : lines_of(run.out, Newline::dropped)) {
      const std::size_t at = line.find("after ");
      if (at != std::string_view::npos) times.emplace_back(line.substr(at));
      if (line.starts_with("Time on passage")) times.emplace_back(line);
    }
    const std::vector<std::string> expected = {
        "Time on passage    0 d 15 h  0 min at   5.00 knots",
        "after    0 d  5 h  0 min",
        "after    0 d 10 h  0 min",
        "Time on passage    0 d 15 h  0 min at   5.00 knots",
        "after    0 d 20 h  0 min",
        "after    1 d  1 h  0 min",
        "Time on passage    1 d  6 h  0 min at   5.00 knots"};
    EXPECT_EQ(times, expected) << run.out;
  }
}

// New York to Southampton at 6 knots in a stream setting 045 at 1.5 knots:
// the course turns from 52° to 108°, and the speed made good from 7.5 to 6.3
// knots. Every time of the table and the time on passage within the minute
// they are rounded to, every course to steer within its second, against
// Python's own great circle and Simpson's rule.
TEST(Current, TimesFollowTheCourseAlongAGreatCircle) {
  const std::string input = "40.42\n-74.01\n\n50.54\n-1.24\n\n";
  const RunResult run = run_gcnav(RunOptions{
      .args = {"--speed=6", "--current=45/1.5", "--every=250"}, .input = input});
  ASSERT_EQ(run.exit_code(), 0) << run.err;
  const RunResult oracle =
      gcnav_test::run_shell("/usr/bin/python3 '" + (kData / "check_current.py").string() +
                                "' 40.7 -74.016666666666667 50.9 -1.4 6 45 1.5 250",
                            {.stall_ms = gcnav_test::kOracleTimeoutMs});
  ASSERT_EQ(oracle.exit_code(), 0) << oracle.err;
  std::vector<std::string> table;
  for (const std::string_view line : lines_of(run.out, Newline::dropped)) {
    if (line.starts_with("(")) table.emplace_back(line);
  }
  std::istringstream expected(oracle.out);
  std::string word;
  std::size_t point = 0;
  while (expected >> word) {
    double minutes = 0;
    expected >> minutes;
    if (word == "total") {
      EXPECT_NEAR(minutes_after(line_starting(run.out, "Time on passage"), "passage "),
                  minutes, 0.5 + 1e-3);
      continue;
    }
    double steer = 0;
    expected >> steer;
    ASSERT_LT(point, table.size()) << run.out;
    const std::string& line = table[point++];
    EXPECT_NEAR(minutes_after(line, "after "), minutes, 0.5 + 1e-3) << line;
    EXPECT_NEAR(degrees_after(line, "steer "), steer, 0.51 / 3600) << line;
  }
  EXPECT_EQ(point, table.size());
  EXPECT_GT(point, 10U);
}

// Where no heading keeps her on the track: the problem is said at its first
// line, with the point where it first fails, and left out; the others are
// answered, and the run ends with 1.
TEST(Current, TracksThatCannotBeSailed) {
  // From the equator at 045 the course turns towards 090. With the set 000
  // and a drift of 3/sin 60° at 3 knots, the boat holds the track while
  // the course stays within 60° of north: Clairaut's cos(lat) = sin 45° /
  // sin 60° puts that at 35°15'52" N, and sin(run) = sin(lat) / cos 45° at
  // 54.7356° of arc, 3284.137 nautical miles.
  struct Case {
    std::vector<std::string> args;
    std::string sound;  // a track the same stream lets her sail
    std::string problem;
    std::string message;  // after "gcnav: standard input:LINE: error: "
  };
  const Case cases[] = {
      {{"--speed=3", "--current=0/3.4641016151377544"},
       "0.00\n0.00\n0\n100\n",
       "0.00\n0.00\n45\n5000\n",
       "the track cannot be sailed in the current: at 35\u00b015'52\" N "},
      // A cross-current stronger than the boat, from the start.
      {{"--speed=3", "--current=180/4"},
       "50.00\n-2.00\n180\n10\n",
       "50.00\n-2.00\n\n50.00\n-1.00\n\n",
       "the track cannot be sailed in the current: at 50\u00b00'0\" N 2\u00b00'0\" W, "
       "0.000 naut. miles from the departure, on the course 89\u00b037'1\" the stream "
       "sets "
       "her 4.00 knots across the track, not less than her 3.00 knots through the water"},
      // A head stream faster than the boat.
      {{"--speed=3", "--current=270/4", "--earth=wgs84"},
       "0.00\n0.00\n\n0.00\n-1.00\n\n",
       "0.00\n0.00\n90\n10\n",
       "the track cannot be sailed in the current: at 0\u00b00'0\" N 0\u00b00'0\" E, "
       "0.000 "
       "naut. miles from the departure, on the course 90\u00b00'0\" the stream sets her "
       "back 4.00 knots along the track: at 3.00 knots through the water no heading "
       "makes way along it"},
  };
  for (const Case& c : cases) {
    // A sound problem, the one that fails, and the sound one again.
    const std::string input = c.sound + c.problem + c.sound;
    const auto first_line = std::count(c.sound.begin(), c.sound.end(), '\n') + 1;
    const RunResult run = run_gcnav(RunOptions{.args = c.args, .input = input});
    EXPECT_EQ(run.exit_code(), 1) << run.err;
    const std::string prefix =
        "gcnav: standard input:" + std::to_string(first_line) + ": error: " + c.message;
    EXPECT_EQ(run.err.substr(0, prefix.size()), prefix) << run.err;
    EXPECT_EQ(lines_of(run.err).size(), 1U) << run.err;
    std::size_t reports = 0;
    for (std::size_t at = 0;
         (at = run.out.find("Departure from:", at)) != std::string::npos; ++at) {
      ++reports;
    }
    EXPECT_EQ(reports, 2U) << run.out;
  }
  const RunResult first =
      run_gcnav(RunOptions{.args = {"--speed=3", "--current=0/3.4641016151377544"},
                           .input = cases[0].problem});
  const std::size_t at = first.err.find(", ");
  ASSERT_NE(at, std::string::npos) << first.err;
  EXPECT_NEAR(std::stod(first.err.substr(at + 2)), 3284.137, 0.01) << first.err;
}

TEST(Current, UsageErrors) {
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  const Case cases[] = {
      {{"--current=185/3"},
       "gcnav: --current needs --speed, the speed through the water: the course to "
       "steer and the speed made good follow from it; see 'gcnav --help'\n"},
      {{"--speed=6", "--current=185"},
       "gcnav: --current takes SET/DRIFT, the set (where the stream flows to) in "
       "dd.mm.ss (40.30 is 40\u00b030', and --angles=degrees takes decimal degrees) and "
       "the drift in knots, as 185/3, not '185'; see 'gcnav --help'\n"},
      {{"--speed=6", "--current=185.75/3"},  // 75 minutes
       "gcnav: --current takes SET/DRIFT, the set (where the stream flows to) in "
       "dd.mm.ss (40.30 is 40\u00b030', and --angles=degrees takes decimal degrees) and "
       "the drift in knots, as 185/3, not '185.75/3'; see 'gcnav --help'\n"},
      {{"--speed=6", "--current=185/3kn"},
       "gcnav: --current takes the drift after the '/' in knots, a number from 0 up to "
       "1000000, not '185/3kn'; see 'gcnav --help'\n"},
      {{"--speed=6", "--current=185/-1"},
       "gcnav: --current: the drift of '185/-1' is negative: give the set as the "
       "direction the stream flows to, and the drift in knots from 0; see 'gcnav "
       "--help'\n"},
      {{"--angles=degrees", "--speed=6", "--current=365.5/1"},
       "gcnav: --current: the set of '365.5/1' lies outside a turn (0 to 360 degrees); "
       "see 'gcnav --help'\n"},
  };
  for (const Case& c : cases) {
    const RunResult run = run_gcnav(RunOptions{.args = c.args, .input = "0\n0\n90\n1\n"});
    EXPECT_EQ(run.exit_code(), 2);
    EXPECT_EQ(run.err, c.message);
    EXPECT_EQ(run.out, "");
  }
}

// The route files: the CSV's two columns at every point, the GeoJSON's
// departure values, the GPX's course to steer in each description; all by
// hand along the equator (126.8699° = 90° + atan(3/4)).
TEST(Current, RouteFilesCarryTheCourseToSteer) {
  const TempDir dir;
  const fs::path csv = dir.path() / "r.csv";
  const fs::path gpx = dir.path() / "r.gpx";
  const fs::path json = dir.path() / "r.json";
  const RunResult run = run_gcnav(RunOptions{
      .args = {"--every=20", "--speed=5", "--current=0/3", "--csv=" + csv.string(),
               "--gpx=" + gpx.string(), "--geojson=" + json.string()},
      .input = "0.00\n0.00\n\n0.00\n1.00\n\n"});
  ASSERT_EQ(run.exit_code(), 0) << run.err;
  EXPECT_EQ(gcnav_test::read_file(csv),
            "route,point,latitude,longitude,distance_nm,heading,steer_deg,smg_kn,"
            "elapsed_h\r\n"
            "1,1,0.0000000,0.0000000,0.0000,90.0000,126.8699,4.0000,0.000\r\n"
            "1,2,0.0000000,0.3333333,20.0000,90.0000,126.8699,4.0000,5.000\r\n"
            "1,3,0.0000000,0.6666667,40.0000,90.0000,126.8699,4.0000,10.000\r\n"
            "1,4,0.0000000,1.0000000,60.0000,90.0000,126.8699,4.0000,15.000\r\n");
  const std::string route = gcnav_test::read_file(gpx);
  EXPECT_NE(route.find("<desc>20.0000 nm run, heading 90\u00b000'00\" (E), steer "
                       "126\u00b052'12\" (SEbE)</desc>"),
            std::string::npos)
      << route;
  EXPECT_NE(gcnav_test::read_file(json).find(
                "\"arrival_heading\":90.0000,\"steer_deg\":126.8699,\"smg_kn\":4.0000,"),
            std::string::npos);
}

// ------------------------------------------------------- route files --

// An RTZ 1.1 route: its waypoints (lat, lon, geometry or empty) and the
// attributes of each one's schedule element.
struct RtzPoint {
  std::string name;
  double latitude;
  double longitude;
  std::string geometry;  // of the leg arriving; empty: none written
  std::string schedule;  // the element's attributes
};
std::string rtz_route(const std::vector<RtzPoint>& points) {
  std::string text =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<route xmlns=\"http://www.cirm.org/RTZ/1/1\" version=\"1.1\">\n"
      " <routeInfo routeName=\"Trial\"/>\n <waypoints>\n";
  for (std::size_t i = 0; i < points.size(); ++i) {
    char position[96];
    std::snprintf(position, sizeof position, "<position lat=\"%.9f\" lon=\"%.9f\"/>",
                  points[i].latitude, points[i].longitude);
    text += "  <waypoint id=\"" + std::to_string(i + 1) + "\" name=\"" + points[i].name +
            "\">" + position;
    if (!points[i].geometry.empty()) {
      text += "<leg geometryType=\"" + points[i].geometry + "\"/>";
    }
    text += "</waypoint>\n";
  }
  text += " </waypoints>\n <schedules><schedule id=\"1\"><manual>\n";
  for (std::size_t i = 0; i < points.size(); ++i) {
    text += "  <scheduleElement waypointId=\"" + std::to_string(i + 1) + "\" " +
            points[i].schedule + "/>\n";
  }
  return text + " </manual></schedule></schedules>\n</route>\n";
}

// A voyage across the Atlantic at 8 knots in a stream setting 045 at 1.5
// knots: a great circle whose course turns from 57° to 94°, a stay of 2 h
// 15 min, and a rhumb line (the RTZ records each leg's geometry; the GPX
// none, so both legs are great circles). Every leg's time on passage and
// the voyage's within the minute they are rounded to, and every time of day
// exactly, against GeodSolve's and RhumbSolve's tracks integrated in Python.
TEST(Current, ARouteFileSailsInTheCurrent) {
  if (std::system("GeodSolve --version > /dev/null 2>&1") != 0 ||
      std::system("RhumbSolve --version > /dev/null 2>&1") != 0) {
    GTEST_SKIP() << "GeodSolve or RhumbSolve is not installed";
  }
  const TempDir dir;
  write_file(
      dir / "across.rtz",
      rtz_route({{"West", 40, -60, "", "etd=\"2027-11-14T09:00:00Z\""},
                 {"Channel", 50, -10, "Orthodrome", "speed=\"6\" stay=\"PT2H15M\""},
                 {"Biscay", 45, -5, "Loxodrome", "speed=\"6\""}}));
  write_file(dir / "across.gpx",
             "<?xml version=\"1.0\"?>\n"
             "<gpx version=\"1.1\" creator=\"test\" "
             "xmlns=\"http://www.topografix.com/GPX/1/1\" "
             "xmlns:opencpn=\"http://www.opencpn.org\">\n<rte><extensions>"
             "<opencpn:planned_departure>2027-11-14T09:00:00Z"
             "</opencpn:planned_departure></extensions>\n"
             "<rtept lat=\"40\" lon=\"-60\"><name>West</name></rtept>\n"
             "<rtept lat=\"50\" lon=\"-10\"><name>Channel</name></rtept>\n"
             "<rtept lat=\"45\" lon=\"-5\"><name>Biscay</name></rtept>\n</rte></gpx>\n");
  const struct {
    const char* file;
    const char* legs;  // the oracle's
  } cases[] = {{"across.rtz", "gc 0 50 -10 rl 135 45 -5"},
               {"across.gpx", "gc 0 50 -10 gc 0 45 -5"}};
  for (const auto& c : cases) {
    const RunResult run =
        run_gcnav(RunOptions{.args = {"--speed=8", "--current=45/1.5", "--every=500",
                                      (dir / c.file).string()}});
    ASSERT_EQ(run.exit_code(), 0) << run.err;
    EXPECT_EQ(run.err, "");
    const RunResult oracle = gcnav_test::run_shell(
        "/usr/bin/python3 '" + (kData / "check_route_current.py").string() +
            "' 8 45 1.5 2027-11-14T09:00:00 40 -60 " + c.legs,
        {.stall_ms = gcnav_test::kOracleTimeoutMs});
    ASSERT_EQ(oracle.exit_code(), 0) << oracle.err;
    const std::vector<std::string> times = lines_starting(run.out, "Time on passage");
    const std::vector<std::string> departures = lines_starting(run.out, "Departure time");
    const std::vector<std::string> arrivals = lines_starting(run.out, "Arrival time");
    ASSERT_EQ(times.size(), 3U) << run.out;
    ASSERT_EQ(departures.size(), 2U) << run.out;
    ASSERT_EQ(arrivals.size(), 3U) << run.out;
    EXPECT_EQ(lines_starting(run.out, "Current ").size(), 2U) << run.out;
    std::istringstream expected(oracle.out);
    for (std::size_t leg = 0; leg < 2; ++leg) {
      std::string word;
      double minutes = 0;
      std::string day;
      std::string departure;
      std::string arrival;
      expected >> word >> minutes >> day >> departure;
      departure = day + " " + departure;
      expected >> day >> arrival;
      arrival = day + " " + arrival;
      ASSERT_EQ(word, "leg") << oracle.out;
      EXPECT_NEAR(minutes_after(times[leg], "passage "), minutes, 0.5 + 1e-3)
          << times[leg];
      EXPECT_EQ(departures[leg], "Departure time   " + departure);
      EXPECT_EQ(arrivals[leg], "Arrival time     " + arrival);
    }
    std::string word;
    double minutes = 0;
    std::string day;
    std::string arrival;
    expected >> word >> minutes >> day >> arrival;
    ASSERT_EQ(word, "total") << oracle.out;
    EXPECT_NEAR(minutes_after(times[2], "passage "), minutes, 0.5 + 1e-3) << times[2];
    EXPECT_EQ(arrivals[2], "Arrival time     " + day + " " + arrival);
  }
}

// Three legs of about a mile from 0°, 0° in the file "short.rtz" of `dir`:
// A to B on 075 at 10 knots in a stream of 030 at 2.5 knots, B to C on 242 at
// 5 knots in 000 at 1 knot, C to D north at 6 knots in none.
fs::path three_short_legs(const TempDir& dir) {
  constexpr double kMile = 1.0 / 60;  // degrees of a great circle
  const auto ahead = [&](double latitude, double longitude, double course) {
    const double radians = course * std::acos(-1.0) / 180;
    return std::pair{latitude + kMile * std::cos(radians),
                     longitude + kMile * std::sin(radians)};
  };
  const auto [b_lat, b_lon] = ahead(0, 0, 75);
  const auto [c_lat, c_lon] = ahead(b_lat, b_lon, 242);
  const auto [d_lat, d_lon] = ahead(c_lat, c_lon, 0);
  const fs::path route = dir / "short.rtz";
  write_file(route,
             rtz_route({{"A", 0, 0, "", ""},
                        {"B", b_lat, b_lon, "Orthodrome",
                         "speed=\"10\" currentSpeed=\"2.5\" currentDirection=\"30\""},
                        {"C", c_lat, c_lon, "Orthodrome",
                         "speed=\"5\" currentSpeed=\"1\" currentDirection=\"0.0\""},
                        {"D", d_lat, d_lon, "Orthodrome", "speed=\"6\""}}));
  return route;
}

// Three legs of a mile from the equator, short enough that each course is
// the one laid: 075 at the file's 10 knots in its stream of 030 at 2.5
// knots, the worked example (steer 085, make good 11.6 knots); 242 at 5
// knots in 000 at 1 knot (steer 232, make good 4.4); 000 at 6 knots in no
// stream. The file's current is said as each leg takes it up; the command
// line's wins over it on every leg; RTZ written from the route keeps each
// leg's current on the waypoint it arrives at, and validates.
TEST(Current, AnRtzRouteGivesEachLegItsCurrent) {
  const TempDir dir;
  const fs::path route = three_short_legs(dir);
  struct Leg {
    double steer;
    double made_good;
    double knots_within;
  };
  const auto check_legs = [](const std::string& report, const std::vector<Leg>& legs) {
    const std::vector<std::string> lines = lines_starting(report, "Current ");
    std::vector<std::string> sailed;
    for (const std::string& line : lines) {
      if (line.find("course to steer") != std::string::npos) sailed.push_back(line);
    }
    ASSERT_EQ(sailed.size(), legs.size()) << report;
    for (std::size_t i = 0; i < legs.size(); ++i) {
      EXPECT_NEAR(degrees_after(sailed[i], "course to steer "), legs[i].steer, 0.5)
          << sailed[i];
      const std::size_t at = sailed[i].find("speed made good ");
      ASSERT_NE(at, std::string::npos) << sailed[i];
      EXPECT_NEAR(std::stod(sailed[i].substr(at + 16)), legs[i].made_good,
                  legs[i].knots_within)
          << sailed[i];
    }
  };

  const RunResult file = run_gcnav(RunOptions{.args = {route.string()}});
  ASSERT_EQ(file.exit_code(), 0) << file.err;
  EXPECT_EQ(file.err, "");
  EXPECT_EQ(
      lines_starting(file.out, "Current "),
      (std::vector<std::string>{
          cp437("Current   30\u00b0 0' 0\" (NEbN) at  2.50 knots from the route file"),
          lines_starting(file.out, "Current   30")[1],
          cp437("Current    0\u00b0 0' 0\" (N) at  1.00 knots from the route file"),
          lines_starting(file.out, "Current    0")[1]}))
      << file.out;
  check_legs(file.out, {{85, 11.6, 0.05}, {232, 4.4, 0.06}});
  // The third leg makes good its speed through the water: a mile at 6
  // knots, 10 minutes.
  const std::vector<std::string> times = lines_starting(file.out, "Time on passage");
  ASSERT_EQ(times.size(), 4U) << file.out;
  EXPECT_EQ(times[2], "Time on passage    0 d  0 h 10 min at   6.00 knots");

  // 10 knots in a stream of 090 at 3 knots: on the course 075 it sets her
  // 3 sin 15° to starboard, so she steers 075 - atan(0.7765 / 9.9698) =
  // 070.55 and makes good 9.9698 + 3 cos 15° = 12.87 knots; on 242 it sets
  // her 3 sin 152° to port and 3 cos 152° back, so 242 + atan(1.4084 /
  // 9.9003) = 250.10 and 9.9003 - 2.6489 = 7.25; on 000 it sets her 3 to
  // starboard, so 360 - atan(3 / sqrt 91) = 342.54 and sqrt 91 = 9.54.
  const RunResult command =
      run_gcnav(RunOptions{.args = {"--speed=10", "--current=90/3", route.string()}});
  ASSERT_EQ(command.exit_code(), 0) << command.err;
  for (const std::string& line : lines_starting(command.out, "Current ")) {
    EXPECT_EQ(line.find("from the route file"), std::string::npos) << line;
  }
  check_legs(command.out,
             {{70.55, 12.87, 0.01}, {250.10, 7.25, 0.01}, {342.54, 9.54, 0.01}});

  const fs::path written = dir / "written.rtz";
  const RunResult rtz = run_gcnav(
      RunOptions{.args = {"--speed=10", "--rtz=" + written.string(), route.string()}});
  ASSERT_EQ(rtz.exit_code(), 0) << rtz.err;
  const std::string text = gcnav_test::read_file(written);
  EXPECT_NE(
      text.find("<sheduleElement waypointId=\"2\" speed=\"10\" currentSpeed=\"2.5\" "
                "currentDirection=\"30\"/>"),
      std::string::npos)
      << text;
  EXPECT_NE(text.find("<sheduleElement waypointId=\"3\" speed=\"10\" currentSpeed=\"1\" "
                      "currentDirection=\"0\"/>"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("<sheduleElement waypointId=\"4\" speed=\"10\"/>"),
            std::string::npos)
      << text;
  if (std::system("xmllint --version > /dev/null 2>&1") != 0) {
    GTEST_SKIP() << "xmllint is not installed";
  }
  const RunResult valid = gcnav_test::run_shell(
      "xmllint --noout --schema '" + (kData / "rtz-1_0.xsd").string() + "' '" +
          written.string() + "' 2>&1",
      {.stall_ms = gcnav_test::kOracleTimeoutMs});
  EXPECT_EQ(valid.exit_code(), 0) << valid.out;
}

// A leg whose stream sets her back faster than she sails is said at the
// line of the waypoint it arrives at, and left out; the route sails on from
// that waypoint, its times from the last arrival reported: 60 miles east at
// 12 knots, 5 hours; the 60 miles north at 10 knots against 12 left out; 60
// miles north at 15 knots, 4 hours from that arrival.
TEST(Current, ALegThatCannotBeSailedIsLeftOut) {
  const TempDir dir;
  const fs::path route = dir / "blocked.rtz";
  write_file(route,
             rtz_route({{"Alpha", 0, 0, "", "etd=\"2027-03-01T06:00:00Z\""},
                        {"Bravo", 0, 1, "Orthodrome", "speed=\"12\""},
                        {"Charlie", 1, 1, "Orthodrome",
                         "speed=\"10\" currentSpeed=\"12\" currentDirection=\"180\""},
                        {"Delta", 2, 1, "Orthodrome", "speed=\"15\""}}));
  const RunResult run = run_gcnav(RunOptions{.args = {route.string()}});
  EXPECT_EQ(run.exit_code(), 1);
  // Charlie's <waypoint> is the seventh line of the file.
  EXPECT_EQ(run.err, "gcnav: " + route.string() +
                         ":7: error: leg 2, Bravo to Charlie, left out: the track cannot "
                         "be sailed in the current: at 0\u00b00'0\" N 1\u00b00'0\" E, "
                         "0.000 naut. miles from the departure, on the course "
                         "0\u00b00'0\" the stream sets her back 12.00 knots along the "
                         "track: at 10.00 knots through the water no heading makes way "
                         "along it\n");
  EXPECT_EQ(
      lines_starting(run.out, "Leg "),
      (std::vector<std::string>{"Leg 1: Alpha to Bravo", "Leg 3: Charlie to Delta"}));
  EXPECT_EQ(lines_starting(run.out, "Departure time"),
            (std::vector<std::string>{"Departure time   2027-03-01 06:00Z",
                                      "Departure time   2027-03-01 11:00Z"}));
  EXPECT_EQ(lines_starting(run.out, "Arrival time"),
            (std::vector<std::string>{"Arrival time     2027-03-01 11:00Z",
                                      "Arrival time     2027-03-01 15:00Z",
                                      "Arrival time     2027-03-01 15:00Z"}));
  EXPECT_EQ(lines_starting(run.out, "Voyage of "),
            (std::vector<std::string>{"Voyage of 2 legs   120.000 naut. miles,   222.240 "
                                      "km,   138.123 miles"}));
  EXPECT_EQ(lines_starting(run.out, "Current "), std::vector<std::string>{});
}

// The values a schedule element may not give refuse the file at its line,
// naming the value; a file's current in a route without a speed to sail it
// at is said once, and the route sailed without it.
TEST(Current, AnRtzScheduleGivesACurrentWithinItsGrammar) {
  const struct {
    const char* attributes;
    const char* message;  // after "gcnav: NAME:LINE: "
  } cases[] = {
      {"speed=\"10\" currentSpeed=\"fast\" currentDirection=\"30\"",
       "error: currentSpeed 'fast' is not a drift in knots from 0 to 1000000"},
      {"speed=\"10\" currentSpeed=\"-1\" currentDirection=\"30\"",
       "error: currentSpeed '-1' is not a drift in knots from 0 to 1000000"},
      {"speed=\"10\" currentSpeed=\"2000000\" currentDirection=\"30\"",
       "error: currentSpeed '2000000' is not a drift in knots from 0 to 1000000"},
      {"speed=\"10\" currentSpeed=\"2\" currentDirection=\"360\"",
       "error: currentDirection '360' is not a set in degrees from 0 up to 360"},
      {"speed=\"10\" currentSpeed=\"2\"",
       "error: currentSpeed '2' without its currentDirection, the set the stream flows "
       "to"},
      {"currentSpeed=\"2\" currentDirection=\"30\"",
       "warning: leg 1, A to B: the route file gives a current, and the route no speed "
       "through the water (the file's schedule or --speed) to sail it at; the route is "
       "sailed without its currents"},
  };
  const TempDir dir;
  const fs::path route = dir / "grammar.rtz";
  for (const auto& c : cases) {
    write_file(route,
               rtz_route({{"A", 0, 0, "", ""}, {"B", 0, 1, "Orthodrome", c.attributes}}));
    const RunResult run = run_gcnav(RunOptions{.args = {route.string()}});
    const bool warning = std::string_view(c.message).starts_with("warning");
    // The schedule's element of B is the tenth line; its waypoint the sixth.
    EXPECT_EQ(run.err, "gcnav: " + route.string() + (warning ? ":6: " : ":10: ") +
                           c.message + "\n");
    EXPECT_EQ(run.exit_code(), warning ? 0 : 1);
    EXPECT_EQ(run.out.empty(), !warning);
    EXPECT_EQ(run.out.find("Current "), std::string::npos) << run.out;
  }
}

// The words of each line of `text`, split at `separator`.
std::vector<std::vector<std::string>> rows_of(const std::string& text, char separator) {
  std::vector<std::vector<std::string>> rows;
  for (std::string_view line : lines_of(text, Newline::dropped)) {
    if (line.ends_with('\r')) line.remove_suffix(1);
    std::vector<std::string> words;
    std::string word;
    std::istringstream row{std::string(line)};
    while (std::getline(row, word, separator)) words.push_back(word);
    rows.push_back(words);
  }
  return rows;
}

// GeoJSON's values at every point with a current, as Python's json module
// reads them (tests/data/read_routes.py): the "coordinateProperties" arrays
// steer_deg and smg_kn run with the coordinates, nested as they are where
// the line is cut at the 180th meridian. At each of the route's points they
// are the CSV's columns as written; at a cut the track's own values there,
// between those of the points on either side. Along the equator eastward at
// 10 knots in a current setting 000° at 2 knots, by hand: the course to
// steer is 090° + asin(2/10) = 101.5370°, the speed made good
// sqrt(10² - 2²) = 9.7980 knots, at every point.
void check_geojson_currents(const std::string& every) {
  const TempDir dir;
  const fs::path csv = dir.path() / "r.csv";
  const fs::path json = dir.path() / "r.json";
  const RunResult run = run_gcnav(RunOptions{
      .args = {every, "--speed=10", "--current=0/2", "--csv=" + csv.string(),
               "--geojson=" + json.string()},
      .input = "0.00\n0.00\n\n0.00\n10.00\n\n30.00\n170.00\n\n35.00\n-170.00\n\n"});
  ASSERT_EQ(run.exit_code(), 0) << run.err;
  const RunResult read =
      gcnav_test::run_shell("/usr/bin/python3 '" + (kData / "read_routes.py").string() +
                            "' currents '" + json.string() + "'");
  ASSERT_EQ(read.exit_code(), 0) << read.err;

  // Per feature its type and parts; per position longitude, latitude,
  // steer_deg and smg_kn as written.
  struct Feature {
    std::string type;
    std::vector<std::vector<std::vector<std::string>>> parts;
  };
  std::vector<Feature> features;
  for (const auto& words : rows_of(read.out, ' ')) {
    if (words.at(0) == "feature") {
      features.push_back({words.at(1), {}});
    } else if (words.at(0) == "part") {
      features.back().parts.emplace_back();
    } else {
      features.back().parts.back().push_back(words);
    }
  }
  // CSV rows by route: route,point,latitude,longitude,distance_nm,heading,
  // steer_deg,smg_kn,elapsed_h.
  std::vector<std::vector<std::vector<std::string>>> routes;
  for (const auto& row : rows_of(gcnav_test::read_file(csv), ',')) {
    if (row.at(0) == "route") continue;
    if (routes.size() < std::stoul(row.at(0))) routes.emplace_back();
    routes.back().push_back(row);
  }
  ASSERT_EQ(features.size(), 2u) << read.out;
  ASSERT_EQ(routes.size(), 2u);
  EXPECT_EQ(features[0].type, "LineString");
  EXPECT_EQ(features[1].type, "MultiLineString");
  ASSERT_EQ(features[1].parts.size(), 2u);
  for (std::size_t r = 0; r < 2; ++r) {
    SCOPED_TRACE(r + 1);
    const auto& parts = features[r].parts;
    std::vector<std::vector<std::string>> points;  // the cuts left out
    for (std::size_t p = 0; p < parts.size(); ++p) {
      const auto& part = parts[p];
      ASSERT_GE(part.size(), 2u);
      const std::size_t first = p == 0 ? 0 : 1;
      const std::size_t last = p + 1 == parts.size() ? part.size() : part.size() - 1;
      points.insert(points.end(), part.begin() + first, part.begin() + last);
      if (p + 1 == parts.size()) continue;
      const auto& cut = part.back();
      const auto& other_edge = parts[p + 1].front();
      EXPECT_EQ(std::vector(cut.begin() + 2, cut.end()),
                std::vector(other_edge.begin() + 2, other_edge.end()));
      for (const std::size_t value : {2, 3}) {
        const double before = std::stod(part[part.size() - 2][value]);
        const double after = std::stod(parts[p + 1][1][value]);
        EXPECT_GE(std::stod(cut[value]), std::min(before, after));
        EXPECT_LE(std::stod(cut[value]), std::max(before, after));
      }
    }
    ASSERT_EQ(points.size(), routes[r].size());
    for (std::size_t i = 0; i < points.size(); ++i) {
      const auto& row = routes[r][i];
      EXPECT_EQ(points[i], (std::vector{row.at(3), row.at(2), row.at(6), row.at(7)}));
      if (r == 0) {
        EXPECT_EQ(points[i][2], "101.5370");
        EXPECT_EQ(points[i][3], "9.7980");
      }
    }
  }
}

// An RTZ file's own currents reach the route files as the command line's
// do: a mile at 075 in a stream of 030 at 2.5 knots (steer 085, by the
// worked example), a mile at 242 in 000 at 1 knot (steer 232) and a mile
// north in none. The CSV has steer_deg and smg_kn although the command line
// gives no current, empty on the third leg, whose departure (the joint at
// C) steers for it; GeoJSON has null there, and GPX no course to steer.
TEST(Current, AnRtzFilesCurrentsReachTheRouteFiles) {
  const TempDir dir;
  const fs::path route = three_short_legs(dir);
  const fs::path csv = dir / "r.csv";
  const fs::path json = dir / "r.json";
  const fs::path gpx = dir / "r.gpx";
  const RunResult run = run_gcnav(RunOptions{
      .args = {"--every=0.25", "--csv=" + csv.string(), "--geojson=" + json.string(),
               "--gpx=" + gpx.string(), route.string()}});
  ASSERT_EQ(run.exit_code(), 0) << run.err;
  const auto rows = rows_of(gcnav_test::read_file(csv), ',');
  ASSERT_GE(rows.size(), 2u);
  EXPECT_EQ(rows[0], (std::vector<std::string>{"route", "point", "latitude", "longitude",
                                               "distance_nm", "heading", "steer_deg",
                                               "smg_kn", "elapsed_h", "eta", "name"}));
  // The leg a row departs on: the named joints B and C begin legs 2 and 3.
  std::size_t steered = 0;
  int leg = 1;
  for (std::size_t i = 1; i < rows.size(); ++i) {
    const auto& row = rows[i];
    SCOPED_TRACE(i);
    ASSERT_GE(row.size(), 8u);
    if (row.size() > 10 && row.at(10) == "\"B\"") leg = 2;
    if (row.size() > 10 && row.at(10) == "\"C\"") leg = 3;
    if (leg == 3) {
      EXPECT_EQ(row.at(6), "");
      EXPECT_EQ(row.at(7), "");
      continue;
    }
    ++steered;
    EXPECT_NEAR(std::stod(row.at(6)), leg == 1 ? 85 : 232, 0.5);
    EXPECT_NEAR(std::stod(row.at(7)), leg == 1 ? 11.6 : 4.4, 0.06);
  }
  EXPECT_EQ(leg, 3);
  EXPECT_GE(steered, 8u);
  const RunResult read =
      gcnav_test::run_shell("/usr/bin/python3 '" + (kData / "read_routes.py").string() +
                            "' currents '" + json.string() + "'");
  ASSERT_EQ(read.exit_code(), 0) << read.err;
  std::vector<std::vector<std::string>> points;
  for (const auto& words : rows_of(read.out, ' ')) {
    if (words.at(0) != "feature" && words.at(0) != "part") points.push_back(words);
  }
  ASSERT_EQ(points.size(), rows.size() - 1) << read.out;
  for (std::size_t i = 0; i < points.size(); ++i) {
    const auto& row = rows[i + 1];
    const auto shown = [](const std::string& cell) {
      return cell.empty() ? "None" : cell;
    };
    EXPECT_EQ(points[i], (std::vector<std::string>{row.at(3), row.at(2), shown(row.at(6)),
                                                   shown(row.at(7))}));
  }
  const std::string text = gcnav_test::read_file(gpx);
  std::size_t in_gpx = 0;
  for (std::size_t at = text.find(", steer "); at != std::string::npos;
       at = text.find(", steer ", at + 1)) {
    ++in_gpx;
  }
  EXPECT_EQ(in_gpx, steered) << text;
}

TEST(Current, GeoJsonCarriesEveryPointsCourseToSteer) {
  // Every 0.05 nautical miles: 21,070 points, past the 16,384 GeoJSON holds
  // in memory, the rest waiting in its spill file.
  for (const char* every : {"--every=100", "--every=0.05"}) {
    SCOPED_TRACE(every);
    check_geojson_currents(every);
  }
}

}  // namespace
