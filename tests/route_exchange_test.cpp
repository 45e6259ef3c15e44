// The routes gcnav hands to the bridge, --rtz and --nmea, as users run them:
// every file read back by the tools that read such files, as separate
// processes (xmllint with the RTZ 1.0 schema, Python's pynmea2 with each
// sentence's checksum, gpsbabel), its waypoints held against the report's
// turning points, its legs measured by GeodSolve and RhumbSolve against the
// report's lengths and its times against the report's and Python's
// datetime (tests/data/check_route_exchange.py has the table of cases); the
// files written from a route file that plans its own passage
// (tests/data/check_route_schedule.py); and what an RTZ file cannot hold.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "run_gcnav.h"

namespace {

namespace fs = std::filesystem;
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

TEST(RouteExchange, FilesAgreeWithTheirReadersAndTheReport) {
  if (!tools_installed()) {
    GTEST_SKIP() << "xmllint, gpsbabel, GeodSolve, RhumbSolve or python3-nmea2 is "
                    "not installed";
  }
  for (const char* earth : {"sphere", "wgs84"}) {
    TempDir scratch;
    const std::string command =
        "/usr/bin/python3 '" + (kData / "check_route_exchange.py").string() + "' '" +
        GCNAV_BINARY + "' " + earth + " '" + scratch.path().string() + "' 2>&1";
    const RunResult run =
        gcnav_test::run_shell(command, {.stall_ms = gcnav_test::kOracleTimeoutMs});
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
    TempDir scratch;
    const std::string command =
        "/usr/bin/python3 '" + (kData / "check_route_schedule.py").string() + "' '" +
        GCNAV_BINARY + "' " + earth + " '" + scratch.path().string() + "' 2>&1";
    const RunResult run =
        gcnav_test::run_shell(command, {.stall_ms = gcnav_test::kOracleTimeoutMs});
    EXPECT_EQ(run.exit_code(), 0) << run.out;
    EXPECT_NE(run.out.find(": 7 cases, "), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("; 0 mismatches"), std::string::npos) << run.out;
    std::printf("%s", run.out.c_str());
  }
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
