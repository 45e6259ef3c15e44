// End-to-end tests of the gcnav binary in echo mode: files and pipes, byte for
// byte against reports derived by hand (the degree sign is the byte 0xF8).
//
// Each fixture tests/fixtures/NAME.txt holds problems and NAME.expected the
// report they must give. The derivation of every expected report is noted
// where the fixture is listed below. Figures used throughout:
//   - one nautical mile is one minute of arc, so a track of n nautical miles
//     along the equator or a meridian changes the longitude or latitude by
//     n minutes;
//   - kilometres = nautical miles x 1.852, statute miles = km / 1.609;
//   - table line k stands k x 10 nm from the departure (k x d/5 when the
//     whole distance d is under 10 nm), shows round(k x 18.52) km and
//     100 k x step / d percent, to one decimal.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "report_lines.h"
#include "run_gcnav.h"
#include "warnings.h"

namespace {

using gcnav_test::read_file;
using gcnav_test::run_gcnav;
using gcnav_test::RunOptions;
using gcnav_test::RunResult;
using gcnav_test::StdoutTo;
using gcnav_test::TempDir;
using gcnav_test::write_file;

using gcnav_test::kFixtures;

using gcnav_test::arrival_heading_line;
using gcnav_test::arrival_latitude_line;
using gcnav_test::arrival_line;
using gcnav_test::arrival_longitude_line;
using gcnav_test::departure_heading_line;
using gcnav_test::departure_line;
using gcnav_test::distance_line;
using gcnav_test::heading_field;
using gcnav_test::position_field;
using gcnav_test::waypoint_line;
using gcnav_test::waypoint_line_start;

std::string input_of(const std::string& name) {
  return read_file(kFixtures / (name + ".txt"));
}
std::string expected_of(const std::string& name) {
  return read_file(kFixtures / (name + ".expected"));
}

std::string with_crlf(const std::string& text) {
  std::string crlf;
  for (char c : text) {
    if (c == '\n') crlf += '\r';
    crlf += c;
  }
  return crlf;
}

int count_lines(const std::string& text) {
  return static_cast<int>(gcnav_test::lines_of(text).size());
}

// ---------------------------------------------------------------------------
// Fixtures, each run four ways: named on the command line with an output
// file, and piped three ways (below).

struct Fixture {
  const char* name;
  // The 100.0 % line a table may end with: it is written only when the
  // running double sum of the steps falls below the distance in its last
  // bits, which the report leaves open. Empty when the table has no such
  // line to decide.
  std::string optional_last_line;
};

const std::vector<Fixture> kFixtureCases = {
    // 0N 0E to 0N 0 35E: 35 nm = 64.820 km = 40.286 miles, heading 90 (E)
    // at both ends; lines at 10, 20, 30 nm: 18.52, 37.04, 55.56 km shown as
    // 19, 37, 56; 10/35, 20/35, 30/35 = 28.6, 57.1, 85.7 %; longitudes 0 10,
    // 0 20, 0 30 E.
    {"equator_east", ""},
    // The same track run westward: headings 270 (W), longitudes 0 35 minus
    // 10, 20, 30 minutes = 0 25, 0 15, 0 5 E.
    {"equator_west", ""},
    // 0N 0E to 0N 1 35E: 95 nm = 175.940 km = 109.347 miles; nine lines at
    // 10 ... 90 nm: 19, 37, 56, 74, 93, 111, 130, 148, 167 km, 10.5 ... 94.7 %,
    // longitudes k x 10 minutes E.
    {"table_95nm_nine_lines", ""},
    // 0N 0E to 0N 0 03E: 3 nm = 5.556 km = 3.453 miles; step 3/5 = 0.6 nm =
    // 36 seconds of longitude; 0.6k x 1.852 = 1.11, 2.22, 3.33, 4.44 km shown
    // as 1, 2, 3, 4; 20, 40, 60, 80 %. A fifth line at 3 nm (5.556 km, 0 03E)
    // only if the sum of five steps comes out below the distance.
    {"table_3nm_fifths",
     waypoint_line(6, 1000, position_field(0, 0, 0, 'N'), position_field(0, 3, 0, 'E'),
                   heading_field(90, 0, 0, "E"))},
    // 0N 45E twice: on the equator the sine of the colatitude is 1 and the
    // square of its cosine (about 4e-33) vanishes beside it, so the
    // spherical law gives cos c = 1 and the distance is exactly 0: no table
    // line. Coincident points give right angles at both ends: 90 (E) twice.
    {"same_point_twice_no_table", ""},
    // Direct: 0N 179 50E, heading 90, 30 nm along the equator: 179 50 + 0 30
    // = 180 20 E, brought back by 360 to 179 40 W.
    {"cross_180_direct", ""},
    // Inverse over 180: 0N 179 55E to 0N 179 40W is 25 nm east (46.300 km,
    // 28.776 miles), heading 90 (E); lines at 10 and 20 nm (40.0, 80.0 %):
    // 179 55 + 0 10 = 180 05 E = 179 55 W, then 179 45 W, still heading E.
    {"cross_180_table", ""},
    // Direct: 80N 10E, heading 0, 1200 nm = 20 degrees: 10 degrees to the
    // pole and 10 down the far meridian, 180 - 10 = 170 W, latitude 80N.
    {"direct_over_pole", ""},
    // cross_180_direct, equator_east, direct_over_pole and equator_west in
    // one file, an empty spare line after each inverse problem: the report
    // is the four reports one after another.
    {"several_problems_spare_lines", ""},
    // Hemisphere letters. Due north or south 60 nm moves the latitude one
    // degree and keeps the longitude: 33 51 S (from "S", "s", and "-..S",
    // which stays south) goes to 32 51 S northward and 34 51 S southward;
    // 151 12 30 W from "W", "w"; N and E change nothing; W on a latitude
    // line, S on a longitude line and W on a heading line change nothing
    // (10N 20E heading 180, echoed as 180, arrives at 9N 20E). Last, an
    // inverse problem from 0 35 W to 0 0 E: east 35 nm as in equator_east,
    // longitudes 0 25, 0 15, 0 5 W.
    {"hemisphere_letters", ""},
    // Reader rules, all direct problems from the equator unless noted:
    // a blank latitude line is 0 and a blank heading line is 0 (north, not
    // the inverse problem): 60 nm north is 1N. Latitude -0.30 is 0 30 S, one
    // degree north of it is 0 30 N. Headings -90 and 450 echo as entered,
    // with W and E; 60 nm on them is 1W and 1E. An empty distance line is
    // 1000 nm = 16 40 E; 0 and -0.01 become 1/60 nm = 0 0 1 E. "12:30:15"
    // is 12 30 15 and "5.75" is 5 degrees 75 minutes = 6 15 E; one degree
    // north gives 13 30 15 N. 30.5 nm east is 0 30 30 E.
    {"reader_edge_cases", ""},
    // Numbers beyond range: inf, nan, 1e999 and -1e999 count as no number,
    // 1000 nm = 16 40 E; 1e-999 underflows to 0 and becomes 1/60 nm =
    // 0 0 1 E. Longitude -99999 saturates to -32767 degrees; 60 nm north
    // reaches 1N, and the longitude is corrected by one turn only: -32767 +
    // 360 = 32407 W.
    {"out_of_range_numbers", ""},
    // Direct problems sailed backwards or past half the circumference:
    // 15000 nm east from 0N 0E = 250 degrees, which is 110 W; -25 nm on 045
    // is 25 nm on 225: lat asin(sin 25' cos 225) = -0 17 40.7, longitude
    // -0 17 40.7 (both 41 S / W); from 89 59N (1 nm from the pole) -600 nm
    // on 090 is 600 nm on 270: cos c = cos 1' cos 10 gives 79 59 59.95N (80N),
    // cos B = cos 10 sin 1' / sin c gives 89 54 19.7 W (GeographicLib on a
    // sphere agrees); 22200 nm east = 370 degrees = 10 E.
    {"sailed_backwards_or_past_half", ""},
};

void PrintTo(const Fixture& fixture, std::ostream* os) { *os << fixture.name; }

// The report matches the fixture, with or without its optional last line.
testing::AssertionResult report_matches(const Fixture& fixture,
                                        const std::string& actual) {
  const std::string expected = expected_of(fixture.name);
  if (actual == expected) return testing::AssertionSuccess();
  const std::string optional = fixture.optional_last_line;
  if (!optional.empty() && actual == expected + optional)
    return testing::AssertionSuccess();
  return testing::AssertionFailure() << "expected:\n"
                                     << expected << "\nactual:\n"
                                     << actual;
}

// Some fixtures hold doubtful values on purpose (a blank latitude, minutes of
// 75, a distance of inf, a part beyond 16 bits, hemisphere letters of the
// wrong kind, a distance beyond once round the earth): gcnav warns of them
// on standard error and changes nothing else. The others give no message.
testing::AssertionResult errors_fit(const Fixture& fixture, const std::string& errors) {
  const std::string name = fixture.name;
  if (name != "reader_edge_cases" && name != "out_of_range_numbers" &&
      name != "hemisphere_letters" && name != "sailed_backwards_or_past_half") {
    if (errors.empty()) return testing::AssertionSuccess();
    return testing::AssertionFailure() << "standard error: " << errors;
  }
  if (errors.empty()) return testing::AssertionFailure() << "no warning";
  return gcnav_test::only_warnings(errors);
}

class FixtureReport : public testing::TestWithParam<Fixture> {};

TEST_P(FixtureReport, FileArgumentsGiveExpectedReportInOutputFile) {
  TempDir dir;
  write_file(dir / "problems.txt", input_of(GetParam().name));
  const RunResult run = run_gcnav(
      {.args = {(dir / "problems.txt").string(), (dir / "report.txt").string()}});
  EXPECT_EQ(run.exit_code(), 0);
  EXPECT_EQ(run.out, "");
  EXPECT_TRUE(errors_fit(GetParam(), run.err));
  EXPECT_TRUE(report_matches(GetParam(), read_file(dir / "report.txt")));
}

INSTANTIATE_TEST_SUITE_P(Fixtures, FixtureReport, testing::ValuesIn(kFixtureCases),
                         [](const testing::TestParamInfo<Fixture>& named) {
                           return std::string(named.param.name);
                         });

// The same fixtures through a pipe, as they are, with CR LF line ends, and in
// a locale whose decimal point is a comma.
struct PipedWay {
  const char* name;
  bool crlf;
  bool comma_locale;
};

// CR LF regression: such files once spilled every value into the next line
// and ended the run at the stray LF after the pause. Comma regression guard:
// a distance such as 30.5 must not read as 30 where the user's locale writes
// decimal commas, and nothing printed may take a comma.
const PipedWay kPipedWays[] = {
    {"Pipe", false, false},
    {"CrLfLineEnds", true, false},
    {"CommaDecimalLocale", false, true},
};

class PipedFixtureReport : public testing::TestWithParam<std::tuple<Fixture, PipedWay>> {
};

TEST_P(PipedFixtureReport, GivesExpectedReport) {
  const auto& [fixture, way] = GetParam();
  std::vector<std::string> environment;
  if (way.comma_locale) {
    environment = gcnav_test::comma_locale_environment();
    if (environment.empty())
      GTEST_SKIP() << "no locale with a decimal comma could be made";
  }
  const std::string input = input_of(fixture.name);
  const RunResult run = run_gcnav(
      {.input = way.crlf ? with_crlf(input) : input, .environment = environment});
  EXPECT_EQ(run.exit_code(), 0);
  EXPECT_TRUE(errors_fit(fixture, run.err));
  EXPECT_TRUE(report_matches(fixture, run.out));
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, PipedFixtureReport,
    testing::Combine(testing::ValuesIn(kFixtureCases), testing::ValuesIn(kPipedWays)),
    [](const testing::TestParamInfo<std::tuple<Fixture, PipedWay>>& named) {
      return std::string(std::get<0>(named.param).name) + "_" +
             std::get<1>(named.param).name;
    });

// ---------------------------------------------------------------------------
// The track over the North Pole, 45N 0E to 45N 180W.

// Line k of the table stands 10k nm from the departure. The whole track is
// 5400 nm: 2700 nm (45 degrees) up the meridian 0 to the pole, reached at
// k = 270, then 2700 nm down the meridian 180. The latitude rises 10' a line
// to the pole and falls 10' a line after it; the distance run is 18.52k km
// (1852k mod 100 is even, never the tie 50) and the share is 100k / 540 =
// 50k / 27 tenths of a percent (27 is odd: never a tie).
std::string pole_line_start(int k) {
  const int km = (1852 * k + 50) / 100;
  const int tenths = (100 * k + 27) / 54;
  const int minutes_of_latitude = k <= 270 ? 45 * 60 + 10 * k : 135 * 60 - 10 * k;
  return waypoint_line_start(km, tenths) +
         position_field(minutes_of_latitude / 60, minutes_of_latitude % 60, 0, 'N') + " ";
}

// Distance 90 degrees of arc: 5400 nm, 10000.800 km, 10000.8 / 1.609 =
// 6215.538 miles.
const std::string kPoleToPoleDistance = distance_line(5400000, 10000800, 6215538);

TEST(TrackOverPole, HeaderAndEveryTableLineFollowTheMeridians) {
  const RunResult run = run_gcnav({.input = input_of("track_over_pole_45n")});
  ASSERT_EQ(run.exit_code(), 0);
  const std::vector<std::string_view> lines = gcnav_test::lines_of(run.out);
  ASSERT_GE(lines.size(), 5U);
  // The difference of longitude is -pi, whose sine is a tiny negative number: the
  // departure angle 0 is reflected to 360 (N); the arrival heading is 180 (S).
  EXPECT_EQ(lines[0],
            departure_line(position_field(45, 0, 0, 'N'), position_field(0, 0, 0, 'E')));
  EXPECT_EQ(lines[1],
            arrival_line(position_field(45, 0, 0, 'N'), position_field(180, 0, 0, 'W')));
  EXPECT_EQ(lines[2], kPoleToPoleDistance);
  EXPECT_EQ(lines[3], departure_heading_line(heading_field(360, 0, 0, "N")));
  EXPECT_EQ(lines[4], arrival_heading_line(heading_field(180, 0, 0, "S")));

  // 539 lines at 10 ... 5390 nm, and a 540th at 5400 nm (100.0 %) only if
  // the running sum of 540 steps falls below the distance in its last bits.
  const int table_lines = static_cast<int>(lines.size()) - 5;
  EXPECT_TRUE(table_lines == 539 || table_lines == 540) << table_lines;
  for (int k = 1; k <= table_lines; ++k) {
    const std::string_view line = lines[static_cast<std::size_t>(4 + k)];
    const std::string start = pole_line_start(k);
    ASSERT_EQ(line.substr(0, start.size()), start) << "line " << k;
    // Within 5 degrees of the pole the half-angle formula leaves the heading
    // and the longitude to the last bits of a nearly degenerate triangle;
    // only the position along the meridian is checked there.
    if (k > 240 && k < 300) continue;
    if (k < 270) {
      // Northbound on meridian 0. The heading is 0 or its reflection 360,
      // as the sign of a difference of longitude of a few 1e-8 rad falls.
      const std::string rest{line.substr(start.size())};
      const std::string meridian =
          position_field(0, 0, 0, 'E') + gcnav_test::kWaypointHeadingLabel;
      EXPECT_TRUE(rest == meridian + heading_field(0, 0, 0, "N") + "\n" ||
                  rest == meridian + heading_field(360, 0, 0, "N") + "\n")
          << "line " << k << ": " << line;
    } else {
      EXPECT_EQ(line, start + position_field(180, 0, 0, 'W') +
                          gcnav_test::kWaypointHeadingLabel +
                          heading_field(180, 0, 0, "S") + "\n")
          << "line " << k;
    }
  }
}

TEST(TrackOverPole, ArrivalGivenAs180EastLeavesDepartureHeadingUnreflected) {
  // The difference of longitude is +pi, whose sine is a tiny positive
  // number: nothing is reflected and the departure heading prints as 0 (N).
  const RunResult run = run_gcnav({.input = "45\n0\n\n45\n180\n\n"});
  ASSERT_EQ(run.exit_code(), 0);
  const std::vector<std::string_view> lines = gcnav_test::lines_of(run.out);
  ASSERT_GE(lines.size(), 5U);
  EXPECT_EQ(lines[1],
            arrival_line(position_field(45, 0, 0, 'N'), position_field(180, 0, 0, 'E')));
  EXPECT_EQ(lines[2], kPoleToPoleDistance);
  EXPECT_EQ(lines[3], departure_heading_line(heading_field(0, 0, 0, "N")));
  EXPECT_EQ(lines[4], arrival_heading_line(heading_field(180, 0, 0, "S")));
}

// ---------------------------------------------------------------------------
// Command-line arguments.

TEST(Arguments, OneArgumentReadsThatFileAndWritesStandardOutput) {
  TempDir dir;
  write_file(dir / "problems.txt", input_of("several_problems_spare_lines"));
  const RunResult run = run_gcnav(
      {.args = {(dir / "problems.txt").string()}, .input = input_of("equator_east")});
  EXPECT_EQ(run.exit_code(), 0);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out, expected_of("several_problems_spare_lines"));
}

TEST(Arguments, MissingInputFileIsReportedAndStandardInputRead) {
  TempDir dir;
  const RunResult run = run_gcnav({.args = {"x.txt"},
                                   .input = input_of("equator_east"),
                                   .directory = dir.path().string()});
  EXPECT_EQ(run.exit_code(), 0);
  EXPECT_EQ(run.err,
            "gcnav: cannot open input file 'x.txt': No such file or directory; reading "
            "standard input\n");
  EXPECT_EQ(run.out, expected_of("equator_east"));
}

TEST(Arguments, UncreatableOutputFileIsReportedAndResultsGoToStandardOutput) {
  TempDir dir;
  write_file(dir / "problems.txt", input_of("cross_180_direct"));
  const RunResult run = run_gcnav({.args = {"problems.txt", "no_such_dir/report.txt"},
                                   .directory = dir.path().string()});
  EXPECT_EQ(run.exit_code(), 0);
  EXPECT_EQ(run.out, expected_of("cross_180_direct"));
  // One line naming the file and the reason.
  EXPECT_EQ(count_lines(run.err), 1) << run.err;
  EXPECT_EQ(run.err.rfind("gcnav: ", 0), 0U) << run.err;
  EXPECT_NE(run.err.find("no_such_dir/report.txt"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("No such file or directory"), std::string::npos) << run.err;
}

TEST(Arguments, AThirdFileNameIsAUsageError) {
  TempDir dir;
  write_file(dir / "problems.txt", input_of("equator_west"));
  const RunResult run =
      run_gcnav({.args = {"problems.txt", "report.txt", "extra.txt", "more"},
                 .input = input_of("cross_180_direct"),
                 .directory = dir.path().string()});
  EXPECT_EQ(run.exit_code(), 2);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(
      run.err,
      "gcnav: too many file names: 'extra.txt' is a third (at most INPUT and OUTPUT); "
      "see 'gcnav --help'\n");
  EXPECT_FALSE(std::filesystem::exists(dir / "report.txt"));
  EXPECT_FALSE(std::filesystem::exists(dir / "extra.txt"));
}

TEST(Arguments, OutputFileIsEmptiedEvenWhenNoProblemIsRead) {
  TempDir dir;
  write_file(dir / "empty.txt", "");
  write_file(dir / "report.txt", "an old report\n");
  const RunResult run =
      run_gcnav({.args = {"empty.txt", "report.txt"}, .directory = dir.path().string()});
  EXPECT_EQ(run.exit_code(), 0);
  EXPECT_EQ(read_file(dir / "report.txt"), "");
}

// ---------------------------------------------------------------------------
// How a run ends.

// Piped inputs that each end well (status 0) with the report given and
// nothing on standard error but the warning given, if any.
struct InputAndReport {
  const char* what;
  std::string input;
  std::string expected;
  std::string warning = "";
};

void expect_reports(const std::vector<InputAndReport>& cases) {
  for (const InputAndReport& c : cases) {
    const RunResult run = run_gcnav({.input = c.input});
    EXPECT_EQ(run.exit_code(), 0) << c.what;
    EXPECT_EQ(run.err, c.warning) << c.what;
    EXPECT_EQ(run.out, c.expected) << c.what;
  }
}

// Inputs that end the run of their own accord, with what was reported.
TEST(EndOfRun, EmptyInputOrEmptyLatitudeLineEndsRun) {
  expect_reports({
      {"empty input reports nothing", "", ""},
      {"an empty first line ends the run before later problems",
       "\n" + input_of("cross_180_direct"), ""},
      {"an empty latitude line between problems ends the run",
       input_of("cross_180_direct") + "\n" + input_of("direct_over_pole"),
       expected_of("cross_180_direct")},
  });
}

TEST(EndOfRun, LastLineWithoutNewlineIsAnOrdinaryLine) {
  expect_reports({
      {"direct problem", "0\n179.50\n90\n30", expected_of("cross_180_direct")},
      // The input ends at the pause: the table is still written.
      {"inverse problem, no newline after its last line", "0\n0\n\n0\n0.35",
       expected_of("equator_east")},
      {"inverse problem ending at the pause", "0\n0\n\n0\n0.35\n",
       expected_of("equator_east")},
  });
}

// Regression: a problem cut short by the end of the input was completed from
// the previous line's leftovers and reported as if it had been given.
TEST(EndOfRun, InputEndingInsideProblemIsReportedNotCompleted) {
  const char* const cut_problems[] = {
      "10\n",               // after the departure latitude
      "10\n20\n",           // after the departure longitude
      "10\n20\n90\n",       // direct problem without its distance
      "10\n20\n\n",         // inverse problem without its arrival
      "10\n20\n\n30\n",     // inverse problem without the arrival longitude
      "10\r\n20\r\n90\r\n"  // the same with CR LF line ends
  };
  for (const char* cut : cut_problems) {
    const RunResult run = run_gcnav({.input = input_of("cross_180_direct") + cut});
    EXPECT_EQ(run.exit_code(), 1) << cut;
    EXPECT_EQ(run.out, expected_of("cross_180_direct")) << cut;
    EXPECT_EQ(count_lines(run.err), 1) << cut << run.err;
    EXPECT_EQ(run.err.rfind("gcnav: ", 0), 0U) << run.err;
  }
}

// ---------------------------------------------------------------------------
// Line ends and line lengths.

// A direct problem whose value lines are odd, with the report it gives.
struct OddLines {
  const char* what;
  std::string input;
  std::string departure_latitude, departure_longitude, heading;  // as echoed
  std::string arrival_latitude, arrival_longitude;
};

TEST(LineEnds, OddValueLinesStayOneValueEach) {
  const std::string blanks77(77, ' ');
  const std::string equator = position_field(0, 0, 0, 'N');
  const std::string greenwich = position_field(0, 0, 0, 'E');
  const std::string north = heading_field(0, 0, 0, "N");
  const std::string east = heading_field(90, 0, 0, "E");
  const OddLines cases[] = {
      // "10\r30" is 10 degrees 30 minutes: the CR separates like any non-digit.
      {"lone CR", "10\r30\n0\n0\n60\n", position_field(10, 30, 0, 'N'), greenwich, north,
       position_field(11, 30, 0, 'N'), greenwich},
      // Regression: an 11-character value line spilled its newline into the
      // next value, so a trailing blank turned a direct problem into an
      // inverse one. 60 nm east of 10 30 W along the equator is 9 30 W.
      {"over-long value line", "0\n-010.30.00  \n90\n60\n", equator,
       position_field(10, 30, 0, 'W'), east, equator, position_field(9, 30, 0, 'W')},
      // Characters 79 and 80 are "12": 12 degrees (79 kept would give 1, 81
      // kept would give 123); 60 nm north is one degree more.
      {"80 characters kept", blanks77 + " 1234\n0\n0\n60\n",
       position_field(12, 0, 0, 'N'), greenwich, north, position_field(13, 0, 0, 'N'),
       greenwich},
      // The letter as the 80th character makes the latitude south ...
      {"letter as 80th character", blanks77 + " 5S\n0\n0\n60\n",
       position_field(5, 0, 0, 'S'), greenwich, north, position_field(4, 0, 0, 'S'),
       greenwich},
      // ... and as the 81st it is not looked at.
      {"letter as 81st character", blanks77 + "  5S\n0\n0\n60\n",
       position_field(5, 0, 0, 'N'), greenwich, north, position_field(6, 0, 0, 'N'),
       greenwich},
      // 5 30 then four million blanks and a W far beyond the kept characters:
      // 5 30 E, and the heading and distance lines after it are read as such.
      {"very long line", "0\n5.30" + std::string(4'000'000, ' ') + "W\n90\n30\n", equator,
       position_field(5, 30, 0, 'E'), east, equator, position_field(6, 0, 0, 'E')},
  };
  for (const OddLines& c : cases) {
    const RunResult run = run_gcnav({.input = c.input});
    EXPECT_EQ(run.exit_code(), 0) << c.what;
    EXPECT_EQ(run.out, departure_line(c.departure_latitude, c.departure_longitude) +
                           departure_heading_line(c.heading) +
                           arrival_latitude_line(c.arrival_latitude) +
                           arrival_longitude_line(c.arrival_longitude))
        << c.what;
  }
}

// ---------------------------------------------------------------------------
// The pause before a waypoint table, in a file.

TEST(Pause, TakesOneCharacterOfWhatFollows) {
  expect_reports({
      // The pause takes the "x"; its newline is then an empty latitude line.
      {"a spare line holding a character ends the run after the table",
       "0\n0\n\n0\n0.35\nx\n" + input_of("cross_180_direct"), expected_of("equator_east"),
       "gcnav: standard input:6: warning: the pause before the waypoint table took 'x', "
       "not a line end: the spare line after the problem is missing, and the next "
       "problem lost its first character\n"},
      // Without a spare line "80" loses its 8: the next problem starts at 0N
      // 10E, and 1200 nm north of the equator is 20N.
      {"without a spare line the pause takes the next problem's first character",
       "0\n0\n\n0\n0.35\n" + input_of("direct_over_pole"),
       expected_of("equator_east") +
           departure_line(position_field(0, 0, 0, 'N'), position_field(10, 0, 0, 'E')) +
           departure_heading_line(heading_field(0, 0, 0, "N")) +
           arrival_latitude_line(position_field(20, 0, 0, 'N')) +
           arrival_longitude_line(position_field(10, 0, 0, 'E')),
       "gcnav: standard input:6: warning: the pause before the waypoint table took '8', "
       "not a line end: the spare line after the problem is missing, and the next "
       "problem lost its first character\n"},
  });
}

// ---------------------------------------------------------------------------
// Output that cannot be written.

// An output file on a full device and a closed standard output: one line
// of message and status 1.
TEST(OutputFailure, UnwritableOutputIsReportedWithStatus1) {
  TempDir dir;
  write_file(dir / "problems.txt", input_of("several_problems_spare_lines"));
  const struct {
    const char* what;
    bool needs_full_device;
    RunOptions options;
  } cases[] = {
      {"full device", true, {.args = {(dir / "problems.txt").string(), "/dev/full"}}},
      {"closed standard output",
       false,
       {.input = input_of("several_problems_spare_lines"),
        .stdout_to = StdoutTo::closed}},
  };
  for (const auto& c : cases) {
    if (c.needs_full_device && !std::filesystem::exists("/dev/full")) {
      ADD_FAILURE() << "no /dev/full";  // every Linux has one
      continue;
    }
    const RunResult run = run_gcnav(c.options);
    EXPECT_EQ(run.exit_code(), 1) << c.what;
    EXPECT_EQ(run.out, "") << c.what;
    EXPECT_EQ(count_lines(run.err), 1) << c.what << run.err;
    EXPECT_EQ(run.err.rfind("gcnav: ", 0), 0U) << c.what << run.err;
  }
}

TEST(OutputFailure, PipeWhoseReaderIsGoneEndsRunBySigpipe) {
  const RunResult run = run_gcnav({.input = input_of("several_problems_spare_lines"),
                                   .stdout_to = StdoutTo::pipe_without_reader});
  EXPECT_EQ(run.signal_number(), SIGPIPE) << "wait status " << run.status;
}

}  // namespace
