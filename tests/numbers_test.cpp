// The numbers gcnav writes, as users meet them: the real binary run by
// /bin/sh with real pipes and redirections, its report and route files read
// back. A direct track longer than half the earth is routed the way it is
// sailed (checked by hand on the equator, where a nautical mile is a minute
// of longitude, and elsewhere against GeographicLib's GeodSolve run as a
// separate process); no line of a report is cut, however long its numbers;
// no value is written as a signed zero; every value is in its field's form
// (fixed notation, never an exponent), or the option that would spoil it is
// refused.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <numbers>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "run_gcnav.h"

namespace {

namespace fs = std::filesystem;
using gcnav_test::read_file;
using gcnav_test::run_gcnav;
using gcnav_test::RunOptions;
using gcnav_test::RunResult;
using gcnav_test::TempDir;

const double kSphereRadius = 1852.0 * 60 * 180 / std::numbers::pi;
constexpr double kMetresPerNauticalMile = 1852;
// The route files' coordinates carry 7 decimals, headings 4.
constexpr double kCoordinateHalfUnit = 0.5e-7;
constexpr double kHeadingHalfUnit = 0.5e-4;
constexpr double kRoundOff = 1e-9;

// `command` run by /bin/sh in `dir`, with $G the gcnav under test.
RunResult run_shell(const TempDir& dir, const std::string& command) {
  return gcnav_test::run_shell(command, {.directory = dir.path().string()});
}

bool have_geodsolve() { return std::system("GeodSolve --version > /dev/null 2>&1") == 0; }

std::vector<std::string> split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::string part;
  std::istringstream in(text);
  while (std::getline(in, part, separator)) parts.push_back(part);
  return parts;
}

// The rows of a CSV route file, without the header and the CR of CR LF.
std::vector<std::vector<std::string>> csv_rows(const std::string& bytes) {
  std::vector<std::vector<std::string>> rows;
  bool header = true;
  for (std::string line : split(bytes, '\n')) {
    EXPECT_TRUE(line.ends_with('\r')) << line;
    if (line.ends_with('\r')) line.pop_back();
    if (header) {
      header = false;
      continue;
    }
    rows.push_back(split(line, ','));
    if (line.ends_with(',')) rows.back().push_back("");
  }
  return rows;
}

double angle_difference(double a, double b) { return std::remainder(a - b, 360.0); }

// GeodSolve's point and azimuth at `miles` from (lat, lon) on `azimuth`, on
// gcnav's sphere or on WGS84.
struct OraclePoint {
  double latitude;
  double longitude;
  double azimuth;
};

OraclePoint geodsolve_direct(bool sphere, double lat, double lon, double azimuth,
                             double miles) {
  std::ostringstream command;
  command.precision(17);
  command << "echo " << lat << " " << lon << " " << azimuth << " "
          << miles * kMetresPerNauticalMile << " | GeodSolve -p 12";
  if (sphere) command << " -e " << kSphereRadius << " 0";
  std::istringstream out(gcnav_test::oracle_output(command.str()));
  OraclePoint point{NAN, NAN, NAN};
  out >> point.latitude >> point.longitude >> point.azimuth;
  return point;
}

// ------------------------------------------------------ the track sailed --

struct DirectRoute {
  const char* what;
  std::string problem;  // the four lines of a direct problem
  std::string options;
  bool sphere;
  double latitude, longitude, heading, miles;  // as sailed forward
  // By hand, where the track runs along the equator: the longitudes of the
  // points after the departure, the arrival's last. Empty: by GeodSolve.
  std::vector<double> longitudes;
  std::vector<double> runs;  // the distance run at each of those points
};

// The departure, the points and the arrival of the CSV follow the track
// sailed, the whole distance, as the report's arrival and time on passage
// do: every point where the heading and the run since the departure put it
// (GeodSolve's direct problem), with GeodSolve's heading there; the GPX
// holds the same points in the same order; the distance run and the time
// to reach each point follow from the run (hours = miles / knots).
TEST(DirectRoutes, FollowTheTrackSailedRoundTheEarth) {
  if (!have_geodsolve()) GTEST_SKIP() << "GeodSolve is not installed";
  const DirectRoute cases[] = {
      // The case: 15,000 nm east along the equator ends at 110 W
      // (15000' = 250 degrees), 62 d 12 h at 10 knots.
      {"past half the earth",
       "0\n0\n90\n15000\n",
       "--every=5000",
       true,
       0,
       0,
       90,
       15000,
       {83.3333333, 166.6666667, -110},
       {5000, 10000, 15000}},
      // Once round: back at the departure, a route of 21,600 nm.
      {"once round",
       "0\n0\n90\n21600\n",
       "--every=5400",
       true,
       0,
       0,
       90,
       21600,
       {90, 180, -90, 0},
       {5400, 10800, 16200, 21600}},
      // Sailed backwards: west, to 110 E, crossing the meridians every 60
      // degrees (180 written as -180, where a westward track meets it).
      {"sailed backwards, by meridians",
       "0\n0\n90\n-15000\n",
       "--meridians=60",
       true,
       0,
       0,
       270,
       15000,
       {-60, -120, -180, 120, 110},
       {3600, 7200, 10800, 14400, 15000}},
      {"off the equator",
       "40\n0\n60\n15000\n",
       "--every=4000",
       true,
       40,
       0,
       60,
       15000,
       {},
       {4000, 8000, 12000, 15000}},
      {"over the pole, twice round",
       "10.30\n-20.15\n5\n45000\n",
       "--every=7000",
       true,
       10.5,
       -20.25,
       5,
       45000,
       {},
       {7000, 14000, 21000, 28000, 35000, 42000, 45000}},
      {"on WGS84, as before",
       "40\n0\n60\n15000\n",
       "--earth=wgs84 --every=4000",
       false,
       40,
       0,
       60,
       15000,
       {},
       {4000, 8000, 12000, 15000}},
  };
  for (const DirectRoute& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const RunResult run =
        run_shell(dir, "printf '" + c.problem + "' | $G " + c.options +
                           " --speed=10 --csv=f.csv --gpx=f.gpx > report.txt");
    ASSERT_EQ(run.exit_code(), 0) << run.err;
    const auto rows = csv_rows(read_file(dir / "f.csv"));
    ASSERT_EQ(rows.size(), c.runs.size() + 1);
    const std::string gpx = read_file(dir / "f.gpx");
    std::size_t gpx_at = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
      const auto& row = rows[i];
      ASSERT_EQ(row.size(), 7u);
      const double run_miles = i == 0 ? 0 : c.runs[i - 1];
      // The run and the time to reach the point, by hand.
      char expected[64];
      std::snprintf(expected, sizeof expected, "%.4f", run_miles);
      EXPECT_EQ(row[4], expected) << "point " << i + 1;
      std::snprintf(expected, sizeof expected, "%.3f", run_miles / 10);
      EXPECT_EQ(row[6], expected) << "point " << i + 1;
      const OraclePoint oracle =
          geodsolve_direct(c.sphere, c.latitude, c.longitude, c.heading, run_miles);
      const double latitude = std::stod(row[2]);
      const double longitude = std::stod(row[3]);
      EXPECT_NEAR(latitude, oracle.latitude, kCoordinateHalfUnit + kRoundOff)
          << "point " << i + 1;
      EXPECT_NEAR(angle_difference(longitude, oracle.longitude), 0,
                  kCoordinateHalfUnit + kRoundOff)
          << "point " << i + 1;
      EXPECT_NEAR(angle_difference(std::stod(row[5]), oracle.azimuth), 0,
                  kHeadingHalfUnit + kRoundOff)
          << "point " << i + 1;
      if (i > 0 && !c.longitudes.empty()) {
        EXPECT_NEAR(latitude, 0, kCoordinateHalfUnit);
        EXPECT_NEAR(angle_difference(longitude, c.longitudes[i - 1]), 0,
                    kCoordinateHalfUnit + kRoundOff);
      }
      // The GPX point: the same coordinates and run, in the same order.
      const std::string rtept =
          "<rtept lat=\"" + row[2] + "\" lon=\"" + row[3] + "\"><name>1-";
      gpx_at = gpx.find(rtept, gpx_at);
      ASSERT_NE(gpx_at, std::string::npos) << rtept;
      std::snprintf(expected, sizeof expected, "<desc>%.4f nm run", run_miles);
      EXPECT_EQ(gpx.find(expected, gpx_at), gpx.find("<desc>", gpx_at));
    }
    // The route's last point is the report's arrival.
    const std::string report = read_file(dir / "report.txt");
    const std::size_t hours = static_cast<std::size_t>(c.miles / 10);
    char passage[64];
    std::snprintf(passage, sizeof passage, "Time on passage %4zu d %2zu h  0 min",
                  hours / 24, hours % 24);
    EXPECT_NE(report.find(passage), std::string::npos) << report;
  }
}

// The chart draws the CSV: its route follows the track sailed too (its file
// is the one checked above); the report's arrival is where the CSV ends.
TEST(DirectRoutes, TheRouteEndsWhereTheReportArrives) {
  TempDir dir;
  const RunResult run = run_shell(
      dir,
      "printf '0\\n0\\n90\\n15000\\n' | $G --speed=10 --depart=2027-01-01T00:00Z "
      "--every=5000 --csv=f.csv --gpx=f.gpx > report.txt");
  ASSERT_EQ(run.exit_code(), 0) << run.err;
  // By hand: 250 degrees east of 0 is 110 W; 15,000 nm at 10 knots is
  // 1,500 h, 62 d 12 h, from 2027-01-01 00:00 to 2027-03-04 12:00 (31 + 28
  // days to 1 March, 3 more, and 12 h); the points at 500 h (2027-01-21
  // 20:00) and 1,000 h (2027-02-11 16:00).
  EXPECT_EQ(read_file(dir / "report.txt"),
            "Departure from:\t   0\xF8 0' 0\" N    0\xF8 0' 0\" E\n"
            "Heading of departure   90\xF8 0' 0\" (E)\n"
            "Arrival at latitude     0\xF8 0' 0\" N\n"
            "Arrival at longitude  110\xF8 0' 0\" W\n"
            "Time on passage   62 d 12 h  0 min at  10.00 knots\n"
            "Departure time   2027-01-01 00:00Z\n"
            "Arrival time     2027-03-04 12:00Z\n");
  EXPECT_EQ(
      read_file(dir / "f.csv"),
      "route,point,latitude,longitude,distance_nm,heading,elapsed_h,eta\r\n"
      "1,1,0.0000000,0.0000000,0.0000,90.0000,0.000,2027-01-01T00:00:00Z\r\n"
      "1,2,0.0000000,83.3333333,5000.0000,90.0000,500.000,2027-01-21T20:00:00Z\r\n"
      "1,3,0.0000000,166.6666667,10000.0000,90.0000,1000.000,2027-02-11T16:00:00Z\r\n"
      "1,4,0.0000000,-110.0000000,15000.0000,90.0000,1500.000,2027-03-04T12:00:00Z"
      "\r\n");
}

// ------------------------------------------------------------ long lines --

struct LongLines {
  const char* what;
  std::vector<std::string> distances;  // of direct legs east along the equator
  std::string options;
};

// Every line ends with its own line end, however long its numbers: the
// voyage's totals of distances of 1e99 or 1e300 nautical miles, the
// nautical miles whole in fixed notation (Python's "%.3f" of the
// same sum of doubles), then kilometres and statute miles.
TEST(ReportLines, AreNeverCut) {
  const LongLines cases[] = {
      {"1e99 on the sphere", {"1e99"}, ""},
      {"1e99 on WGS84", {"1e99"}, "--earth=wgs84"},
      {"1e300, three numbers of 300 digits", {"1e300"}, "--speed=1000000"},
      {"two legs, and the time lines after them", {"1e200", "3e200"}, "--speed=0.005"},
  };
  const std::regex voyage(
      "Voyage of [12] legs? +([0-9]+\\.[0-9]{3}) naut\\. miles, +[0-9]+\\.[0-9]{3} km, "
      "+[0-9]+\\.[0-9]{3} miles");
  const std::regex other(
      "(Departure from:\t|Heading of departure |Arrival at (latitude|longitude) |"
      "Time on passage |Departure time |Arrival time ).*");
  for (const LongLines& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    std::string problems;
    std::string distances;
    for (const std::string& distance : c.distances) {
      problems += "0\\n0\\n90\\n" + distance + "\\n";
      distances += " " + distance;
    }
    const RunResult run = run_shell(
        dir, "printf '" + problems + "' | $G --voyage " + c.options + " > report.txt");
    ASSERT_EQ(run.exit_code(), 0) << run.err;
    const std::string report = read_file(dir / "report.txt");
    ASSERT_TRUE(report.ends_with('\n'));
    const std::string expected = gcnav_test::oracle_output(
        "/usr/bin/python3 -c \"import sys; print('%.3f' % sum(map(float, "
        "sys.argv[1:])))\"" +
        distances);
    int voyage_lines = 0;
    for (const std::string& line : split(report, '\n')) {
      std::smatch match;
      if (std::regex_match(line, match, voyage)) {
        ++voyage_lines;
        EXPECT_EQ(match[1].str() + "\n", expected);
        continue;
      }
      EXPECT_TRUE(std::regex_match(line, other)) << line.substr(0, 300);
    }
    EXPECT_EQ(voyage_lines, 1) << report.substr(0, 3000);
  }
}

// ------------------------------------------------------------ signed zero --

struct ZeroCase {
  const char* what;
  std::string command;
  std::string line;  // a line the report holds
};

// A composite track whose end lies on the limit is 0.000 nautical miles from
// it, never -0.000; no number anywhere, in the report or a route file, is a
// zero with a minus sign.
TEST(SignedZero, IsNeverWritten) {
  const std::string reached_at_departure =
      "Limit reached at    1\xF8 0' 0\" N    0\xF8 0' 0\" E,     0.000 naut. miles from "
      "departure\n";
  const ZeroCase cases[] = {
      {"the departure on the limit", "printf '1\\n0\\n\\n1\\n90\\n\\n' | $G --limit=1",
       reached_at_departure},
      {"the departure on the limit, WGS84",
       "printf '1\\n0\\n\\n1\\n90\\n\\n' | $G --limit=1 --earth=wgs84",
       reached_at_departure},
      {"sailed west", "printf '1\\n90\\n\\n1\\n0\\n\\n' | $G --limit=1",
       "Limit reached at    1\xF8 0' 0\" N   90\xF8 0' 0\" E,     0.000 naut. miles from "
       "departure\n"},
      {"in the south, WGS84, timed",
       "printf '%s\\n' -1 0 '' -1 90 '' | $G --limit=1 --earth=wgs84 "
       "--speed=6 --depart=2027-01-01T00:00Z",
       "Limit reached at    1\xF8 0' 0\" S    0\xF8 0' 0\" E,     0.000 naut. miles from "
       "departure\n"},
  };
  const std::regex signed_zero("-0+(\\.0*)?([^0-9.]|$)");
  for (const ZeroCase& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const RunResult run = run_shell(
        dir,
        c.command + " --every=1000 --csv=f.csv --gpx=f.gpx --geojson=f.json > r.txt");
    ASSERT_EQ(run.exit_code(), 0) << run.err;
    const std::string report = read_file(dir / "r.txt");
    EXPECT_NE(report.find(c.line), std::string::npos) << report;
    for (const char* file : {"r.txt", "f.csv", "f.gpx", "f.json"}) {
      const std::string bytes = read_file(dir / file);
      std::smatch match;
      EXPECT_FALSE(std::regex_search(bytes, match, signed_zero))
          << file << ": " << match.str() << "\n"
          << bytes;
    }
  }
}

// -------------------------------------------------------- fields' forms --

// A direct distance of 1e99 nautical miles on WGS84 (every 1e98): the route
// files write every distance run and every time in fixed notation with
// their decimals, as the README and the manual give them (4 for distances,
// 3 for hours), and the last distance as Python's "%.4f" of the double.
TEST(RouteFields, KeepTheirFormForAnyDistance) {
  TempDir dir;
  const RunResult run = run_shell(
      dir,
      "printf '0\\n0\\n90\\n1e99\\n' | $G --earth=wgs84 --every=1e98 --speed=1000000 "
      "--csv=f.csv --gpx=f.gpx --geojson=f.json > r.txt");
  ASSERT_EQ(run.exit_code(), 0) << run.err;
  const std::string last =
      gcnav_test::oracle_output("/usr/bin/python3 -c \"print('%.4f' % 1e99)\"");
  const auto rows = csv_rows(read_file(dir / "f.csv"));
  ASSERT_EQ(rows.size(), 11u);
  const std::regex miles("[0-9]+\\.[0-9]{4}");
  const std::regex hours("[0-9]+\\.[0-9]{3}");
  for (const auto& row : rows) {
    ASSERT_EQ(row.size(), 7u);
    EXPECT_TRUE(std::regex_match(row[4], miles)) << row[4];
    EXPECT_TRUE(std::regex_match(row[6], hours)) << row[6];
  }
  EXPECT_EQ(rows.back()[4] + "\n", last);
  const std::string gpx = read_file(dir / "f.gpx");
  const std::string json = read_file(dir / "f.json");
  const std::regex exponent("[0-9.][eE][-+]?[0-9]");
  for (const std::string* bytes : {&gpx, &json}) {
    EXPECT_FALSE(std::regex_search(*bytes, exponent)) << *bytes;
  }
  const std::regex desc("<desc>([0-9]+\\.[0-9]{4}) nm run, heading ");
  EXPECT_EQ(std::distance(std::sregex_iterator(gpx.begin(), gpx.end(), desc),
                          std::sregex_iterator()),
            11);
  EXPECT_NE(gpx.find("<desc>" + last.substr(0, last.size() - 1) + " nm run"),
            std::string::npos);
  // The speed as given, in fixed notation; the whole length and duration.
  EXPECT_NE(json.find("\"speed_kn\":1000000,"), std::string::npos) << json;
  EXPECT_NE(json.find("\"distance_nm\":" + last.substr(0, last.size() - 1) + ","),
            std::string::npos);
  EXPECT_TRUE(std::regex_search(json, std::regex("\"duration_h\":[0-9]+\\.[0-9]{3}\\}")))
      << json;
}

// A voyage is never longer than its totals can be written in: the leg that
// would take it beyond 1e307 nautical miles (where kilometres and statute
// miles still fit a double) is an error and left out, so no total, route run
// or time is ever infinite; a single direct problem of the largest double
// keeps its whole length in the route file.
TEST(RouteFields, NoRunBeyondWhatCanBeWritten) {
  TempDir dir;
  const RunResult voyage =
      run_shell(dir,
                "printf '0\\n0\\n90\\n6e306\\n0\\n0\\n90\\n6e306\\n' | $G --voyage "
                "--every=1e306 --csv=f.csv > r.txt");
  EXPECT_EQ(voyage.exit_code(), 1);
  EXPECT_NE(voyage.err.find("gcnav: standard input:5: error: leg 2 would make the voyage "
                            "longer than 1e307 naut. miles, more than its totals can be "
                            "written in\n"),
            std::string::npos)
      << voyage.err;
  const std::string report = read_file(dir / "r.txt");
  EXPECT_NE(report.find("Voyage of 1 leg "), std::string::npos) << report.substr(0, 2000);
  EXPECT_EQ(report.find("inf"), std::string::npos);
  EXPECT_FALSE(fs::exists(dir / "f.csv"));

  const RunResult run =
      run_shell(dir,
                "printf '0\\n0\\n90\\n1.7976931348623157e308\\n' | $G --every=1e308 "
                "--csv=g.csv > r.txt");
  ASSERT_EQ(run.exit_code(), 0) << run.err;
  const auto largest = csv_rows(read_file(dir / "g.csv"));
  ASSERT_FALSE(largest.empty());
  EXPECT_EQ(
      largest.back()[4] + "\n",
      gcnav_test::oracle_output(
          "/usr/bin/python3 -c \"import sys; print('%.4f' % sys.float_info.max)\""));
}

struct OptionCase {
  std::vector<std::string> args;
  int status;
  std::string expected;  // the message, or a line of the report
};

// A speed the report would write as 0.00 knots, and a departure whose
// minute rounds past the calendar's last (9999-12-31 23:59 UTC), are
// refused, naming the value; the edges beside them are taken and written
// as they are (Python's datetime: 23:59:29 rounds to 23:59).
TEST(PassageOptions, ARefusedValueIsNamedAndTheEdgesAreWritten) {
  const std::string speed =
      "gcnav: --speed takes the speed in knots, a number from 0.005 (written 0.01) up to "
      "1000000, not ";
  const std::string late =
      "' rounds to the minute after 9999-12-31 23:59Z, the last "
      "the calendar writes; see 'gcnav --help'\n";
  const OptionCase cases[] = {
      {{"--speed=1e-300"}, 2, speed + "'1e-300'; see 'gcnav --help'\n"},
      {{"--speed=0.004999999"}, 2, speed + "'0.004999999'; see 'gcnav --help'\n"},
      {{"--speed=0.005"}, 0, "Time on passage 8333 d  8 h  0 min at   0.01 knots\n"},
      {{"--speed=1", "--depart=9999-12-31T23:59:30Z"},
       2,
       "gcnav: --depart: '9999-12-31T23:59:30Z" + late},
      {{"--speed=1", "--depart=9999-12-31T21:59:59-02:00"},
       2,
       "gcnav: --depart: '9999-12-31T21:59:59-02:00" + late},
      {{"--speed=1", "--depart=9999-12-31T23:59:29Z"},
       0,
       "Departure time   9999-12-31 23:59Z\n"},
  };
  // Python's datetime rounds each to the minute, halves up (adding 30 s and
  // dropping the seconds): the first stays in the calendar, the second
  // leaves it.
  for (const auto& [second, rounded] :
       {std::pair{"29", "9999-12-31 23:59\n"}, std::pair{"30", "OverflowError\n"}}) {
    const std::string minute = gcnav_test::oracle_output(
        std::string("/usr/bin/python3 -c \"import datetime as d\ntry: "
                    "print((d.datetime(9999,12,31,23,59,") +
        second +
        ")+d.timedelta(seconds=30)).strftime('%Y-%m-%d %H:%M'))\nexcept OverflowError: "
        "print('OverflowError')\"");
    EXPECT_EQ(minute, rounded) << second;
  }
  for (const OptionCase& c : cases) {
    SCOPED_TRACE(c.args.back());
    TempDir dir;
    std::string command = "printf '0\\n0\\n90\\n1000\\n' | $G";
    for (const std::string& arg : c.args) command += " " + arg;
    const RunResult run = run_shell(dir, command + " > r.txt");
    EXPECT_EQ(run.exit_code(), c.status) << run.err;
    const std::string report = read_file(dir / "r.txt");
    if (c.status == 2) {
      EXPECT_EQ(run.err, c.expected);
      EXPECT_EQ(report, "");
    } else {
      EXPECT_EQ(run.err, "");
      EXPECT_NE(report.find(c.expected), std::string::npos) << report;
    }
  }
}

}  // namespace
