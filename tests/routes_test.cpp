// Route files (--gpx, --geojson, --csv) as users make them: the real binary,
// files, pipes and devices. Every file is read back by an independent
// reader (xmllint against the published GPX 1.1 schema, gpsbabel, Python's
// json and csv modules, by way of tests/data/read_routes.py); every point is
// compared with the report's own table line and with GeographicLib's
// GeodSolve, run as a separate process on a sphere whose nautical mile is a
// minute of arc (radius 1852 x 60 x 180 / pi m).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <numbers>
#include <regex>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "report_parse.h"
#include "run_gcnav.h"

namespace {

namespace fs = std::filesystem;
using gcnav_test::read_file;
using gcnav_test::run_gcnav;
using gcnav_test::RunOptions;
using gcnav_test::RunResult;
using gcnav_test::TempDir;
using gcnav_test::write_file;

const fs::path kData = fs::path(GCNAV_SOURCE_DIR) / "tests" / "data";
const double kSphereRadius = 1852.0 * 60 * 180 / std::numbers::pi;
constexpr double kMetresPerNauticalMile = 1852;

// The files' own precision: coordinates in 1e-7 degree, headings and
// distances in 1e-4; the report's table: whole seconds.
constexpr double kCoordinateHalfUnit = 0.5e-7;
constexpr double kMeasureHalfUnit = 0.5e-4;
constexpr double kHalfSecond = 0.5 / 3600;
constexpr double kRoundOff = 1e-12;

// A command line, an oracle's among them, run by /bin/sh; what it says on
// standard error is shown with the test's output, as a shell would show it.
RunResult run_command(const std::string& command) {
  const RunResult run =
      gcnav_test::run_shell(command, {.stall_ms = gcnav_test::kOracleTimeoutMs});
  if (!run.err.empty()) std::fprintf(stderr, "%s: %s", command.c_str(), run.err.c_str());
  return run;
}

std::vector<std::vector<std::string>> words_by_line(const std::string& text) {
  std::vector<std::vector<std::string>> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::vector<std::string> row;
    for (std::string word; words >> word;) row.push_back(word);
    lines.push_back(row);
  }
  return lines;
}

RunResult read_routes(const std::string& format, const fs::path& file) {
  return run_command("python3 '" + (kData / "read_routes.py").string() + "' " + format +
                     " '" + file.string() + "'");
}

// The difference of two angles in degrees, reduced into [-180, 180].
double angle_difference(double a, double b) { return std::remainder(a - b, 360.0); }

// ---------------------------------------------------------------- report --

// A point as a table line of the report shows it: whole seconds.
struct TableLine {
  double latitude;
  double longitude;
  double heading;
  std::string heading_text;  // 286°37'22" (WbN), UTF-8, no padding
};

// A heading field as the route files write it: UTF-8 degree sign, minutes
// and seconds in two digits, no padding.
std::string heading_text(const gcnav_test::Heading& h) {
  char text[64];
  std::snprintf(text, sizeof text, "%ld\xC2\xB0%02ld'%02ld\" (%s)", h.degrees, h.minutes,
                h.whole_seconds, h.name.c_str());
  return text;
}

// The report's waypoint table; any line of it that does not parse fails.
std::vector<TableLine> table_lines(const std::string& report) {
  constexpr double kSecondsPerDegree = 3600;
  std::vector<TableLine> lines;
  for (const std::string_view line : gcnav_test::lines_of(report)) {
    if (!gcnav_test::is_waypoint_line(line)) continue;
    const gcnav_test::Waypoint w = gcnav_test::waypoint_of(line);
    if (!w.ok) {
      ADD_FAILURE() << "waypoint line does not parse: " << line;
      continue;
    }
    lines.push_back({w.latitude / kSecondsPerDegree, w.longitude / kSecondsPerDegree,
                     w.heading.seconds / kSecondsPerDegree, heading_text(w.heading)});
  }
  return lines;
}

// ----------------------------------------------------------------- files --

struct CsvPoint {
  int route;
  int point;
  double latitude;
  double longitude;
  double miles;
  double heading;
};

std::vector<CsvPoint> csv_points(const fs::path& file) {
  const RunResult read = read_routes("csv", file);
  EXPECT_EQ(read.exit_code(), 0) << "the CSV did not read back";
  std::vector<CsvPoint> points;
  const auto rows = words_by_line(read.out);
  EXPECT_FALSE(rows.empty());
  if (rows.empty()) return points;
  EXPECT_EQ(rows[0], (std::vector<std::string>{"route", "point", "latitude", "longitude",
                                               "distance_nm", "heading"}));
  for (std::size_t i = 1; i < rows.size(); ++i) {
    const auto& r = rows[i];
    if (r.size() != 6) {
      ADD_FAILURE() << "row " << i << " has " << r.size() << " fields";
      continue;
    }
    points.push_back({std::stoi(r[0]), std::stoi(r[1]), std::stod(r[2]), std::stod(r[3]),
                      std::stod(r[4]), std::stod(r[5])});
  }
  return points;
}

std::vector<std::vector<CsvPoint>> by_route(const std::vector<CsvPoint>& points) {
  std::vector<std::vector<CsvPoint>> routes;
  for (const CsvPoint& p : points) {
    if (routes.size() < static_cast<std::size_t>(p.route)) routes.resize(p.route);
    routes[p.route - 1].push_back(p);
  }
  return routes;
}

struct Feature {
  std::string type;
  double miles;
  double departure_heading;
  double arrival_heading;
  std::vector<std::vector<std::pair<double, double>>> parts;  // (lon, lat)
};

std::vector<Feature> geojson_features(const fs::path& file) {
  const RunResult read = read_routes("geojson", file);
  EXPECT_EQ(read.exit_code(), 0) << "the GeoJSON did not parse";
  std::vector<Feature> features;
  for (const auto& words : words_by_line(read.out)) {
    if (words.empty()) continue;
    if (words[0] == "feature") {
      features.push_back(
          {words[1], std::stod(words[2]), std::stod(words[3]), std::stod(words[4]), {}});
    } else if (words[0] == "part") {
      features.back().parts.emplace_back();
    } else {
      features.back().parts.back().emplace_back(std::stod(words[0]), std::stod(words[1]));
    }
  }
  return features;
}

bool validates(const fs::path& gpx) {
  const RunResult check =
      run_command("xmllint --noout --schema '" + (kData / "gpx-1.1.xsd").string() +
                  "' '" + gpx.string() + "' 2>&1");
  EXPECT_EQ(check.exit_code(), 0) << check.out;
  return check.exit_code() == 0;
}

// --------------------------------------------------------------- oracle --

// GeodSolve on the sphere: the inverse problem, then points along the line
// at the given distances (nautical miles).
struct OraclePoint {
  double latitude;
  double longitude;
  double azimuth;
};

std::string geodsolve() {
  std::ostringstream radius;
  radius.precision(17);
  radius << kSphereRadius;
  return "GeodSolve -e " + radius.str() + " 0 -p 12";
}

std::vector<OraclePoint> oracle_line(double lat1, double lon1, double azimuth,
                                     const std::vector<double>& miles,
                                     const fs::path& scratch) {
  std::ostringstream input;
  input.precision(17);
  for (double m : miles) input << m * kMetresPerNauticalMile << "\n";
  write_file(scratch, input.str());
  std::ostringstream command;
  command.precision(17);
  command << geodsolve() << " -L " << lat1 << " " << lon1 << " " << azimuth << " < '"
          << scratch.string() << "'";
  std::vector<OraclePoint> points;
  for (const auto& w : words_by_line(run_command(command.str()).out)) {
    if (w.size() >= 3)
      points.push_back({std::stod(w[0]), std::stod(w[1]), std::stod(w[2])});
  }
  return points;
}

// azi1 azi2 s12 (metres) between two points.
std::vector<double> oracle_inverse(double lat1, double lon1, double lat2, double lon2) {
  std::ostringstream command;
  command.precision(17);
  command << "echo " << lat1 << " " << lon1 << " " << lat2 << " " << lon2 << " | "
          << geodsolve() << " -i";
  std::vector<double> values;
  for (const auto& w : words_by_line(run_command(command.str()).out)) {
    for (const auto& v : w) values.push_back(std::stod(v));
  }
  return values;
}

// ---------------------------------------------------------------- voyages --

// Problems in the dotted notation, an empty spare line after each inverse
// problem.
std::string inverse(const std::string& lat1, const std::string& lon1,
                    const std::string& lat2, const std::string& lon2) {
  return lat1 + "\n" + lon1 + "\n\n" + lat2 + "\n" + lon2 + "\n\n";
}
std::string direct(const std::string& lat, const std::string& lon,
                   const std::string& heading, const std::string& miles) {
  return lat + "\n" + lon + "\n" + heading + "\n" + miles + "\n";
}

struct Voyage {
  const char* what;
  std::string problem;
  double lat1, lon1;  // departure, degrees
  double lat2, lon2;  // arrival (inverse problems)
  bool is_direct;
  double azimuth, miles;         // direct problems, as sailed
  double allowance;              // metres the sphere's solver may be off (see below)
  double heading_allowance = 0;  // degrees, likewise
};

// The arc run to point i of a route of `miles`: every 10 nm, or every fifth
// of a track shorter than that.
double run_to(std::size_t i, double miles) {
  return miles >= 10 ? 10.0 * static_cast<double>(i) : miles * static_cast<double>(i) / 5;
}

// Plymouth to New York, across the 180th meridian north of the equator,
// over the North Pole, a direct problem on the Pacific, a direct problem
// sailed backwards (-100 nm on 45 is 100 nm on 225), coincident points.
//
// The allowance: the triangle solver takes the angle at the pole from the
// half-angle formula, which keeps only half the digits when that angle is
// near 0 (a track along a meridian): there the points are off by a few
// centimetres (in longitude only; the table's whole seconds are 30 m), and
// the headings next to the pole by a few 1e-5 degree.
//
// Coincident points off the equator come out a tiny arc apart (the law of
// cosines near cos c = 1: 0.0001 nm here), whose table (and route) has the
// points at its fifths, within 0.2 m of the place.
const std::vector<Voyage>& voyages() {
  static const std::vector<Voyage> all = {
      {"Plymouth to New York", inverse("50.22", "-4.08", "40.42", "-74.01"),
       50 + 22 / 60.0, -(4 + 8 / 60.0), 40 + 42 / 60.0, -(74 + 1 / 60.0), false, 0, 0,
       0.01},
      {"across the 180th meridian", inverse("40", "170", "30", "-170"), 40, 170, 30, -170,
       false, 0, 0, 0.01},
      {"over the North Pole", inverse("80", "10", "80", "-170"), 80, 10, 80, -170, false,
       0, 0, 0.2, 1e-4},
      {"a direct problem", direct("49.17", "-123.07", "250", "300"), 49 + 17 / 60.0,
       -(123 + 7 / 60.0), 0, 0, true, 250, 300, 0.01},
      {"a direct problem sailed backwards", direct("10", "20", "45", "-100"), 10, 20, 0,
       0, true, 225, 100, 0.01},
      {"coincident points", inverse("10", "20", "10", "20"), 10, 20, 10, 20, false, 0, 0,
       0.2},
  };
  return all;
}

std::string voyages_input() {
  std::string input;
  for (const Voyage& v : voyages()) input += v.problem;
  return input;
}

// Distance between two points on the sphere, metres (haversine).
double metres_between(double lat1, double lon1, double lat2, double lon2) {
  const double k = std::numbers::pi / 180;
  const double a = std::pow(std::sin((lat2 - lat1) * k / 2), 2) +
                   std::cos(lat1 * k) * std::cos(lat2 * k) *
                       std::pow(std::sin((lon2 - lon1) * k / 2), 2);
  return 2 * kSphereRadius * std::asin(std::min(1.0, std::sqrt(a)));
}

class RouteFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    write_file(dir / "voyages.txt", voyages_input());
    result = run_gcnav(RunOptions{
        {"--gpx=" + (dir / "v.gpx").string(), "--geojson=" + (dir / "v.json").string(),
         "--csv=" + (dir / "v.csv").string(), (dir / "voyages.txt").string()}});
    plain = run_gcnav(RunOptions{{(dir / "voyages.txt").string()}});
  }
  TempDir dir;
  RunResult result;
  RunResult plain;
};

TEST_F(RouteFiles, RunEndsWellAndTheReportIsUnchanged) {
  EXPECT_EQ(result.exit_code(), 0) << result.err;
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.out, plain.out);
  EXPECT_EQ(plain.exit_code(), 0);
  for (const auto& entry : fs::directory_iterator(dir.path())) {
    EXPECT_EQ(entry.path().filename().string().find(".gcnav"), std::string::npos)
        << "temporary file left: " << entry.path();
  }
}

TEST_F(RouteFiles, GpxValidatesAndReadsBackThroughGpsbabel) {
  ASSERT_TRUE(validates(dir / "v.gpx"));
  const RunResult read = read_routes("gpx", dir / "v.gpx");
  ASSERT_EQ(read.exit_code(), 0);
  const auto csv = csv_points(dir / "v.csv");
  std::size_t next = 0;
  int routes = 0;
  for (const auto& w : words_by_line(read.out)) {
    if (w.at(0) == "route") {
      ++routes;
      continue;
    }
    ASSERT_LT(next, csv.size());
    const CsvPoint& p = csv[next++];
    EXPECT_NEAR(std::stod(w.at(0)), p.latitude, kRoundOff);
    EXPECT_NEAR(std::stod(w.at(1)), p.longitude, kRoundOff);
    // Named by route and point, so that no two points of the file share a
    // name.
    char name[32];
    std::snprintf(name, sizeof name, "%d-%03d", p.route, p.point);
    EXPECT_EQ(w.at(2), name);
    EXPECT_LE(w.at(2).size(), 10u);
  }
  EXPECT_EQ(next, csv.size());
  EXPECT_EQ(routes, static_cast<int>(voyages().size()));
}

// Garmin's GDB files the points of all routes by name: a name used twice
// (every route once began at WP001) made gpsbabel's reading of it fail with
// "Route point mismatch". Every point of every route comes back.
TEST_F(RouteFiles, GpxSurvivesARoundTripThroughGarminGdb) {
  const RunResult direct = read_routes("gpx", dir / "v.gpx");
  const RunResult garmin = read_routes("gdb", dir / "v.gpx");
  ASSERT_EQ(direct.exit_code(), 0);
  ASSERT_EQ(garmin.exit_code(), 0);
  const auto expected = words_by_line(direct.out);
  const auto got = words_by_line(garmin.out);
  EXPECT_EQ(expected.size(), csv_points(dir / "v.csv").size() + voyages().size());
  ASSERT_EQ(got.size(), expected.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    ASSERT_EQ(got[i].size(), expected[i].size()) << "line " << i + 1;
    if (expected[i].at(0) == "route") continue;  // GDB keeps route names its own way
    EXPECT_NEAR(std::stod(got[i][0]), std::stod(expected[i][0]), 1e-7)
        << "line " << i + 1;
    EXPECT_NEAR(std::stod(got[i][1]), std::stod(expected[i][1]), 1e-7)
        << "line " << i + 1;
    EXPECT_EQ(got[i][2], expected[i][2]);
  }
}

TEST_F(RouteFiles, GpxNamesTheEndsAndDescribesEachPointAsTheTableDoes) {
  const std::string gpx = read_file(dir / "v.gpx");
  EXPECT_NE(gpx.find("<name>50\xC2\xB0"
                     "22'00\" N 4\xC2\xB0"
                     "08'00\" W to 40\xC2\xB0"
                     "42'00\" N 74\xC2\xB0"
                     "01'00\" W</name>"),
            std::string::npos);
  // The headings of the table lines, in order, are those of the points
  // between the ends of the inverse routes.
  static const std::regex desc("<desc>([0-9.]+) nm run, heading ([^<]+)</desc>");
  std::vector<std::string> headings;
  for (std::sregex_iterator it(gpx.begin(), gpx.end(), desc), end; it != end; ++it) {
    headings.push_back((*it)[2]);
  }
  const auto csv = csv_points(dir / "v.csv");
  ASSERT_EQ(headings.size(), csv.size());
  const auto table = table_lines(result.out);
  std::size_t line = 0;
  const auto routes = by_route(csv);
  std::size_t index = 0;
  for (std::size_t r = 0; r < routes.size(); ++r) {
    for (std::size_t i = 0; i < routes[r].size(); ++i, ++index) {
      const bool end = i == 0 || i + 1 == routes[r].size();
      if (end || voyages()[r].is_direct) continue;
      ASSERT_LT(line, table.size());
      EXPECT_EQ(headings[index], table[line++].heading_text);
    }
  }
  EXPECT_EQ(line, table.size());
  // Departure and arrival headings as the report prints them.
  EXPECT_EQ(headings[0],
            "286\xC2\xB0"
            "48'56\" (WbN)");
  EXPECT_NE(result.out.find("Heading of departure  286\xF8"
                            "48'56\" (WbN)"),
            std::string::npos);
}

TEST_F(RouteFiles, EveryPointAgreesWithItsTableLine) {
  const auto routes = by_route(csv_points(dir / "v.csv"));
  ASSERT_EQ(routes.size(), voyages().size());
  const auto table = table_lines(result.out);
  std::size_t line = 0;
  for (std::size_t r = 0; r < routes.size(); ++r) {
    SCOPED_TRACE(voyages()[r].what);
    const auto& route = routes[r];
    for (std::size_t i = 0; i < route.size(); ++i) {
      EXPECT_EQ(route[i].point, static_cast<int>(i + 1));
      EXPECT_GE(route[i].latitude, -90);
      EXPECT_LE(route[i].latitude, 90);
      EXPECT_GE(route[i].longitude, -180);
      EXPECT_LT(route[i].longitude, 180);
      EXPECT_GE(route[i].heading, 0);
      EXPECT_LT(route[i].heading, 360);
      if (i == 0 || i + 1 == route.size() || voyages()[r].is_direct) continue;
      ASSERT_LT(line, table.size());
      const TableLine& t = table[line++];
      const double tolerance = kHalfSecond + kCoordinateHalfUnit + kRoundOff;
      EXPECT_NEAR(route[i].latitude, t.latitude, tolerance) << "point " << i + 1;
      EXPECT_NEAR(angle_difference(route[i].longitude, t.longitude), 0, tolerance);
      EXPECT_NEAR(angle_difference(route[i].heading, t.heading), 0,
                  kHalfSecond + kMeasureHalfUnit + kRoundOff);
      const double miles = route.back().miles;
      EXPECT_NEAR(route[i].miles, run_to(i, miles),
                  miles >= 10 ? kMeasureHalfUnit : 2 * kMeasureHalfUnit);
    }
  }
  EXPECT_EQ(line, table.size());
}

TEST_F(RouteFiles, EveryPointAgreesWithGeodSolve) {
  const auto routes = by_route(csv_points(dir / "v.csv"));
  ASSERT_EQ(routes.size(), voyages().size());
  for (std::size_t r = 0; r < routes.size(); ++r) {
    const Voyage& v = voyages()[r];
    SCOPED_TRACE(v.what);
    const auto& route = routes[r];
    double azimuth = v.azimuth;
    double miles = v.miles;
    double arrival_azimuth = 0;
    if (!v.is_direct) {
      const auto solved = oracle_inverse(v.lat1, v.lon1, v.lat2, v.lon2);
      ASSERT_EQ(solved.size(), 3u);
      azimuth = solved[0];
      arrival_azimuth = solved[1];
      miles = solved[2] / kMetresPerNauticalMile;
    }
    // The points at every 10 nm, and the arrival.
    std::vector<double> runs;
    for (std::size_t i = 0; i + 1 < route.size(); ++i) runs.push_back(run_to(i, miles));
    runs.push_back(miles);
    const auto oracle = oracle_line(v.lat1, v.lon1, azimuth, runs, dir / "runs.txt");
    ASSERT_EQ(oracle.size(), route.size());
    // The files' precision as a distance: half a unit of 1e-7 degree in
    // latitude and in longitude, plus what the solver may be off.
    const double precision =
        kCoordinateHalfUnit * std::numbers::pi / 180 * kSphereRadius * std::sqrt(2.0) +
        v.allowance;
    for (std::size_t i = 0; i < route.size(); ++i) {
      EXPECT_LE(metres_between(route[i].latitude, route[i].longitude, oracle[i].latitude,
                               oracle[i].longitude),
                precision)
          << "point " << i + 1 << ": " << route[i].latitude << " " << route[i].longitude
          << " against " << oracle[i].latitude << " " << oracle[i].longitude;
      EXPECT_NEAR(route[i].miles, runs[i],
                  kMeasureHalfUnit + 1e-9 + v.allowance / kMetresPerNauticalMile);
      const bool at_a_pole = std::fabs(oracle[i].latitude) > 90 - 1e-9;
      if (miles > 1e-6 && !at_a_pole) {
        EXPECT_NEAR(angle_difference(route[i].heading, oracle[i].azimuth), 0,
                    kMeasureHalfUnit + 1e-6 + v.heading_allowance)
            << "point " << i + 1;
      }
    }
    if (!v.is_direct && miles > 1e-6) {
      EXPECT_NEAR(angle_difference(route.back().heading, arrival_azimuth), 0,
                  kMeasureHalfUnit + 1e-6);
    }
  }
}

TEST_F(RouteFiles, GeoJsonMatchesTheCsvAndIsCutAtThe180thMeridian) {
  const auto features = geojson_features(dir / "v.json");
  const auto routes = by_route(csv_points(dir / "v.csv"));
  ASSERT_EQ(features.size(), routes.size());
  for (std::size_t r = 0; r < routes.size(); ++r) {
    SCOPED_TRACE(voyages()[r].what);
    const Feature& f = features[r];
    const auto& route = routes[r];
    EXPECT_NEAR(f.miles, route.back().miles, kRoundOff);
    EXPECT_NEAR(f.departure_heading, route.front().heading, kRoundOff);
    EXPECT_NEAR(f.arrival_heading, route.back().heading, kRoundOff);
    // The positions are the CSV's, with the cut points between parts.
    std::vector<std::pair<double, double>> positions;
    for (std::size_t p = 0; p < f.parts.size(); ++p) {
      const auto& part = f.parts[p];
      ASSERT_GE(part.size(), 2u);
      const std::size_t first = p == 0 ? 0 : 1;
      const std::size_t last = p + 1 == f.parts.size() ? part.size() : part.size() - 1;
      for (std::size_t i = first; i < last; ++i) positions.push_back(part[i]);
      if (p + 1 < f.parts.size()) {
        const auto& next = f.parts[p + 1];
        EXPECT_EQ(std::fabs(part.back().first), 180);
        EXPECT_EQ(next.front().first, -part.back().first);
        EXPECT_EQ(next.front().second, part.back().second);
        // The cut lies between the points on either side.
        const double a = part[part.size() - 2].second, b = next[1].second;
        EXPECT_GE(part.back().second, std::min(a, b) - kRoundOff);
        EXPECT_LE(part.back().second, std::max(a, b) + kRoundOff);
      }
    }
    ASSERT_EQ(positions.size(), route.size());
    for (std::size_t i = 0; i < route.size(); ++i) {
      EXPECT_EQ(positions[i].first, route[i].longitude);
      EXPECT_EQ(positions[i].second, route[i].latitude);
    }
    const bool crosses = std::string(voyages()[r].what) == "across the 180th meridian";
    EXPECT_EQ(f.type, crosses ? "MultiLineString" : "LineString");
    EXPECT_EQ(f.parts.size(), crosses ? 2u : 1u);
  }
}

TEST_F(RouteFiles, EdgeRoutes) {
  const auto routes = by_route(csv_points(dir / "v.csv"));
  ASSERT_EQ(routes.size(), 6u);
  // Over the pole: 600 nm up to it, 600 nm down the far meridian.
  const auto& pole = routes[2];
  ASSERT_EQ(pole.size(), 121u);  // 0, 10, ... 1190 nm and the arrival
  EXPECT_EQ(pole[60].latitude, 90);
  EXPECT_EQ(pole.back().longitude, -170);
  // The direct problem: 300 nm is 30 steps, the last of which is the
  // arrival as reported.
  EXPECT_EQ(routes[3].size(), 31u);
  EXPECT_NEAR(routes[3].front().heading, 250, kRoundOff);
  // Sailed backwards: the heading as sailed, 225.
  EXPECT_NEAR(routes[4].front().heading, 225, kRoundOff);
  EXPECT_NEAR(routes[4].back().miles, 100, kRoundOff);
  // Coincident points: all at the same place, no way run to speak of.
  for (const CsvPoint& p : routes[5]) {
    EXPECT_NEAR(p.latitude, 10, 2e-6);
    EXPECT_NEAR(p.longitude, 20, 2e-6);
    EXPECT_LE(p.miles, 2e-4);
  }
}

// On the ellipsoid the oracle is GeodSolve on WGS84, and the solver is
// GeographicLib itself: no allowance beyond the files' precision.
TEST(RouteFilesOnTheEllipsoid, EveryPointAgreesWithGeodSolve) {
  TempDir dir;
  // Sailed past half the circumference, a direct route goes on round the
  // earth on its heading; the geodesic back to the arrival is the other way.
  // Regression: the route once followed that shorter geodesic, westward.
  static const Voyage kPastHalfway = {"a direct problem past half the circumference",
                                      direct("0.30", "0", "90", "15000"),
                                      0.5,
                                      0,
                                      0,
                                      0,
                                      true,
                                      90,
                                      15000,
                                      0.01};
  const Voyage* chosen[] = {&voyages()[0], &voyages()[1], &voyages()[3], &kPastHalfway};
  std::string input;
  for (const Voyage* v : chosen) input += v->problem;
  write_file(dir / "in.txt", input);
  const RunResult run = run_gcnav(RunOptions{
      {"--earth=wgs84", "--csv=" + (dir / "e.csv").string(), (dir / "in.txt").string()}});
  ASSERT_EQ(run.exit_code(), 0) << run.err;
  const auto routes = by_route(csv_points(dir / "e.csv"));
  ASSERT_EQ(routes.size(), std::size(chosen));
  for (std::size_t r = 0; r < routes.size(); ++r) {
    const Voyage& v = *chosen[r];
    SCOPED_TRACE(v.what);
    std::ostringstream command;
    command.precision(17);
    double azimuth = v.azimuth;
    double miles = v.miles;
    if (!v.is_direct) {
      command << "echo " << v.lat1 << " " << v.lon1 << " " << v.lat2 << " " << v.lon2
              << " | GeodSolve -p 12 -i";
      const auto solved = words_by_line(run_command(command.str()).out);
      ASSERT_EQ(solved.at(0).size(), 3u);
      azimuth = std::stod(solved[0][0]);
      miles = std::stod(solved[0][2]) / kMetresPerNauticalMile;
    }
    std::ostringstream runs;
    runs.precision(17);
    const auto& route = routes[r];
    for (std::size_t i = 0; i + 1 < route.size(); ++i) {
      runs << run_to(i, miles) * kMetresPerNauticalMile << "\n";
    }
    runs << miles * kMetresPerNauticalMile << "\n";
    write_file(dir / "runs.txt", runs.str());
    std::ostringstream line;
    line.precision(17);
    line << "GeodSolve -p 12 -L " << v.lat1 << " " << v.lon1 << " " << azimuth << " < '"
         << (dir / "runs.txt").string() << "'";
    const auto oracle = words_by_line(run_command(line.str()).out);
    ASSERT_EQ(oracle.size(), route.size());
    for (std::size_t i = 0; i < route.size(); ++i) {
      EXPECT_NEAR(route[i].latitude, std::stod(oracle[i][0]), kCoordinateHalfUnit + 1e-9)
          << "point " << i + 1;
      EXPECT_NEAR(angle_difference(route[i].longitude, std::stod(oracle[i][1])), 0,
                  kCoordinateHalfUnit + 1e-9)
          << "point " << i + 1;
      EXPECT_NEAR(angle_difference(route[i].heading, std::stod(oracle[i][2])), 0,
                  kMeasureHalfUnit + 1e-9)
          << "point " << i + 1;
    }
  }
}

// ------------------------------------------------------------- whole runs --

TEST(RouteFileRuns, ALongRouteBeyondWhatGeoJsonHoldsInMemory) {
  TempDir dir;
  write_file(dir / "long.txt", inverse("0", "0", "0", "100"));
  const RunResult run =
      run_gcnav(RunOptions{{"--every=0.2", "--geojson=" + (dir / "l.json").string(),
                            "--csv=" + (dir / "l.csv").string(),
                            (dir / "long.txt").string(), (dir / "long.out").string()}});
  ASSERT_EQ(run.exit_code(), 0) << run.err;
  const auto features = geojson_features(dir / "l.json");
  const auto points = csv_points(dir / "l.csv");
  ASSERT_EQ(features.size(), 1u);
  ASSERT_EQ(features[0].parts.size(), 1u);
  EXPECT_EQ(points.size(), 30001u);  // 6000 nm in steps of 0.2
  ASSERT_EQ(features[0].parts[0].size(), points.size());
  for (std::size_t i = 0; i < points.size(); ++i) {
    EXPECT_EQ(features[0].parts[0][i].first, points[i].longitude);
  }
}

TEST(RouteFileRuns, AFailedRunLeavesNoFileAndAnExistingOneUntouched) {
  TempDir dir;
  write_file(dir / "old.gpx", "old route\n");
  // The input ends in the middle of its second problem.
  write_file(dir / "cut.txt", inverse("50.22", "-4.08", "40.42", "-74.01") + "10\n20\n");
  const RunResult run = run_gcnav(RunOptions{
      {"--gpx=" + (dir / "old.gpx").string(), "--csv=" + (dir / "new.csv").string(),
       (dir / "cut.txt").string(), (dir / "out.txt").string()}});
  EXPECT_EQ(run.exit_code(), 1);
  EXPECT_NE(run.err.find("route file '" + (dir / "new.csv").string() +
                         "' not written: the run failed"),
            std::string::npos)
      << run.err;
  EXPECT_EQ(read_file(dir / "old.gpx"), "old route\n");
  EXPECT_FALSE(fs::exists(dir / "new.csv"));
  for (const auto& entry : fs::directory_iterator(dir.path())) {
    EXPECT_EQ(entry.path().filename().string().find(".gcnav"), std::string::npos);
  }
}

TEST(RouteFileRuns, ReplacesAnExistingFileThroughItsSymlinkKeepingItsMode) {
  TempDir dir;
  write_file(dir / "route.csv", "old\n");
  fs::permissions(dir / "route.csv", fs::perms(0640));
  fs::create_symlink(dir / "route.csv", dir / "link.csv");
  write_file(dir / "in.txt", inverse("0", "0", "0", "0.35"));
  const RunResult run =
      run_gcnav(RunOptions{{"--csv=" + (dir / "link.csv").string(),
                            (dir / "in.txt").string(), (dir / "out.txt").string()}});
  ASSERT_EQ(run.exit_code(), 0) << run.err;
  EXPECT_TRUE(fs::is_symlink(dir / "link.csv"));
  EXPECT_EQ(fs::status(dir / "route.csv").permissions(), fs::perms(0640));
  EXPECT_EQ(read_file(dir / "route.csv").substr(0, 6), "route,");
}

TEST(RouteFileRuns, GpxToStandardOutputInAPipe) {
  TempDir dir;
  write_file(dir / "in.txt", inverse("0", "0", "0", "0.35"));
  const RunResult run = run_gcnav(RunOptions{
      {"--gpx=/dev/stdout", (dir / "in.txt").string(), (dir / "out.txt").string()}});
  ASSERT_EQ(run.exit_code(), 0) << run.err;
  write_file(dir / "piped.gpx", run.out);
  EXPECT_TRUE(validates(dir / "piped.gpx"));
  EXPECT_NE(run.out.find("lon=\"0.1666667\""), std::string::npos);
  // With no OUTPUT the report would go to the same pipe: a usage error.
  const RunResult both =
      run_gcnav(RunOptions{{"--gpx=/dev/stdout", (dir / "in.txt").string()}});
  EXPECT_EQ(both.exit_code(), 2);
  EXPECT_NE(both.err.find("is also the input or the output"), std::string::npos);
}

TEST(RouteFileRuns, AWriteErrorOnADeviceFailsTheRunAndKeepsTheDevice) {
  TempDir dir;
  write_file(dir / "in.txt", inverse("50.22", "-4.08", "40.42", "-74.01"));
  const RunResult run = run_gcnav(RunOptions{
      {"--gpx=/dev/full", (dir / "in.txt").string(), (dir / "out.txt").string()}});
  EXPECT_EQ(run.exit_code(), 1);
  EXPECT_NE(run.err.find("cannot write route file '/dev/full'"), std::string::npos)
      << run.err;
  struct stat status {};
  ASSERT_EQ(stat("/dev/full", &status), 0);
  EXPECT_TRUE(S_ISCHR(status.st_mode));
}

TEST(RouteFileRuns, UsageErrorsBeforeAnythingIsRead) {
  TempDir dir;
  write_file(dir / "in.txt", inverse("0", "0", "0", "0.35"));
  fs::create_directory(dir / "sub");
  const std::string in = (dir / "in.txt").string();
  const std::string out = (dir / "out.txt").string();
  struct Case {
    const char* what;
    std::vector<std::string> args;
    const char* message;
  };
  const Case cases[] = {
      {"a directory that does not exist",
       {"--gpx=" + (dir / "none" / "x.gpx").string(), in, out},
       "cannot create route file"},
      {"a directory", {"--csv=" + (dir / "sub").string(), in, out}, "route file"},
      {"the same file by two names",
       {"--gpx=" + (dir / "sub" / "r").string(),
        "--csv=" + (dir / "sub" / ".." / "sub" / "r").string(), in, out},
       "is named twice"},
      {"the input by another name",
       {"--csv=" + (dir / "sub" / ".." / "in.txt").string(), in, out},
       "is also the input or the output"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const RunResult run = run_gcnav(RunOptions{c.args});
    EXPECT_EQ(run.exit_code(), 2);
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(out)) << "the output was opened";
    for (const auto& entry : fs::recursive_directory_iterator(dir.path())) {
      EXPECT_EQ(entry.path().filename().string().find(".gcnav"), std::string::npos);
    }
  }
}

}  // namespace

namespace {

// GEOS's verdict on every feature of a GeoJSON file, by Debian's shapely.
std::vector<std::string> shape_verdicts(const fs::path& file) {
  const RunResult read =
      run_command("/usr/bin/python3 '" + (kData / "read_routes.py").string() +
                  "' shapes '" + file.string() + "' 2>&1");
  EXPECT_EQ(read.exit_code(), 0) << read.out;
  std::vector<std::string> verdicts;
  for (const auto& words : words_by_line(read.out)) {
    if (!words.empty())
      verdicts.push_back(words[0] + (words.size() > 1 ? " " + words[1] : ""));
  }
  return verdicts;
}

bool on_the_meridian(double longitude) { return std::fabs(longitude) == 180; }

}  // namespace

// Tracks that touch the 180th meridian, where a point may be drawn at either
// edge of the plane: starting or ending on it from either side, crossing it
// between points or at a point, running along it, reaching it over a pole.
// Each feature is valid to GEOS (a part of one place, [[-180,10],[-180,10]],
// once was not), no step within a part is more than half a turn of longitude,
// and the positions are the CSV's points in order, with only points on the
// meridian added where the line is cut.
TEST(RouteFilesAtThe180thMeridian, GeoJsonIsValidOnBothEarths) {
  TempDir dir;
  struct Track {
    const char* what;
    std::string problem;
    std::size_t parts;  // on the sphere: 0 for either
  };
  const Track tracks[] = {
      {"from the meridian westward", inverse("10", "180", "10", "179"), 1},
      {"from the meridian eastward", inverse("10", "180", "10", "-179"), 1},
      {"to the meridian from the west", inverse("10", "179", "10", "180"), 1},
      {"to the meridian from the east", inverse("10", "-179", "10", "-180"), 1},
      {"from the meridian, direct", direct("-20", "180", "265", "50"), 1},
      {"across it between points", inverse("10", "179.55", "10", "-179.55"), 2},
      // Along the equator a point falls on the meridian itself.
      {"across it at a point, eastward", inverse("0", "179.50", "0", "-179.50"), 2},
      {"across it at a point, westward", inverse("0", "-179.50", "0", "179.50"), 2},
      {"along it", inverse("-10", "180", "10", "180"), 1},
      {"over the pole onto it", inverse("80", "0", "80", "180"), 0},
      {"over the pole from it", inverse("80", "180", "80", "0"), 0},
      {"from one side of it to the other", inverse("10", "180", "-10", "-180"), 1},
  };
  std::string input;
  for (const Track& t : tracks) input += t.problem;
  write_file(dir / "in.txt", input);
  for (const char* earth : {"sphere", "wgs84"}) {
    SCOPED_TRACE(earth);
    const fs::path json = dir / (std::string(earth) + ".json");
    const fs::path csv = dir / (std::string(earth) + ".csv");
    const RunResult run =
        run_gcnav(RunOptions{{std::string("--earth=") + earth,
                              "--geojson=" + json.string(), "--csv=" + csv.string(),
                              (dir / "in.txt").string(), (dir / "out.txt").string()}});
    ASSERT_EQ(run.exit_code(), 0) << run.err;
    const auto verdicts = shape_verdicts(json);
    const auto features = geojson_features(json);
    const auto routes = by_route(csv_points(csv));
    ASSERT_EQ(verdicts.size(), std::size(tracks));
    ASSERT_EQ(features.size(), std::size(tracks));
    ASSERT_EQ(routes.size(), std::size(tracks));
    for (std::size_t r = 0; r < std::size(tracks); ++r) {
      SCOPED_TRACE(tracks[r].what);
      EXPECT_EQ(verdicts[r], "valid");
      const Feature& f = features[r];
      EXPECT_EQ(f.type, f.parts.size() > 1 ? "MultiLineString" : "LineString");
      if (std::string(earth) == "sphere" && tracks[r].parts != 0) {
        EXPECT_EQ(f.parts.size(), tracks[r].parts);
      }
      const auto& route = routes[r];
      std::size_t next = 0;
      for (std::size_t p = 0; p < f.parts.size(); ++p) {
        const auto& part = f.parts[p];
        ASSERT_GE(part.size(), 2u);
        for (std::size_t i = 0; i < part.size(); ++i) {
          const auto [longitude, latitude] = part[i];
          if (i > 0) {
            EXPECT_LE(std::fabs(longitude - part[i - 1].first), 180);
          }
          const bool point = next < route.size() && latitude == route[next].latitude &&
                             angle_difference(longitude, route[next].longitude) == 0;
          if (point) {
            ++next;
          } else {
            EXPECT_TRUE(on_the_meridian(longitude))
                << "part " << p + 1 << " position " << i + 1 << ": " << longitude << " "
                << latitude;
          }
        }
        // A cut ends a part on the meridian and starts the next on it at
        // the same latitude, at the other edge.
        if (p + 1 < f.parts.size()) {
          EXPECT_TRUE(on_the_meridian(part.back().first));
          EXPECT_EQ(f.parts[p + 1].front().first, -part.back().first);
          EXPECT_EQ(f.parts[p + 1].front().second, part.back().second);
        }
      }
      EXPECT_EQ(next, route.size()) << "not every point is drawn";
    }
  }
}

// GeoJSON is written in lines of text that are handed on when nearly full;
// a cut adds three positions at once, and once overflowed a line that was
// nearly full, losing bytes ("80.8333,[-180..."). Crossings south of the
// equator (long positions), starting every 3' further east, fall at every
// place in a line.
TEST(RouteFilesAtThe180thMeridian, CutsAnywhereInALineOfTextStayWhole) {
  TempDir dir;
  std::string input;
  for (int minutes = 0; minutes < 120; minutes += 3) {
    char longitude[16];
    std::snprintf(longitude, sizeof longitude, "%d.%02d", 178 + minutes / 60,
                  minutes % 60);
    input += inverse("-10", longitude, "-10", "-179.00");
  }
  write_file(dir / "in.txt", input);
  const RunResult run =
      run_gcnav(RunOptions{{"--geojson=" + (dir / "r.json").string(),
                            (dir / "in.txt").string(), (dir / "out.txt").string()}});
  ASSERT_EQ(run.exit_code(), 0) << run.err;
  const auto features = geojson_features(dir / "r.json");
  ASSERT_EQ(features.size(), 40u);
  for (const Feature& f : features) EXPECT_EQ(f.parts.size(), 2u);
  for (const std::string& verdict : shape_verdicts(dir / "r.json")) {
    EXPECT_EQ(verdict, "valid");
  }
}
