// The routes gcnav hands to the bridge, --rtz and --nmea, as users run them:
// every file read back by the tools that read such files, as separate
// processes (xmllint with the RTZ 1.0 schema, Python's pynmea2 with each
// sentence's checksum, gpsbabel), its waypoints held against the report's
// turning points, its legs measured by GeodSolve and RhumbSolve against the
// report's lengths and its times against the report's and Python's
// datetime (tests/data/check_route_exchange.py has the table of cases); the
// files written from a route file that plans its own passage
// (tests/data/check_route_schedule.py); the names a route file gave its
// waypoints, as NMEA carries them; and what an RTZ file cannot hold.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "run_gcnav.h"

namespace {

namespace fs = std::filesystem;
using gcnav_test::lines_of;
using gcnav_test::Newline;
using gcnav_test::oracle_output;
using gcnav_test::run_gcnav;
using gcnav_test::RunResult;
using gcnav_test::TempDir;

const fs::path kData = fs::path(GCNAV_SOURCE_DIR) / "tests" / "data";

bool tools_installed() {
  return std::system("xmllint --version > /dev/null 2>&1") == 0 &&
         std::system("gpsbabel -V > /dev/null 2>&1") == 0 &&
         std::system("GeodSolve --version > /dev/null 2>&1") == 0 &&
         std::system("RhumbSolve --version > /dev/null 2>&1") == 0 &&
         std::system("/usr/bin/python3 -c 'import pynmea2' > /dev/null 2>&1") == 0;
}

// An NMEA file as pynmea2 reads it (tests/data/read_nmea.py).
RunResult read_nmea(const fs::path& nmea) {
  return gcnav_test::run_shell("/usr/bin/python3 '" + (kData / "read_nmea.py").string() +
                                   "' '" + nmea.string() + "'",
                               {.stall_ms = gcnav_test::kOracleTimeoutMs});
}

// One of the Python checkers in tests/data run on gcnav on an earth, in a
// scratch directory of its own, with what it printed and its status.
RunResult run_checker(const char* script, const char* earth) {
  const TempDir scratch;
  const std::string command = "/usr/bin/python3 '" + (kData / script).string() + "' '" +
                              GCNAV_BINARY + "' " + earth + " '" +
                              scratch.path().string() + "' 2>&1";
  return gcnav_test::run_shell(command, {.stall_ms = gcnav_test::kOracleTimeoutMs});
}

TEST(RouteExchange, FilesAgreeWithTheirReadersAndTheReport) {
  if (!tools_installed()) {
    GTEST_SKIP() << "xmllint, gpsbabel, GeodSolve, RhumbSolve or python3-nmea2 is "
                    "not installed";
  }
  for (const char* earth : {"sphere", "wgs84"}) {
    const RunResult run = run_checker("check_route_exchange.py", earth);
    EXPECT_EQ(run.exit_code(), 0) << run.out;
    EXPECT_NE(run.out.find("; 0 mismatches"), std::string::npos) << run.out;
    std::printf("%s", run.out.c_str());
  }
}

// A route file read that plans its passage (a hand-made RTZ manual schedule
// with a departure, legs at their own speeds and stays; OpenCPN's GPX plan),
// with and without --speed and --depart on the command line: the CSV's
// elapsed_h and eta, the GPX's times, the GeoJSON's passage and the RTZ's
// manual and calculated schedules (valid RTZ 1.0) against the plan worked
// out by tests/data/check_route_schedule.py from GeodSolve's and RhumbSolve's
// leg lengths and Python's datetime, and against the report's times; a
// route without a plan has no times in any file.
TEST(RouteExchange, FilesFollowTheScheduleOfARouteRead) {
  if (std::system("xmllint --version > /dev/null 2>&1") != 0 ||
      std::system("GeodSolve --version > /dev/null 2>&1") != 0 ||
      std::system("RhumbSolve --version > /dev/null 2>&1") != 0) {
    GTEST_SKIP() << "xmllint, GeodSolve or RhumbSolve is not installed";
  }
  for (const char* earth : {"sphere", "wgs84"}) {
    const RunResult run = run_checker("check_route_schedule.py", earth);
    EXPECT_EQ(run.exit_code(), 0) << run.out;
    EXPECT_NE(run.out.find(": 7 cases, "), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("; 0 mismatches"), std::string::npos) << run.out;
    std::printf("%s", run.out.c_str());
  }
}

// The fields of a line split at `separator` (a CR before its LF dropped).
std::vector<std::string> fields_of(std::string_view line, char separator) {
  if (line.ends_with('\r')) line.remove_suffix(1);
  std::vector<std::string> fields;
  std::string field;
  std::istringstream row{std::string(line)};
  while (std::getline(row, field, separator)) fields.push_back(field);
  return fields;
}

// A route file's waypoint names in NMEA: printable ASCII without the
// characters NMEA 0183 reserves, at most 10 characters, unique in the file
// whatever their case, and never one of the WP numbers the unnamed points
// take. The names below are worked out by hand from those rules; pynmea2
// reads every sentence with its checksum, and gpsbabel the waypoints.
TEST(RouteExchange, NmeaKeepsTheNamesOfARouteFile) {
  if (!tools_installed()) {
    GTEST_SKIP() << "gpsbabel or python3-nmea2 is not installed";
  }
  const struct {
    const char* in_file;  // empty: the route point has no name
    const char* in_nmea;
  } points[] = {
      {"Helsingør", "Helsingr"},              // a character beyond ASCII is left out
      {"A,B*C", "A B C"},                     // a reserved one is a blank
      {"Helsingør", "Helsingr2"},             // repeated: a suffix tells it apart
      {"", "WP0004"},                         // unnamed: its number in the file
      {"Porto Santo Harbour", "Porto Sant"},  // cut at 10 characters
      {"  PORTO   SANTO ", "PORTO SAN2"},     // the same name in capitals
      {"wp0004", "WP0007"},                   // reads as a WP number
      {"$~^!\\ Ærøskøbing", "rskbing"},
      {"Funchal", "Funchal"},
      {"Funchal", "Funchal2"},
      {"Funchal2", "Funchal2-2"},  // a hyphen after a digit
      {"東京", "WP0012"},          // nothing printable is left
      {"Mindelo", "Mindelo"},
      {"Pier 1234567", "Pier 12345"},
      {"Pier 12345", "Pier 123-2"},
  };
  std::string gpx =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<gpx version=\"1.1\" creator=\"test\" "
      "xmlns=\"http://www.topografix.com/GPX/1/1\">\n<rte>\n";
  int longitude = 0;
  for (const auto& point : points) {
    gpx += "<rtept lat=\"50\" lon=\"" + std::to_string(longitude++) + "\">";
    if (*point.in_file != '\0') gpx += std::string("<name>") + point.in_file + "</name>";
    gpx += "</rtept>\n";
  }
  gpx += "</rte>\n</gpx>\n";
  TempDir dir;
  gcnav_test::write_file(dir / "named.gpx", gpx);
  const fs::path nmea = dir / "named.nmea";
  const RunResult run =
      run_gcnav({.args = {"--nmea=" + nmea.string(), (dir / "named.gpx").string(),
                          (dir / "named.report").string()}});
  ASSERT_EQ(run.exit_code(), 0) << run.err;

  const RunResult read = read_nmea(nmea);
  ASSERT_EQ(read.exit_code(), 0) << read.err;
  std::vector<std::string> waypoints;
  std::vector<std::string> listed;
  int sentence = 0;
  for (const std::string_view line : lines_of(read.out, Newline::dropped)) {
    const std::vector<std::string> fields = fields_of(line, '\t');
    if (fields.at(0) == "WPL") {
      const int k = static_cast<int>(waypoints.size());
      EXPECT_EQ(fields.at(2), "50.0000000") << line;
      EXPECT_EQ(fields.at(3), std::to_string(k) + ".0000000") << line;
      waypoints.push_back(fields.at(1));
      continue;
    }
    // The body between "$" and "*" holds 76 characters: "GPRTE,3,1,c,1"
    // and the first seven names make 74, the next seven 75, and one is left.
    EXPECT_EQ(fields.at(1), "3") << line;
    EXPECT_EQ(fields.at(2), std::to_string(++sentence)) << line;
    EXPECT_EQ(fields.at(3), "1") << line;
    listed.insert(listed.end(), fields.begin() + 4, fields.end());
  }
  std::vector<std::string> expected;
  for (const auto& point : points) expected.emplace_back(point.in_nmea);
  EXPECT_EQ(waypoints, expected);
  EXPECT_EQ(listed, expected);
  EXPECT_EQ(sentence, 3);

  // gpsbabel's unicsv: No,Latitude,Longitude,Name, the name quoted.
  const std::string babel =
      oracle_output("gpsbabel -i nmea -f '" + nmea.string() + "' -o unicsv -F -");
  std::vector<std::string> read_by_babel;
  for (const std::string_view line : lines_of(babel, Newline::dropped)) {
    const std::vector<std::string> fields = fields_of(line, ',');
    if (fields.at(0) == "No") continue;
    const std::string& name = fields.at(3);
    read_by_babel.push_back(
        name.size() >= 2 && name.front() == '"' ? name.substr(1, name.size() - 2) : name);
  }
  EXPECT_EQ(read_by_babel, expected) << babel;
}

// A route of 20,000 points, most of them named and the names repeated
// (ignoring case), past what the writer holds in memory and past the names
// it keeps: every name pynmea2 reads is unique in the file whatever its
// case, at most 10 characters, and the $GPRTE sentences list them in order.
TEST(RouteExchange, NmeaNamesStayUniqueOnALongRoute) {
  if (!tools_installed()) GTEST_SKIP() << "python3-nmea2 is not installed";
  constexpr int kPoints = 20000;
  std::string gpx =
      "<?xml version=\"1.0\"?>\n<gpx version=\"1.1\" creator=\"test\" "
      "xmlns=\"http://www.topografix.com/GPX/1/1\"><rte>\n";
  const std::string names[] = {"Alpha", "ALPHA", "wp0001", "Port ", "Bravo Charlie"};
  for (int i = 0; i < kPoints; ++i) {
    // Legs of some 12 nautical miles, zigzagging east along the equator.
    gpx += "<rtept lat=\"" + std::string(i % 2 == 0 ? "0" : "0.2") + "\" lon=\"" +
           std::to_string(i * 0.01 - 180) + "\">";
    std::string name = names[i % 5];
    if (name == "Port ") name += std::to_string(i % 5000);
    if (i % 7 != 0) gpx += "<name>" + name + "</name>";
    gpx += "</rtept>\n";
  }
  gpx += "</rte></gpx>\n";
  TempDir dir;
  gcnav_test::write_file(dir / "long.gpx", gpx);
  const fs::path nmea = dir / "long.nmea";
  const RunResult run = run_gcnav(
      {.args = {"--nmea=" + nmea.string(), (dir / "long.gpx").string(), "/dev/null"}});
  ASSERT_EQ(run.exit_code(), 0) << run.err;
  const RunResult read = read_nmea(nmea);
  ASSERT_EQ(read.exit_code(), 0) << read.err;
  std::vector<std::string> waypoints;
  std::vector<std::string> listed;
  std::set<std::string> in_capitals;
  for (const std::string_view line : lines_of(read.out, Newline::dropped)) {
    const std::vector<std::string> fields = fields_of(line, '\t');
    if (fields.at(0) == "RTE") {
      listed.insert(listed.end(), fields.begin() + 4, fields.end());
      continue;
    }
    const std::string& name = fields.at(1);
    EXPECT_LE(name.size(), 10u) << name;
    std::string capitals = name;
    for (char& c : capitals) c = static_cast<char>(std::toupper(c));
    EXPECT_TRUE(in_capitals.insert(capitals).second) << name;
    waypoints.push_back(name);
  }
  EXPECT_EQ(waypoints.size(), static_cast<std::size_t>(kPoints));
  EXPECT_TRUE(listed == waypoints);
  // The names the file gave, before the writer holds no more.
  EXPECT_EQ(waypoints.at(1), "ALPHA");
  EXPECT_EQ(waypoints.at(3), "Port 3");
  EXPECT_EQ(waypoints.at(4), "Bravo Char");
  EXPECT_EQ(waypoints.at(5), "Alpha2");
}

// RTZ holds one route: a run of several problems that are not one voyage,
// or of none, fails with one line that says so, and leaves the file as it
// was, the other route files with it; the report is written.
TEST(RouteExchange, AnRtzFileHoldsOneRoute) {
  const std::string two_problems = "0\n0\n\n0\n1\n\n10\n10\n\n11\n11\n\n";
  const struct {
    const char* name;
    std::string input;
    std::vector<std::string> options;
    const char* message;
  } cases[] = {
      {"two problems",
       two_problems,
       {},
       "holds one route, and the run has several problems (--voyage sails them as the "
       "legs of one)"},
      {"no problem", "", {}, "needs a route, and the run has no problem"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const fs::path rtz = dir / "plan.rtz";
    const fs::path gpx = dir / "plan.gpx";
    gcnav_test::write_file(rtz, "the old plan\n");
    std::vector<std::string> args = c.options;
    args.push_back("--rtz=" + rtz.string());
    args.push_back("--gpx=" + gpx.string());
    const RunResult run = run_gcnav({.args = args, .input = c.input});
    EXPECT_EQ(run.exit_code(), 1);
    EXPECT_NE(run.err.find("gcnav: RTZ file '" + rtz.string() + "' " + c.message + "\n"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(gcnav_test::read_file(rtz), "the old plan\n");
    EXPECT_FALSE(fs::exists(gpx));
  }
  // The same problems as one voyage make one route.
  TempDir dir;
  const RunResult voyage =
      run_gcnav({.args = {"--voyage", "--rtz=" + (dir / "plan.rtz").string()},
                 .input = two_problems});
  EXPECT_EQ(voyage.exit_code(), 0) << voyage.err;
  EXPECT_TRUE(fs::exists(dir / "plan.rtz"));
}

}  // namespace
