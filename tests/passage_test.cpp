// A passage plan: --speed, --depart and --voyage as users run them.
//
// Hand-computed passages along the equator, where a degree of longitude is
// 60 nautical miles on the sphere, so that every time is a whole number of
// minutes: the lines the options add, and every other byte as the plain run
// writes it. Every time of seeded voyages on both earths against Python's
// datetime and GeographicLib's GeodSolve (tests/data/check_passage.py, a
// separate process), with the route files read back by xmllint, gpsbabel
// and Python's csv and json; voyages of composite tracks (--limit, and
// --meridians) among them, whose times follow the composite length printed.
// The joints of a voyage, and the usage errors.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "run_gcnav.h"

namespace {

namespace fs = std::filesystem;
using gcnav_test::lines_of;
using gcnav_test::Newline;
using gcnav_test::run_gcnav;
using gcnav_test::RunOptions;
using gcnav_test::RunResult;
using gcnav_test::TempDir;
using gcnav_test::write_file;

const fs::path kData = fs::path(GCNAV_SOURCE_DIR) / "tests" / "data";

// Along the equator from 0 to 1 degree east: 60 nautical miles.
const std::string kEquatorLeg = "0.00.00\n0.00.00\n\n0.00.00\n1.00.00\n\n";

// The plain report with the time lines put in after the heading of arrival
// and a time added to each table line, in order.
std::string with_times(const std::string& plain,
                       const std::vector<std::string>& leg_lines,
                       const std::vector<std::string>& suffixes) {
  std::string expected;
  std::size_t table_line = 0;
  for (const std::string_view line : lines_of(plain, Newline::dropped)) {
    expected += line;
    if (line.starts_with("(") && table_line < suffixes.size()) {
      expected += suffixes[table_line++];
    }
    expected += '\n';
    if (line.starts_with("Heading of arrival")) {
      for (const std::string& added : leg_lines) expected += added + '\n';
    }
  }
  // Every hand-computed time has its table line: none is dropped unchecked.
  EXPECT_EQ(table_line, suffixes.size()) << plain;
  return expected;
}

TEST(Passage, TimesAlongTheEquatorAsComputedByHand) {
  const RunResult plain =
      run_gcnav(RunOptions{.args = {"--every=20"}, .input = kEquatorLeg});
  ASSERT_EQ(plain.exit_code(), 0) << plain.err;

  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> leg_lines;
    std::vector<std::string> suffixes;  // of the lines at 20 and 40 nm
  };
  const Case cases[] = {
      // 20 nm at 8 knots: 2 h 30 min; 60 nm: 7 h 30 min.
      {{"--speed=8"},
       {"Time on passage    0 d  7 h 30 min at   8.00 knots"},
       {", after    0 d  2 h 30 min", ", after    0 d  5 h  0 min"}},
      // Over the year's end.
      {{"--speed=8", "--depart=2027-12-31T20:00Z"},
       {"Time on passage    0 d  7 h 30 min at   8.00 knots",
        "Departure time   2027-12-31 20:00Z", "Arrival time     2028-01-01 03:30Z"},
       {", ETA 2027-12-31 22:30Z", ", ETA 2028-01-01 01:00Z"}},
      // From a clock 8 h 30 min ahead of UTC, given as the next word.
      {{"--speed", "8", "--depart", "2028-01-01 05:00+08:30"},
       {"Time on passage    0 d  7 h 30 min at   8.00 knots",
        "Departure time   2027-12-31 20:30Z", "Arrival time     2028-01-01 04:00Z"},
       {", ETA 2027-12-31 23:00Z", ", ETA 2028-01-01 01:30Z"}},
      // Seconds round to the nearest minute: 12:29:30 + 150 min is 15:00.
      {{"--depart=2028-02-29T12:29:30-00:00", "--speed=8"},
       {"Time on passage    0 d  7 h 30 min at   8.00 knots",
        "Departure time   2028-02-29 12:30Z", "Arrival time     2028-02-29 20:00Z"},
       {", ETA 2028-02-29 15:00Z", ", ETA 2028-02-29 17:30Z"}},
      // A slow boat: 60 nm at 0.01 knots is 6000 h, 250 days, from the leap day.
      {{"--speed=0.01", "--depart=2028-02-29T00:00Z"},
       {"Time on passage  250 d  0 h  0 min at   0.01 knots",
        "Departure time   2028-02-29 00:00Z", "Arrival time     2028-11-05 00:00Z"},
       {", ETA 2028-05-22 08:00Z", ", ETA 2028-08-13 16:00Z"}},
      // The calendar's end: after it, no date is made up.
      {{"--speed=0.01", "--depart=9999-10-01T00:00Z"},
       {"Time on passage  250 d  0 h  0 min at   0.01 knots",
        "Departure time   9999-10-01 00:00Z", "Arrival time     after 9999-12-31 23:59Z"},
       {", ETA 9999-12-23 08:00Z", ", ETA after 9999-12-31 23:59Z"}},
      // The slowest speed taken, 0.005 knots, written as 0.01 (the double
      // nearest 0.005 lies above it): 60 nm take 12000 h, 500 days.
      {{"--speed=0.005"},
       {"Time on passage  500 d  0 h  0 min at   0.01 knots"},
       {", after  166 d 16 h  0 min", ", after  333 d  8 h  0 min"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = c.args;
    args.push_back("--every=20");
    const RunResult run = run_gcnav(RunOptions{.args = args, .input = kEquatorLeg});
    EXPECT_EQ(run.exit_code(), 0) << c.args[0];
    EXPECT_EQ(run.err, "") << c.args[0];
    EXPECT_EQ(run.out, with_times(plain.out, c.leg_lines, c.suffixes)) << c.args[0];
  }
}

// A direct problem: the time after its arrival lines.
TEST(Passage, DirectProblemTimeFollowsItsArrival) {
  const std::string problem = "0.00.00\n0.00.00\n90.00.00\n-30\n";
  const RunResult plain = run_gcnav(RunOptions{.input = problem});
  const RunResult run = run_gcnav(
      RunOptions{.args = {"--speed=12", "--depart=2027-03-31T23:00Z"}, .input = problem});
  EXPECT_EQ(run.exit_code(), 0) << run.err;
  // Sailed backwards, 30 nm are still 2 h 30 min.
  EXPECT_EQ(run.out, plain.out +
                         "Time on passage    0 d  2 h 30 min at  12.00 knots\n"
                         "Departure time   2027-03-31 23:00Z\n"
                         "Arrival time     2027-04-01 01:30Z\n");
}

// Three legs, inverse and direct, joined end to end: the times run on from
// leg to leg, and the totals follow the last.
TEST(Passage, VoyageRunsOnAcrossItsLegs) {
  const std::string voyage = kEquatorLeg +                                // 60 nm
                             "0.00.00\n1.00.00\n90.00.00\n30\n" +         // 30 nm east
                             "0.00.00\n1.30.00\n\n0.00.00\n2.00.00\n\n";  // 30 nm
  const RunResult plain = run_gcnav(RunOptions{.args = {"--every=20"}, .input = voyage});
  const RunResult run = run_gcnav(RunOptions{
      .args = {"--voyage", "--speed=8", "--every=20", "--depart=2028-02-28T12:00Z"},
      .input = voyage});
  EXPECT_EQ(run.exit_code(), 0);
  EXPECT_EQ(run.err, "");

  std::string expected;
  std::size_t table_line = 0;
  const char* const suffixes[] = {", ETA 2028-02-28 14:30Z", ", ETA 2028-02-28 17:00Z",
                                  ", ETA 2028-02-29 01:45Z"};
  for (const std::string_view line : lines_of(plain.out, Newline::dropped)) {
    expected += line;
    if (line.starts_with("(")) {
      if (table_line == std::size(suffixes)) {
        ADD_FAILURE() << "more table lines than hand-computed times";
        break;
      }
      expected += suffixes[table_line++];
    }
    expected += '\n';
    if (line.starts_with("Heading of arrival") && table_line == 0) {
      expected +=
          "Time on passage    0 d  7 h 30 min at   8.00 knots\n"
          "Departure time   2028-02-28 12:00Z\nArrival time     2028-02-28 19:30Z\n";
    } else if (line.starts_with("Arrival at longitude")) {
      expected +=
          "Time on passage    0 d  3 h 45 min at   8.00 knots\n"
          "Departure time   2028-02-28 19:30Z\nArrival time     2028-02-28 23:15Z\n";
    } else if (line.starts_with("Heading of arrival")) {
      expected +=
          "Time on passage    0 d  3 h 45 min at   8.00 knots\n"
          "Departure time   2028-02-28 23:15Z\nArrival time     2028-02-29 03:00Z\n";
    }
  }
  EXPECT_EQ(table_line, std::size(suffixes));
  expected +=
      "Voyage of 3 legs   120.000 naut. miles,   222.240 km,   138.123 miles\n"
      "Time on passage    0 d 15 h  0 min at   8.00 knots\n"
      "Arrival time     2028-02-29 03:00Z\n";
  EXPECT_EQ(run.out, expected);

  // Without a speed, the totals alone; one leg is a voyage of 1 leg.
  const RunResult distance_only =
      run_gcnav(RunOptions{.args = {"--voyage"}, .input = kEquatorLeg});
  const RunResult one_leg = run_gcnav(RunOptions{.input = kEquatorLeg});
  EXPECT_EQ(distance_only.out,
            one_leg.out +
                "Voyage of 1 leg    60.000 naut. miles,   111.120 km,    69.062 miles\n");
}

// A leg that departs away from where the one before arrived is said at its
// first line, naming both legs and the gap; under --strict it is an error and
// the leg is left out, and the voyage goes on from the last leg it holds.
TEST(Passage, LegsThatDoNotJoin) {
  const std::string second = "0.00.00\n1.00.36\n\n0.00.00\n2.00.00\n\n";  // 0.6 nm off
  const std::string third = "0.00.00\n1.00.00\n\n0.00.00\n3.00.00\n\n";   // joins leg 1
  const std::string input = kEquatorLeg + second + third;

  const RunResult warned = run_gcnav(RunOptions{.args = {"--voyage"}, .input = input});
  EXPECT_EQ(warned.exit_code(), 0);
  EXPECT_EQ(
      warned.err,
      "gcnav: standard input:7: warning: leg 2 departs 0.600 naut. miles from where "
      "leg 1 arrived; the leg is sailed from its own departure and the gap is left "
      "out of the voyage\n"
      "gcnav: standard input:13: warning: leg 3 departs 60.000 naut. miles from "
      "where leg 2 arrived; the leg is sailed from its own departure and the gap is "
      "left out of the voyage\n");
  const RunResult all = run_gcnav(RunOptions{.input = input});
  EXPECT_EQ(warned.out,
            all.out +
                "Voyage of 3 legs   239.400 naut. miles,   443.369 km,   275.556 "
                "miles\n");

  const RunResult strict =
      run_gcnav(RunOptions{.args = {"--voyage", "--strict"}, .input = input});
  EXPECT_EQ(strict.exit_code(), 1);
  EXPECT_EQ(strict.err,
            "gcnav: standard input:7: error: leg 2 departs 0.600 naut. miles from where "
            "leg 1 arrived; the legs of a voyage must join (within 0.01 naut. miles)\n");
  const RunResult kept = run_gcnav(RunOptions{.input = kEquatorLeg + third});
  EXPECT_EQ(strict.out,
            kept.out +
                "Voyage of 2 legs   180.000 naut. miles,   333.360 km,   207.185 "
                "miles\n");

  // A second of arc of longitude on the equator is 0.0167 nm: more than the
  // 0.01 nm a joint may be off.
  const RunResult second_off = run_gcnav(
      RunOptions{.args = {"--voyage"},
                 .input = kEquatorLeg + "0.00.00\n1.00.01\n\n0.00.00\n2.00.00\n\n"});
  EXPECT_NE(second_off.err.find("leg 2 departs 0.017 naut. miles from where leg 1"),
            std::string::npos)
      << second_off.err;
}

// A voyage cut short has no totals: the run failed.
TEST(Passage, VoyageCutShortHasNoTotals) {
  const RunResult run = run_gcnav(
      RunOptions{.args = {"--voyage", "--speed=6"}, .input = kEquatorLeg + "0.00.00\n"});
  EXPECT_EQ(run.exit_code(), 1);
  EXPECT_EQ(run.out.find("Voyage of"), std::string::npos) << run.out;
}

// The voyage above as one route: 20 nm at 8 knots are 2 h 30 min, a direct
// leg's route has a point every interval, and each joint is one point.
TEST(Passage, RouteFilesCarryTheTimesComputedByHand) {
  const std::string voyage =
      kEquatorLeg + "0.00.00\n1.00.00\n90.00.00\n30\n";  // 60 nm, then 30 nm east
  TempDir directory;
  const RunResult run = run_gcnav(RunOptions{
      .args = {"--voyage", "--every=20", "--speed=8", "--depart=2027-12-31T20:00Z",
               "--csv=v.csv", "--gpx=v.gpx", "--geojson=v.json"},
      .input = voyage,
      .directory = directory.path().string()});
  ASSERT_EQ(run.exit_code(), 0) << run.err;
  EXPECT_EQ(gcnav_test::read_file(directory / "v.csv"),
            "route,point,latitude,longitude,distance_nm,heading,elapsed_h,eta\r\n"
            "1,1,0.0000000,0.0000000,0.0000,90.0000,0.000,2027-12-31T20:00:00Z\r\n"
            "1,2,0.0000000,0.3333333,20.0000,90.0000,2.500,2027-12-31T22:30:00Z\r\n"
            "1,3,0.0000000,0.6666667,40.0000,90.0000,5.000,2028-01-01T01:00:00Z\r\n"
            "1,4,0.0000000,1.0000000,60.0000,90.0000,7.500,2028-01-01T03:30:00Z\r\n"
            "1,5,0.0000000,1.3333333,80.0000,90.0000,10.000,2028-01-01T06:00:00Z\r\n"
            "1,6,0.0000000,1.5000000,90.0000,90.0000,11.250,2028-01-01T07:15:00Z\r\n");
  const std::string gpx = gcnav_test::read_file(directory / "v.gpx");
  EXPECT_NE(
      gpx.find(" <rte>\n  <name>0\u00B000'00\" N 0\u00B000'00\" E to 0\u00B000'00\" "
               "N 1\u00B030'00\" E, 2 legs</name>\n  <number>1</number>\n"
               "  <rtept lat=\"0.0000000\" lon=\"0.0000000\"><time>2027-12-31T20:00:00Z"
               "</time><name>1-001</name>"),
      std::string::npos)
      << gpx;
  EXPECT_NE(
      gpx.find("<rtept lat=\"0.0000000\" lon=\"1.5000000\"><time>2028-01-01T07:15:00Z"
               "</time><name>1-006</name>"),
      std::string::npos)
      << gpx;
  const std::string geojson = gcnav_test::read_file(directory / "v.json");
  EXPECT_NE(
      geojson.find(
          "\"distance_nm\":90.0000,\"departure_heading\":90.0000,\"arrival_heading\":"
          "90.0000,\"speed_kn\":8,\"duration_h\":11.250,\"departure_time\":\"2027-12-"
          "31T20:00:00Z\",\"arrival_time\":\"2028-01-01T07:15:00Z\",\"coordTimes\":["
          "\"2027-12-31T20:00:00Z\",\"2027-12-31T22:30:00Z\",\"2028-01-01T01:00:00Z\","
          "\"2028-01-01T03:30:00Z\",\"2028-01-01T06:00:00Z\",\"2028-01-01T07:15:00Z\"]},"
          "\"geometry\":{\"type\":\"LineString\",\"coordinates\":[[0.0000000,0.0000000]"
          ","),
      std::string::npos)
      << geojson;

  // A speed alone gives no times of day: the GPX is as without it, the CSV
  // gains elapsed_h only; past the calendar a point has no time.
  const RunResult plain = run_gcnav(RunOptions{.args = {"--every=20", "--gpx=plain.gpx"},
                                               .input = kEquatorLeg,
                                               .directory = directory.path().string()});
  const RunResult timed = run_gcnav(RunOptions{
      .args = {"--every=20", "--speed=8", "--gpx=timed.gpx", "--csv=timed.csv"},
      .input = kEquatorLeg,
      .directory = directory.path().string()});
  ASSERT_EQ(timed.exit_code(), 0) << timed.err;
  EXPECT_EQ(gcnav_test::read_file(directory / "timed.gpx"),
            gcnav_test::read_file(directory / "plain.gpx"));
  EXPECT_EQ(gcnav_test::read_file(directory / "timed.csv"),
            "route,point,latitude,longitude,distance_nm,heading,elapsed_h\r\n"
            "1,1,0.0000000,0.0000000,0.0000,90.0000,0.000\r\n"
            "1,2,0.0000000,0.3333333,20.0000,90.0000,2.500\r\n"
            "1,3,0.0000000,0.6666667,40.0000,90.0000,5.000\r\n"
            "1,4,0.0000000,1.0000000,60.0000,90.0000,7.500\r\n");
  const RunResult late =
      run_gcnav(RunOptions{.args = {"--every=20", "--speed=0.01",
                                    "--depart=9999-10-01T00:00Z", "--csv=late.csv"},
                           .input = kEquatorLeg,
                           .directory = directory.path().string()});
  ASSERT_EQ(late.exit_code(), 0) << late.err;
  EXPECT_EQ(gcnav_test::read_file(directory / "late.csv"),
            "route,point,latitude,longitude,distance_nm,heading,elapsed_h,eta\r\n"
            "1,1,0.0000000,0.0000000,0.0000,90.0000,0.000,9999-10-01T00:00:00Z\r\n"
            "1,2,0.0000000,0.3333333,20.0000,90.0000,2000.000,9999-12-23T08:00:00Z\r\n"
            "1,3,0.0000000,0.6666667,40.0000,90.0000,4000.000,\r\n"
            "1,4,0.0000000,1.0000000,60.0000,90.0000,6000.000,\r\n");
}

struct UsageError {
  std::vector<std::string> args;
  std::string message;  // between "gcnav: " and "; see 'gcnav --help'"
};

TEST(Passage, UsageErrorsNameTheValueAndWriteNothing) {
  const std::string speed =
      "--speed takes the speed in knots, a number from 0.005 (written 0.01) up to "
      "1000000, not ";
  const std::string depart =
      "--depart takes a date and time with its zone, as 2027-01-05T08:00Z or "
      "'2027-01-05 08:00+01:00', not ";
  const UsageError cases[] = {
      {{"--speed=0"}, speed + "'0'"},
      {{"--speed=-6"}, speed + "'-6'"},
      {{"--speed=inf"}, speed + "'inf'"},
      {{"--speed=nan"}, speed + "'nan'"},
      {{"--speed=1e-400"}, speed + "'1e-400'"},
      // Below 0.005 knots the report would write the speed as 0.00.
      {{"--speed=1e-300"}, speed + "'1e-300'"},
      {{"--speed=0.0049999"}, speed + "'0.0049999'"},
      {{"--speed=2e6"}, speed + "'2e6'"},
      {{"--speed=10kn"}, speed + "'10kn'"},
      {{"--speed= 10"}, speed + "' 10'"},
      {{"--speed=6,5"}, speed + "'6,5'"},
      {{"--speed="}, speed + "''"},
      {{"--depart=2027-01-05T08:00Z"},
       "--depart needs --speed: the times follow from the speed"},
      {{"--speed=6", "--depart=25:00"}, depart + "'25:00'"},
      {{"--speed=6", "--depart=2027-1-5T08:00Z"}, depart + "'2027-1-5T08:00Z'"},
      {{"--speed=6", "--depart=2027-01-05T08:00Zulu"}, depart + "'2027-01-05T08:00Zulu'"},
      {{"--speed=6", "--depart=2027-01-05T08:00+1"}, depart + "'2027-01-05T08:00+1'"},
      {{"--speed=6", "--depart=2027-01-05T08:00:00.5Z"},
       depart + "'2027-01-05T08:00:00.5Z'"},
      {{"--speed=6", "--depart=2027-01-05T08:00"},
       "--depart needs the zone of '2027-01-05T08:00': add Z for UTC or the offset from "
       "UTC, as +01:00"},
      {{"--speed=6", "--depart=2027-02-30T00:00Z"},
       "--depart: '2027-02-30T00:00Z' is no day of the calendar: 2027-02 has 28 days"},
      {{"--speed=6", "--depart=2100-02-29T00:00Z"},
       "--depart: '2100-02-29T00:00Z' is no day of the calendar: 2100-02 has 28 days"},
      {{"--speed=6", "--depart=2027-13-01T00:00Z"},
       "--depart: '2027-13-01T00:00Z' is no day of the calendar: the months run from 01 "
       "to 12"},
      {{"--speed=6", "--depart=2027-01-05T25:00Z"},
       "--depart: '2027-01-05T25:00Z' is no time of day (hours 00-23, minutes and "
       "seconds "
       "00-59, offsets within 23:59)"},
      {{"--speed=6", "--depart=2016-12-31T23:59:60Z"},
       "--depart: '2016-12-31T23:59:60Z' is no time of day (hours 00-23, minutes and "
       "seconds 00-59, offsets within 23:59)"},
      {{"--speed=6", "--depart=2027-01-05T08:00+24:00"},
       "--depart: '2027-01-05T08:00+24:00' is no time of day (hours 00-23, minutes and "
       "seconds 00-59, offsets within 23:59)"},
      {{"--speed=6", "--depart=0000-12-31T00:00Z"},
       "--depart: '0000-12-31T00:00Z' falls outside the years 0001 to 9999 in UTC"},
      {{"--speed=6", "--depart=0001-01-01T00:30+01:00"},
       "--depart: '0001-01-01T00:30+01:00' falls outside the years 0001 to 9999 in UTC"},
      {{"--speed=6", "--depart=9999-12-31T23:30-01:00"},
       "--depart: '9999-12-31T23:30-01:00' falls outside the years 0001 to 9999 in UTC"},
      // Times are written to the minute, halves up: the calendar's last half
      // minute would be written as after its end.
      {{"--speed=6", "--depart=9999-12-31T23:59:30Z"},
       "--depart: '9999-12-31T23:59:30Z' rounds to the minute after 9999-12-31 23:59Z, "
       "the last the calendar writes"},
      {{"--speed=6", "--depart=9999-12-31T23:59:59Z"},
       "--depart: '9999-12-31T23:59:59Z' rounds to the minute after 9999-12-31 23:59Z, "
       "the last the calendar writes"},
      {{"--speed=6", "--depart=9999-12-31T22:59:30-01:00"},
       "--depart: '9999-12-31T22:59:30-01:00' rounds to the minute after 9999-12-31 "
       "23:59Z, the last the calendar writes"},
      {{"--voyage=yes"}, "option '--voyage' takes no value"},
  };
  for (const UsageError& c : cases) {
    TempDir directory;
    write_file(directory / "voyage.txt", kEquatorLeg);
    std::vector<std::string> args = c.args;
    args.push_back("voyage.txt");
    args.push_back("report.txt");
    const RunResult run = run_gcnav(RunOptions{
        .args = args, .input = kEquatorLeg, .directory = directory.path().string()});
    const std::string shown = c.args.back();
    EXPECT_EQ(run.exit_code(), 2) << shown;
    EXPECT_EQ(run.out, "") << shown;
    EXPECT_EQ(run.err, "gcnav: " + c.message + "; see 'gcnav --help'\n") << shown;
    EXPECT_FALSE(fs::exists(directory / "report.txt")) << shown;
  }
  // The edges of the calendar, in UTC, are times.
  for (const char* time :
       {"0001-01-01T00:00Z", "9999-12-31T23:59:29Z", "0001-01-01T01:00+01:00",
        "2027-01-05T08:00+0100", "2027-01-05t08:00z"}) {
    const RunResult run = run_gcnav(RunOptions{
        .args = {"--speed=6", std::string("--depart=") + time}, .input = kEquatorLeg});
    EXPECT_EQ(run.exit_code(), std::string_view(time).ends_with("z") ? 2 : 0) << time;
  }
}

// Every time of seeded voyages on both earths, against Python's datetime and
// GeodSolve's lengths of the legs (a composite track's as its report prints
// it), in the report and in the route files (the GPX validated by xmllint
// and read back by gpsbabel).
TEST(Passage, EveryTimeAgreesWithPythonsDatetime) {
  if (std::system("GeodSolve --version > /dev/null 2>&1") != 0 ||
      std::system("xmllint --version > /dev/null 2>&1") != 0 ||
      std::system("gpsbabel -V > /dev/null 2>&1") != 0) {
    GTEST_SKIP() << "GeodSolve, xmllint or gpsbabel is not installed";
  }
  for (const char* earth : {"sphere", "wgs84"}) {
    for (const char* seed : {"1", "2"}) {
      const std::string command = "python3 '" + (kData / "check_passage.py").string() +
                                  "' '" + GCNAV_BINARY + "' " + earth + " " + seed +
                                  " 2>&1";
      const RunResult run =
          gcnav_test::run_shell(command, {.stall_ms = gcnav_test::kOracleTimeoutMs});
      const std::string& out = run.out;
      EXPECT_EQ(run.exit_code(), 0) << out;
      EXPECT_NE(out.find("; 0 mismatches"), std::string::npos) << out;
      std::printf("%s", out.c_str());
    }
  }
}

}  // namespace
