// Route files as INPUT: GPX, RTZ and CSV routes read as voyages, as users
// run gcnav on them.
//
// The oracles are apart from gcnav: a hand-made RTZ passage along the
// equator and a meridian, whose legs are whole degrees (60 nautical miles
// on the sphere) and whose schedule is worked out by hand; GeodSolve for
// the legs' lengths on both earths; Python's datetime for the times of an
// OpenCPN plan; gpsbabel for the positions of a GPX file; xmllint for the
// fixtures and the GPX written from a route read. Hostile files get one
// message naming the file and its line, and nothing else.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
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
using gcnav_test::oracle_output;
using gcnav_test::read_file;
using gcnav_test::run_gcnav;
using gcnav_test::RunOptions;
using gcnav_test::RunResult;
using gcnav_test::TempDir;
using gcnav_test::write_file;

const fs::path kRoutes = gcnav_test::kFixtures / "routes";
// The RTZ passage plan of the examples, worked out by hand below.
const fs::path kPassage = fs::path(GCNAV_SOURCE_DIR) / "examples" / "equator-passage.rtz";
const fs::path kData = fs::path(GCNAV_SOURCE_DIR) / "tests" / "data";
const fs::path kRtzSchemas = "/work/shared/data/rtz";
// The sphere whose nautical mile is a minute of arc, for GeodSolve -e.
const std::string kSphere = "-e 6366707.019493707 0";

RunResult gcnav_in(const TempDir& dir, std::vector<std::string> args) {
  return run_gcnav(RunOptions{.args = std::move(args), .directory = dir.path().string()});
}

// The lines of a report that are not table lines.
std::string without_table(const std::string& report) {
  std::string kept;
  for (const std::string_view line : lines_of(report)) {
    if (!line.starts_with("(")) kept += line;
  }
  return kept;
}

// The nautical miles of every "Distance" line.
std::vector<double> leg_distances(const std::string& report) {
  std::vector<double> miles;
  for (const std::string& line : lines_starting(report, "Distance ")) {
    miles.push_back(std::stod(line.substr(std::string_view("Distance ").size())));
  }
  return miles;
}

// The first figure of the "Voyage of N legs" lines: the voyage's nautical miles,
// and the rest of the line as printed.
std::vector<std::string> voyage_totals(const std::string& report) {
  std::vector<std::string> totals;
  for (const std::string& line : lines_starting(report, "Voyage of ")) {
    totals.push_back(line.substr(line.find("legs") + 4));
  }
  return totals;
}

// GeodSolve's distance between two points in nautical miles (of 1852 m).
double geodsolve_miles(const std::string& earth, double lat1, double lon1, double lat2,
                       double lon2) {
  char input[160];
  std::snprintf(input, sizeof input, "%.9f %.9f %.9f %.9f\n", lat1, lon1, lat2, lon2);
  const std::string out = oracle_output("GeodSolve -i -p 9 " + earth, input);
  std::istringstream words(out);
  double azimuth1 = 0, azimuth2 = 0, metres = NAN;
  words >> azimuth1 >> azimuth2 >> metres;
  return metres / 1852;
}

// ------------------------------------------------------------- hostile --

struct HostileFile {
  const char* name;
  std::string content;
  unsigned long line;  // where the message points
  const char* says;    // words the message holds
};

std::string deep_gpx() {
  std::string text =
      "<?xml version=\"1.0\"?>\n<gpx xmlns=\"http://www.topografix.com/GPX/1/1\">\n";
  for (int i = 0; i < 1000000; ++i) text += "<extensions>";
  return text;
}

const char kGpxHead[] =
    "<?xml version=\"1.0\"?>\n<gpx version=\"1.1\" creator=\"test\" "
    "xmlns=\"http://www.topografix.com/GPX/1/1\">\n";

std::string rtz_with(const std::string& waypoints) {
  return "<?xml version=\"1.0\"?>\n<route xmlns=\"http://www.cirm.org/RTZ/1/0\" "
         "version=\"1.0\">\n<routeInfo routeName=\"T\"/>\n<waypoints>\n" +
         waypoints + "</waypoints>\n</route>\n";
}

std::string rtz_waypoint(int id, double lat, const char* leg = "") {
  char text[200];
  std::snprintf(text, sizeof text,
                "<waypoint id=\"%d\"><position lat=\"%.1f\" lon=\"1\"/>%s</waypoint>\n",
                id, lat, leg);
  return text;
}

TEST(RouteInput, HostileFilesGetOneMessageNamingTheFileAndLine) {
  TempDir dir;
  const fs::path fifo = dir / "secret";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string schedule = read_file(kPassage);
  const std::vector<HostileFile> files = {
      {"laughs.gpx",
       "<?xml version=\"1.0\"?>\n<!DOCTYPE gpx [\n <!ENTITY a \"aaaaaaaaaa\">\n"
       " <!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">\n"
       " <!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">\n"
       " <!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">\n]>\n"
       "<gpx "
       "xmlns=\"http://www.topografix.com/GPX/1/1\"><rte><name>&d;</name></rte></gpx>\n",
       2, "document type declaration"},
      // Were the entity read, gcnav would wait on the pipe for ever.
      {"passwd.gpx",
       "<?xml version=\"1.0\"?>\n<!DOCTYPE gpx [ <!ENTITY x SYSTEM \"file://" +
           fifo.string() +
           "\"> ]>\n<gpx "
           "xmlns=\"http://www.topografix.com/GPX/1/1\"><rte><name>&x;</name>"
           "</rte></gpx>\n",
       2, "document type declaration"},
      {"etc.gpx",
       "<!DOCTYPE gpx SYSTEM \"file:///etc/passwd\">\n<gpx "
       "xmlns=\"http://www.topografix.com/GPX/1/1\"/>\n",
       1, "document type declaration"},
      {"deep.gpx", deep_gpx(), 3, "nested more than 256 deep"},
      {"cut.rtz", schedule.substr(0, schedule.find("<waypoint id=\"30\"") + 10), 18,
       "ends in the middle of the document"},
      {"cut.gpx",
       std::string(kGpxHead) + "<rte>\n<rtept lat=\"1\" lon=\"2\"/>\n<rtept lat=\"3\" lo",
       5, "ends in the middle of the document"},
      {"one.gpx",
       std::string(kGpxHead) + "<rte>\n<rtept lat=\"1\" lon=\"2\"/>\n</rte>\n</gpx>\n", 5,
       "a route (<rte>) of one waypoint"},
      {"one-wpt.gpx", std::string(kGpxHead) + "<wpt lat=\"1\" lon=\"2\"/>\n</gpx>\n", 4,
       "one waypoint (<wpt>) and no route"},
      {"empty.gpx", std::string(kGpxHead) + "</gpx>\n", 3, "neither <rte> nor <wpt>"},
      {"one.rtz", rtz_with(rtz_waypoint(1, 0)), 6, "a route of one waypoint"},
      {"one.csv", "lat,lon\n1,2\n", 2, "a route of one waypoint"},
      {"north.gpx",
       std::string(kGpxHead) + "<rte>\n<rtept lat=\"1\" lon=\"2\"/>\n<rtept lat=\"90.5\" "
                               "lon=\"2\"/>\n</rte>\n</gpx>\n",
       5, "latitude '90.5' lies beyond 90 degrees"},
      {"south.csv", "Name,Latitude,Longitude\nA,1,2\nB,-91,3\n", 3,
       "latitude '-91' lies beyond 90 degrees"},
      {"north.rtz", rtz_with(rtz_waypoint(1, 0) + rtz_waypoint(2, 95)), 6,
       "latitude '95.0' lies beyond 90 degrees"},
      // Ids that rise and then repeat one, and ids in no order: both found.
      {"twice.rtz",
       rtz_with(rtz_waypoint(1, 0) + rtz_waypoint(2, 1) + rtz_waypoint(2, 2)), 7,
       "waypoint id 2 is given twice (first on line 6)"},
      {"shuffled.rtz",
       rtz_with(rtz_waypoint(9, 0) + rtz_waypoint(3, 1) + rtz_waypoint(7, 2) +
                rtz_waypoint(3, 3)),
       8, "waypoint id 3 is given twice (first on line 6)"},
      {"geometry.rtz",
       rtz_with(rtz_waypoint(1, 0) +
                rtz_waypoint(2, 1, "<leg geometryType=\"Rhumbline\"/>")),
       6, "leg geometry 'Rhumbline' is not one RTZ defines"},
      {"track.gpx",
       std::string(kGpxHead) +
           "<trk><trkseg>\n<trkpt lat=\"1\" lon=\"2\"/></trkseg></trk>\n"
           "</gpx>\n",
       3, "a track (<trk>)"},
      {"tags.gpx", std::string(kGpxHead) + "<rte>\n<name>x</nam>\n</rte></gpx>\n", 4,
       "not well-formed"},
      {"other.xml",
       "<?xml version=\"1.0\"?>\n<kml xmlns=\"http://www.opengis.net/kml/2.2\"/>\n", 2,
       "neither GPX 1.1 (<gpx>) nor RTZ (<route>)"},
  };
  for (const HostileFile& file : files) {
    SCOPED_TRACE(file.name);
    write_file(dir / file.name, file.content);
    const RunResult run = gcnav_in(dir, {file.name});
    ASSERT_FALSE(run.timed_out);
    EXPECT_EQ(run.exit_code(), 1);
    EXPECT_EQ(run.out, "");
    const std::string start = "gcnav: " + std::string(file.name) + ":" +
                              std::to_string(file.line) + ": error: ";
    EXPECT_TRUE(run.err.starts_with(start)) << run.err;
    EXPECT_NE(run.err.find(file.says), std::string::npos) << run.err;
    EXPECT_EQ(lines_of(run.err).size(), 1u) << run.err;
  }
}

// Standard input is named so, by "-" too, a route file on a pipe as well.
TEST(RouteInput, StandardInputIsNamedSo) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{}, std::vector<std::string>{"-"}}) {
    const RunResult route =
        run_gcnav(RunOptions{.args = args, .input = "lat,lon\n1,2\n"});
    EXPECT_EQ(route.exit_code(), 1);
    EXPECT_EQ(
        route.err,
        "gcnav: standard input:2: error: a route of one waypoint: a route needs two "
        "or more\n");
    const RunResult line = run_gcnav(RunOptions{.args = args, .input = "91\n"});
    EXPECT_TRUE(line.err.starts_with("gcnav: standard input:1: warning: latitude '91'"))
        << line.err;
  }
}

// An OUTPUT file is not replaced by the report of a refused file, as for any
// input that cannot be read.
TEST(RouteInput, RefusedFileLeavesTheOutputAsItWas) {
  TempDir dir;
  write_file(dir / "one.gpx",
             std::string(kGpxHead) + "<rte><rtept lat=\"1\" lon=\"2\"/></rte></gpx>");
  write_file(dir / "old.report", "old\n");
  const RunResult run = gcnav_in(dir, {"--gpx=new.gpx", "one.gpx", "old.report"});
  EXPECT_EQ(run.exit_code(), 1);
  EXPECT_EQ(read_file(dir / "old.report"), "old\n");
  EXPECT_FALSE(fs::exists(dir / "new.gpx"));
}

// ---------------------------------------------------------- by hand --

// Along the equator from 0 to 1 degree east, then north along 1 degree east
// to 2 degrees north: three legs of 60 nautical miles, the second a rhumb
// line (its own Loxodrome; the others take the default's Orthodrome), which
// along a meridian is the great circle. Departing 06:00 at
// 12 knots (5 h, 11:00), staying 1 h 30 min at Bravo (12:30), on at 10 knots
// (6 h, 18:30) and at 15 knots (4 h, 22:30): 16 h 30 min in all.
constexpr char kScheduleByHand[] =
    "Leg 1: Alpha to Bravo\n"
    "Departure 2027-03-01 06:00Z from the route file\n"
    "Speed  12.00 knots from the route file\n"
    "Departure from:\t   0\xF8 0' 0\" N    0\xF8 0' 0\" E\n"
    "Arrival at:\t   0\xF8 0' 0\" N    1\xF8 0' 0\" E\n"
    "Distance   60.000 naut. miles,  111.120 km,   69.062 miles\n"
    "Heading of departure   90\xF8 0' 0\" (E)\n"
    "Heading of arrival     90\xF8 0' 0\" (E)\n"
    "Time on passage    0 d  5 h  0 min at  12.00 knots\n"
    "Departure time   2027-03-01 06:00Z\n"
    "Arrival time     2027-03-01 11:00Z\n"
    "Leg 2: Bravo to Charlie\n"
    "Stay at Bravo    0 d  1 h 30 min from the route file\n"
    "Speed  10.00 knots from the route file\n"
    "Departure from:\t   0\xF8 0' 0\" N    1\xF8 0' 0\" E\n"
    "Arrival at:\t   1\xF8 0' 0\" N    1\xF8 0' 0\" E\n"
    "Distance   60.000 naut. miles,  111.120 km,   69.062 miles\n"
    "Heading of departure    0\xF8 0' 0\" (N)\n"
    "Heading of arrival      0\xF8 0' 0\" (N)\n"
    "Sailed as a rhumb line\n"
    "Time on passage    0 d  6 h  0 min at  10.00 knots\n"
    "Departure time   2027-03-01 12:30Z\n"
    "Arrival time     2027-03-01 18:30Z\n"
    "Leg 3: Charlie to 2\xF8"
    "00'00\" N 1\xF8"
    "00'00\" E\n"
    "Speed  15.00 knots from the route file\n"
    "Departure from:\t   1\xF8 0' 0\" N    1\xF8 0' 0\" E\n"
    "Arrival at:\t   2\xF8 0' 0\" N    1\xF8 0' 0\" E\n"
    "Distance   60.000 naut. miles,  111.120 km,   69.062 miles\n"
    "Heading of departure    0\xF8 0' 0\" (N)\n"
    "Heading of arrival      0\xF8 0' 0\" (N)\n"
    "Time on passage    0 d  4 h  0 min at  15.00 knots\n"
    "Departure time   2027-03-01 18:30Z\n"
    "Arrival time     2027-03-01 22:30Z\n"
    "Voyage of 3 legs   180.000 naut. miles,   333.360 km,   207.185 miles\n"
    "Time on passage    0 d 16 h 30 min\n"
    "Arrival time     2027-03-01 22:30Z\n";

TEST(RouteInput, RtzScheduleAsWorkedOutByHand) {
  const fs::path rtz = kPassage;
  const RunResult valid =
      gcnav_test::run_shell("xmllint --noout --schema " +
                            (kRtzSchemas / "rtz-1_1.xsd").string() + " " + rtz.string());
  ASSERT_EQ(valid.exit_code(), 0) << valid.err;
  const RunResult run = run_gcnav(RunOptions{.args = {rtz.string()}});
  EXPECT_EQ(run.exit_code(), 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(without_table(run.out), kScheduleByHand);
  // Every 10 nautical miles: 50 minutes at 12 knots, an hour at 10, 40
  // minutes at 15, each leg's from its departure.
  const std::vector<std::string> table = lines_starting(run.out, "(");
  ASSERT_EQ(table.size(), 15u);
  EXPECT_TRUE(table[0].ends_with(", ETA 2027-03-01 06:50Z")) << table[0];
  EXPECT_TRUE(table[4].ends_with(", ETA 2027-03-01 10:10Z")) << table[4];
  EXPECT_TRUE(table[5].ends_with(", ETA 2027-03-01 13:30Z")) << table[5];
  EXPECT_TRUE(table[10].ends_with(", ETA 2027-03-01 19:10Z")) << table[10];
  EXPECT_TRUE(table[14].ends_with(", ETA 2027-03-01 21:50Z")) << table[14];
}

// The command line's speed and departure win over the file's; the stay is
// still the file's. 10 hours a leg at 6 knots.
TEST(RouteInput, CommandLineWinsOverTheSchedule) {
  const RunResult run = run_gcnav(
      RunOptions{.args = {"--speed=6", "--depart=2027-03-02T00:00Z", kPassage.string()}});
  EXPECT_EQ(run.exit_code(), 0) << run.err;
  EXPECT_TRUE(lines_starting(run.out, "Speed ").empty());
  EXPECT_TRUE(lines_starting(run.out, "Departure 2").empty());
  EXPECT_EQ(lines_starting(run.out, "Departure time"),
            (std::vector<std::string>{"Departure time   2027-03-02 00:00Z",
                                      "Departure time   2027-03-02 11:30Z",
                                      "Departure time   2027-03-02 21:30Z"}));
  EXPECT_EQ(
      lines_starting(run.out, "Stay at "),
      (std::vector<std::string>{"Stay at Bravo    0 d  1 h 30 min from the route file"}));
  EXPECT_EQ(lines_starting(run.out, "Arrival time").back(),
            "Arrival time     2027-03-03 07:30Z");
}

// ------------------------------------------------------------ oracles --

struct Place {
  const char* name;
  double latitude;
  double longitude;
};
// The waypoints of opencpn.gpx.
const Place kAtlantic[] = {{"Falmouth", 50.133333333, -5.033333333},
                           {"Funchal", 32.633333333, -16.9},
                           {"Mindelo", 16.883333333, -24.983333333},
                           {"English Harbour", 17.0, -61.75}};

TEST(RouteInput, LegsAsGeodSolveMeasuresThemOnBothEarths) {
  for (const auto& [earth_option, geodsolve_earth] :
       {std::pair<std::string, std::string>{"--earth=sphere", kSphere},
        std::pair<std::string, std::string>{"--earth=wgs84", ""}}) {
    SCOPED_TRACE(earth_option);
    const RunResult run =
        run_gcnav(RunOptions{.args = {earth_option, (kRoutes / "opencpn.gpx").string()}});
    ASSERT_EQ(run.exit_code(), 0) << run.err;
    EXPECT_EQ(lines_starting(run.out, "Leg "),
              (std::vector<std::string>{"Leg 1: Falmouth to Funchal",
                                        "Leg 2: Funchal to Mindelo",
                                        "Leg 3: Mindelo to English Harbour"}));
    const std::vector<double> printed = leg_distances(run.out);
    ASSERT_EQ(printed.size(), 3u);
    double total = 0;
    for (std::size_t leg = 0; leg < 3; ++leg) {
      const Place& from = kAtlantic[leg];
      const Place& to = kAtlantic[leg + 1];
      const double miles = geodsolve_miles(geodsolve_earth, from.latitude, from.longitude,
                                           to.latitude, to.longitude);
      EXPECT_NEAR(printed[leg], miles, 0.0005) << "leg " << leg + 1;
      total += miles;
    }
    const std::vector<std::string> totals = voyage_totals(run.out);
    ASSERT_EQ(totals.size(), 1u);
    EXPECT_NEAR(std::stod(totals[0]), total, 0.0015);
  }
}

// RhumbSolve's distance of a rhumb line in nautical miles.
double rhumbsolve_miles(const std::string& earth, double lat1, double lon1, double lat2,
                        double lon2) {
  char input[160];
  std::snprintf(input, sizeof input, "%.9f %.9f %.9f %.9f\n", lat1, lon1, lat2, lon2);
  const std::string out = oracle_output("RhumbSolve -i -p 9 " + earth, input);
  std::istringstream words(out);
  double azimuth = 0, metres = NAN;
  words >> azimuth >> metres;
  return metres / 1852;
}

// An RTZ route that mixes its legs: an Orthodrome, a leg without a
// geometry (the default waypoint's none, so the standard's Loxodrome) and
// a Loxodrome, against GeodSolve and RhumbSolve on both earths.
TEST(RouteInput, RtzLegsSailedAsTheirGeometrySays) {
  TempDir dir;
  std::string waypoints;
  const char* legs[] = {"", "<leg geometryType=\"Orthodrome\"/>", "",
                        "<leg geometryType=\"Loxodrome\"/>"};
  for (int i = 0; i < 4; ++i) {
    char text[300];
    std::snprintf(text, sizeof text,
                  "<waypoint id=\"%d\" name=\"%s\"><position lat=\"%.9f\" "
                  "lon=\"%.9f\"/>%s</waypoint>\n",
                  i + 1, kAtlantic[i].name, kAtlantic[i].latitude, kAtlantic[i].longitude,
                  legs[i]);
    waypoints += text;
  }
  write_file(dir / "mixed.rtz",
             "<?xml version=\"1.0\"?>\n<route xmlns=\"http://www.cirm.org/RTZ/1/0\" "
             "version=\"1.0\">\n<routeInfo routeName=\"Mixed\"/>\n<waypoints>\n" +
                 waypoints + "</waypoints>\n</route>\n");
  const RunResult valid = gcnav_test::run_shell("xmllint --noout --schema " +
                                                (kRtzSchemas / "rtz-1_0.xsd").string() +
                                                " " + (dir / "mixed.rtz").string());
  ASSERT_EQ(valid.exit_code(), 0) << valid.err;
  for (const auto& [earth_option, earth] :
       {std::pair<std::string, std::string>{"--earth=sphere", kSphere},
        std::pair<std::string, std::string>{"--earth=wgs84", ""}}) {
    SCOPED_TRACE(earth_option);
    const RunResult run =
        gcnav_in(dir, {earth_option, "--legs=great-circle", "mixed.rtz"});
    ASSERT_EQ(run.exit_code(), 0) << run.err;
    const std::vector<double> printed = leg_distances(run.out);
    ASSERT_EQ(printed.size(), 3u);
    EXPECT_EQ(lines_starting(run.out, "Sailed as a rhumb line").size(), 2u);
    for (std::size_t leg = 0; leg < 3; ++leg) {
      const Place& from = kAtlantic[leg];
      const Place& to = kAtlantic[leg + 1];
      const double miles = leg == 0
                               ? geodsolve_miles(earth, from.latitude, from.longitude,
                                                 to.latitude, to.longitude)
                               : rhumbsolve_miles(earth, from.latitude, from.longitude,
                                                  to.latitude, to.longitude);
      EXPECT_NEAR(printed[leg], miles, 0.0005) << "leg " << leg + 1;
    }
  }
}

// OpenCPN's plan: the departure and the route's 6 knots, 7.5 knots on the
// leg from Funchal. Python's datetime works out every departure and
// arrival from GeodSolve's lengths, to the nearest minute, halves up.
TEST(RouteInput, OpenCpnPlanTimedAsDatetimeTimesIt) {
  std::string lengths;
  for (std::size_t leg = 0; leg < 3; ++leg) {
    char text[40];
    std::snprintf(
        text, sizeof text, "%.9f ",
        geodsolve_miles(kSphere, kAtlantic[leg].latitude, kAtlantic[leg].longitude,
                        kAtlantic[leg + 1].latitude, kAtlantic[leg + 1].longitude));
    lengths += text;
  }
  const std::string script =
      "import sys, datetime\n"
      "from fractions import Fraction as F\n"
      "miles = [F(x) for x in sys.stdin.read().split()]\n"
      "speeds = [F(6), F(15, 2), F(6)]\n"
      "start = datetime.datetime(2027, 11, 14, 9, 0)\n"
      "def at(hours):\n"
      "    minutes = hours * 60\n"
      "    whole = int(minutes + F(1, 2))\n"
      "    return (start + datetime.timedelta(minutes=whole)).strftime('%Y-%m-%d "
      "%H:%MZ')\n"
      "hours = F(0)\n"
      "for m, s in zip(miles, speeds):\n"
      "    print('Departure time   ' + at(hours))\n"
      "    hours += m / s\n"
      "    print('Arrival time     ' + at(hours))\n"
      "print('Arrival time     ' + at(hours))\n";
  TempDir dir;
  write_file(dir / "times.py", script);
  const std::string expected =
      oracle_output("/usr/bin/python3 '" + (dir / "times.py").string() + "'", lengths);
  const RunResult run =
      run_gcnav(RunOptions{.args = {(kRoutes / "opencpn.gpx").string()}});
  ASSERT_EQ(run.exit_code(), 0) << run.err;
  std::string printed;
  for (const std::string_view line : lines_of(run.out)) {
    if (line.starts_with("Departure time") || line.starts_with("Arrival time")) {
      printed += line;
    }
  }
  EXPECT_EQ(printed, expected);
  EXPECT_EQ(lines_starting(run.out, "Speed "),
            (std::vector<std::string>{"Speed   6.00 knots from the route file",
                                      "Speed   7.50 knots from the route file",
                                      "Speed   6.00 knots from the route file"}));
  EXPECT_EQ(
      lines_starting(run.out, "Departure 2"),
      (std::vector<std::string>{"Departure 2027-11-14 09:00Z from the route file"}));
}

// gpsbabel reads the GPX's route points; gcnav's CSV of the voyage holds
// them, by name, at the same positions.
TEST(RouteInput, WaypointsWhereGpsbabelReadsThem) {
  TempDir dir;
  const fs::path gpx = kRoutes / "opencpn.gpx";
  const std::string babel =
      oracle_output("gpsbabel -r -i gpx -f '" + gpx.string() + "' -o unicsv -F -");
  // Its columns by the names of its header row.
  std::map<std::string, std::pair<double, double>> by_name;
  std::map<std::string, std::size_t> column;
  for (const std::string_view line : lines_of(babel, Newline::dropped)) {
    std::vector<std::string> fields;
    std::string field;
    std::istringstream row{std::string(line)};
    while (std::getline(row, field, ',')) {
      if (field.size() >= 2 && field.front() == '"')
        field = field.substr(1, field.size() - 2);
      fields.push_back(field);
    }
    if (column.empty()) {
      for (std::size_t i = 0; i < fields.size(); ++i) column[fields[i]] = i;
      ASSERT_TRUE(column.count("Name") && column.count("Latitude") &&
                  column.count("Longitude"))
          << line;
      continue;
    }
    by_name[fields.at(column["Name"])] = {std::stod(fields.at(column["Latitude"])),
                                          std::stod(fields.at(column["Longitude"]))};
  }
  ASSERT_EQ(by_name.size(), 4u) << babel;
  const RunResult run = gcnav_in(dir, {"--csv=v.csv", gpx.string(), "v.report"});
  ASSERT_EQ(run.exit_code(), 0) << run.err;
  const std::string csv = read_file(dir / "v.csv");
  // A GPX file may plan its passage: the CSV has its columns of time.
  ASSERT_TRUE(csv.starts_with(
      "route,point,latitude,longitude,distance_nm,heading,elapsed_h,eta,name\r\n"))
      << csv.substr(0, 80);
  std::size_t named = 0;
  for (const std::string_view line : lines_of(csv, Newline::dropped)) {
    const std::size_t quote = line.find('"');
    if (quote == std::string_view::npos) continue;
    const std::string name(line.substr(quote + 1, line.rfind('"') - quote - 1));
    ASSERT_TRUE(by_name.count(name)) << line;
    std::istringstream row{std::string(line)};
    std::string route, point, latitude, longitude;
    std::getline(row, route, ',');
    std::getline(row, point, ',');
    std::getline(row, latitude, ',');
    std::getline(row, longitude, ',');
    EXPECT_NEAR(std::stod(latitude), by_name[name].first, 1e-6) << name;
    EXPECT_NEAR(std::stod(longitude), by_name[name].second, 1e-6) << name;
    ++named;
  }
  EXPECT_EQ(named, 4u);
}

// The GPX and RTZ written from a route read are valid GPX 1.1 and RTZ 1.0,
// their named points named as the file named them.
TEST(RouteInput, GpxOfARouteReadKeepsItsNames) {
  TempDir dir;
  const RunResult run = gcnav_in(dir, {"--gpx=v.gpx", "--geojson=v.json", "--rtz=v.rtz",
                                       kPassage.string(), "v.report"});
  ASSERT_EQ(run.exit_code(), 0) << run.err;
  const RunResult valid_rtz = gcnav_test::run_shell(
      "xmllint --noout --schema '" + (kRtzSchemas / "rtz-1_0.xsd").string() + "' '" +
      (dir / "v.rtz").string() + "'");
  EXPECT_EQ(valid_rtz.exit_code(), 0) << valid_rtz.err;
  const std::string rtz = read_file(dir / "v.rtz");
  for (const char* name : {"name=\"Alpha\"", "name=\"Bravo\"", "name=\"Charlie\""}) {
    EXPECT_NE(rtz.find(name), std::string::npos) << name << "\n" << rtz;
  }
  const RunResult valid = gcnav_test::run_shell("xmllint --noout --schema '" +
                                                (kData / "gpx-1.1.xsd").string() + "' '" +
                                                (dir / "v.gpx").string() + "'");
  EXPECT_EQ(valid.exit_code(), 0) << valid.err;
  const std::string gpx = read_file(dir / "v.gpx");
  for (const char* name :
       {"<name>Alpha</name>", "<name>Bravo</name>", "<name>Charlie</name>"}) {
    EXPECT_NE(gpx.find(name), std::string::npos) << name;
  }
  const std::string json = read_file(dir / "v.json");
  EXPECT_NE(
      json.find(
          "\"properties\":{\"route\":1,\"point\":7,\"name\":\"Bravo\"},"
          "\"geometry\":{\"type\":\"Point\",\"coordinates\":[1.0000000,0.0000000]}"),
      std::string::npos)
      << json.substr(0, 400);
}

// ---------------------------------------------------------------- CSV --

TEST(RouteInput, CsvHeadersNameTheColumnsInAnyCase) {
  TempDir dir;
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::string> legs;
  };
  const std::vector<Case> cases = {
      {"plain.csv",
       "lat,lon\n0,0\n0,1\n",
       {"Leg 1: 0\xF8"
        "00'00\" N 0\xF8"
        "00'00\" E to 0\xF8"
        "00'00\" N 1\xF8"
        "00'00\" E"}},
      {"bom.csv",
       "\xEF\xBB\xBFName;LATITUDE;Longitude\r\nA;0;0\r\n\"B \"\"b\"\"\";0;1\r\n",
       {"Leg 1: A to B \"b\""}},
      {"tabs.csv",
       "lng\tlat\tname\n0\t0\tA\n1\t0\tB\n2\t0\tC\n",
       {"Leg 1: A to B", "Leg 2: B to C"}},
      {"utf8.csv",
       "name,lat,lon\nHelsing\xC3\xB8r,56.0333,12.6167\nHelsingborg,56.05,12.7\n",
       {"Leg 1: Helsing?r to Helsingborg"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write_file(dir / c.name, c.text);
    const RunResult run = gcnav_in(dir, {c.name});
    EXPECT_EQ(run.exit_code(), 0) << run.err;
    EXPECT_EQ(lines_starting(run.out, "Leg "), c.legs);
  }
}

// One voyage per value of the route column, as gcnav writes its CSV.
TEST(RouteInput, CsvRouteColumnMakesOneVoyageEach) {
  TempDir dir;
  write_file(dir / "two.csv",
             "route,point,latitude,longitude,distance_nm,heading\r\n"
             "1,1,0.0000000,0.0000000,0.0000,90.0000\r\n"
             "1,2,0.0000000,1.0000000,60.0000,90.0000\r\n"
             "2,1,0.0000000,0.0000000,0.0000,0.0000\r\n"
             "2,2,1.0000000,0.0000000,60.0000,0.0000\r\n"
             "2,3,2.0000000,0.0000000,120.0000,0.0000\r\n");
  const RunResult run = gcnav_in(dir, {"two.csv"});
  EXPECT_EQ(run.exit_code(), 0) << run.err;
  EXPECT_EQ(
      lines_starting(run.out, "Voyage of"),
      (std::vector<std::string>{
          "Voyage of 1 leg    60.000 naut. miles,   111.120 km,    69.062 miles",
          "Voyage of 2 legs   120.000 naut. miles,   222.240 km,   138.123 miles"}));
}

// ------------------------------------------------------ round trips --

// The three figures of a "Voyage of" line.
std::vector<double> figures_of(const std::string& totals) {
  std::vector<double> figures;
  std::istringstream words(totals);
  for (std::string word; words >> word;) {
    if (word.find_first_of("0123456789") == 0) figures.push_back(std::stod(word));
  }
  return figures;
}

// gcnav's own GPX, CSV and RTZ of a voyage read back: the table's points
// become waypoints on the same track, so the voyage's length is the same in
// nautical miles to the printed digit; RTZ holds the turning points alone,
// the voyage's own waypoints, so every leg's distance is the same too, each
// sailed as the leg it records (Orthodrome or Loxodrome). (The files hold
// positions to 1e-7 degree, a centimetre: over a few hundred points the
// kilometres and statute miles, worked out from the unrounded length, may
// differ in their last digit.)
TEST(RouteInput, OwnRouteFilesReadBackGiveTheSameVoyage) {
  const fs::path examples = fs::path(GCNAV_SOURCE_DIR) / "examples";
  struct Trip {
    const char* earth;
    std::vector<std::string> first;
  };
  const std::vector<Trip> trips = {
      {"--earth=sphere",
       {"--voyage", "--every=100", (examples / "falmouth-antigua.txt").string()}},
      {"--earth=wgs84", {"--voyage", (examples / "falmouth-antigua.txt").string()}},
      {"--earth=sphere", {(kRoutes / "opencpn.gpx").string()}},
      {"--earth=wgs84", {kPassage.string()}},
  };
  for (const Trip& trip : trips) {
    SCOPED_TRACE(std::string(trip.earth) + " " + trip.first.back());
    TempDir dir;
    std::vector<std::string> args = {trip.earth, "--gpx=v.gpx", "--csv=v.csv",
                                     "--rtz=v.rtz"};
    args.insert(args.end(), trip.first.begin(), trip.first.end());
    args.push_back("v.report");
    const RunResult first = gcnav_in(dir, args);
    ASSERT_EQ(first.exit_code(), 0) << first.err;
    const std::vector<std::string> expected = voyage_totals(read_file(dir / "v.report"));
    ASSERT_EQ(expected.size(), 1u);
    const std::vector<double> expected_figures = figures_of(expected[0]);
    for (const char* file : {"v.gpx", "v.csv", "v.rtz"}) {
      SCOPED_TRACE(file);
      const RunResult again = gcnav_in(dir, {trip.earth, file});
      ASSERT_EQ(again.exit_code(), 0) << again.err;
      const std::vector<std::string> totals = voyage_totals(again.out);
      ASSERT_EQ(totals.size(), 1u);
      const std::vector<double> figures = figures_of(totals[0]);
      ASSERT_EQ(figures.size(), 3u) << totals[0];
      EXPECT_EQ(totals[0].substr(0, totals[0].find(',')),
                expected[0].substr(0, expected[0].find(',')));
      EXPECT_NEAR(figures[1], expected_figures[1], 0.0015) << totals[0];
      EXPECT_NEAR(figures[2], expected_figures[2], 0.0015) << totals[0];
      if (std::string_view(file) == "v.rtz") {
        const std::vector<std::string> legs =
            lines_starting(read_file(dir / "v.report"), "Distance");
        ASSERT_FALSE(legs.empty());
        EXPECT_EQ(lines_starting(again.out, "Distance"), legs);
      }
    }
  }
}

// ---------------------------------------------------------- formats --

TEST(RouteInput, FromForcesTheFormat) {
  TempDir dir;
  write_file(dir / "route.txt", "latitude;longitude\n0;0\n0;1\n");
  write_file(dir / "plain.csv", "0\n0\n\n0\n1\n\n");
  // A CSV file named as anything; a file named .csv read as problems.
  RunResult run = gcnav_in(dir, {"route.txt"});
  EXPECT_EQ(run.exit_code(), 0) << run.err;
  EXPECT_EQ(lines_starting(run.out, "Leg ").size(), 1u);
  run = gcnav_in(dir, {"plain.csv"});
  EXPECT_EQ(run.exit_code(), 0) << run.err;
  EXPECT_TRUE(lines_starting(run.out, "Leg ").empty());
  EXPECT_EQ(lines_starting(run.out, "Distance").size(), 1u);
  // --from=line reads a header row as a latitude, as ever.
  run = gcnav_in(dir, {"--from=line", "route.txt"});
  EXPECT_NE(run.err.find("route.txt:1: warning: latitude 'latitude;longitude'"),
            std::string::npos)
      << run.err;
  // An RTZ forced to be GPX is refused, naming what it is.
  run = gcnav_in(dir, {"--from=gpx", kPassage.string()});
  EXPECT_EQ(run.exit_code(), 1);
  EXPECT_NE(run.err.find("the document is <route> of namespace "
                         "'http://www.cirm.org/RTZ/1/1', not GPX 1.1"),
            std::string::npos)
      << run.err;
  run = gcnav_in(dir, {"--from=kml", "route.txt"});
  EXPECT_EQ(run.exit_code(), 2);
  EXPECT_NE(run.err.find("--from takes 'line', 'gpx', 'rtz' or 'csv', not 'kml'"),
            std::string::npos);
}

// Problems on a pipe, looked at for a route file and given back: every
// byte of the report as from the file.
TEST(RouteInput, ProblemsThroughAPipeReadAsEver) {
  const fs::path example = fs::path(GCNAV_SOURCE_DIR) / "examples" / "falmouth-antigua";
  const std::string report = read_file(example.string() + ".report");
  const RunResult run =
      run_gcnav(RunOptions{.input = read_file(example.string() + ".txt")});
  EXPECT_EQ(run.exit_code(), 0);
  EXPECT_EQ(run.out, report);
  // And a route file through a pipe.
  const RunResult route = run_gcnav(RunOptions{.input = read_file(kPassage)});
  EXPECT_EQ(route.exit_code(), 0) << route.err;
  EXPECT_EQ(without_table(route.out), kScheduleByHand);
}

}  // namespace
