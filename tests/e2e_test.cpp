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
#include <vector>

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

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos;
       start = end + 1) {
    lines.push_back(text.substr(start, end - start + 1));
  }
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

int count_lines(const std::string& text) {
  return static_cast<int>(lines_of(text).size());
}

// ---------------------------------------------------------------------------
// Fixtures, each run four ways: named on the command line with an output
// file, through a pipe, with CR LF line ends, and in a locale whose decimal
// point is a comma.

struct Fixture {
  const char* name;
  // The 100.0 % line a table may end with: it is written only when the
  // running double sum of the steps falls below the distance in its last
  // bits, which the report leaves open. Empty when the table has no such
  // line to decide.
  const char* optional_last_line;
};

const Fixture kFixtureCases[] = {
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
     "(    6 km 100.0%) Now at    0\xF8 0' 0\" N    0\xF8 3' 0\" E, Heading   90\xF8 0' "
     "0\" "
     "(E)\n"},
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

class FixtureReport : public testing::TestWithParam<Fixture> {
 protected:
  // The report matches the fixture, with or without its optional last line.
  static testing::AssertionResult report_matches(const std::string& actual) {
    const Fixture& fixture = GetParam();
    const std::string expected = expected_of(fixture.name);
    if (actual == expected) return testing::AssertionSuccess();
    const std::string optional = fixture.optional_last_line;
    if (!optional.empty() && actual == expected + optional)
      return testing::AssertionSuccess();
    return testing::AssertionFailure() << "expected:\n"
                                       << expected << "\nactual:\n"
                                       << actual;
  }
  // Two fixtures hold doubtful values on purpose (a blank latitude, minutes
  // of 75, a distance of inf, a part beyond 16 bits): gcnav warns of them on
  // standard error and changes nothing else. The others give no message.
  static testing::AssertionResult errors_fit(const std::string& errors) {
    const std::string name = GetParam().name;
    if (name != "reader_edge_cases" && name != "out_of_range_numbers") {
      if (errors.empty()) return testing::AssertionSuccess();
      return testing::AssertionFailure() << "standard error: " << errors;
    }
    if (errors.empty()) return testing::AssertionFailure() << "no warning";
    return gcnav_test::only_warnings(errors);
  }
};

TEST_P(FixtureReport, FileArgumentsGiveExpectedReportInOutputFile) {
  TempDir dir;
  write_file(dir / "problems.txt", input_of(GetParam().name));
  const RunResult run = run_gcnav(
      {.args = {(dir / "problems.txt").string(), (dir / "report.txt").string()}});
  EXPECT_EQ(run.exit_code(), 0);
  EXPECT_EQ(run.out, "");
  EXPECT_TRUE(errors_fit(run.err));
  EXPECT_TRUE(report_matches(read_file(dir / "report.txt")));
}

TEST_P(FixtureReport, PipeGivesExpectedReport) {
  const RunResult run = run_gcnav({.input = input_of(GetParam().name)});
  EXPECT_EQ(run.exit_code(), 0);
  EXPECT_TRUE(errors_fit(run.err));
  EXPECT_TRUE(report_matches(run.out));
}

// Regression: CR LF files once spilled every value into the next line and
// ended the run at the stray LF after the pause.
TEST_P(FixtureReport, CrLfLineEndsGiveSameReport) {
  const RunResult run = run_gcnav({.input = with_crlf(input_of(GetParam().name))});
  EXPECT_EQ(run.exit_code(), 0);
  EXPECT_TRUE(errors_fit(run.err));
  EXPECT_TRUE(report_matches(run.out));
}

// Regression guard: a distance such as 30.5 must not read as 30 where the
// user's locale writes decimal commas, and nothing printed may take a comma.
TEST_P(FixtureReport, CommaDecimalLocaleGivesSameReport) {
  const std::vector<std::string> locale = gcnav_test::comma_locale_environment();
  if (locale.empty()) GTEST_SKIP() << "no locale with a decimal comma could be made";
  const RunResult run =
      run_gcnav({.input = input_of(GetParam().name), .environment = locale});
  EXPECT_EQ(run.exit_code(), 0);
  EXPECT_TRUE(errors_fit(run.err));
  EXPECT_TRUE(report_matches(run.out));
}

INSTANTIATE_TEST_SUITE_P(Fixtures, FixtureReport, testing::ValuesIn(kFixtureCases),
                         [](const testing::TestParamInfo<Fixture>& info) {
                           return std::string(info.param.name);
                         });

// ---------------------------------------------------------------------------
// The track over the North Pole, 45N 0E to 45N 180W.

std::string percent_of_tenths(int tenths) {
  char text[16];
  std::snprintf(text, sizeof text, "%2d.%d", tenths / 10, tenths % 10);
  return text;
}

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
  char text[96];
  std::snprintf(text, sizeof text, "(%5d km %s%%) Now at %4d\xF8%2d' 0\" N ", km,
                percent_of_tenths(tenths).c_str(), minutes_of_latitude / 60,
                minutes_of_latitude % 60);
  return text;
}

TEST(TrackOverPole, HeaderAndEveryTableLineFollowTheMeridians) {
  const RunResult run = run_gcnav({.input = input_of("track_over_pole_45n")});
  ASSERT_EQ(run.exit_code(), 0);
  const std::vector<std::string> lines = lines_of(run.out);
  ASSERT_GE(lines.size(), 5U);
  // Distance 90 degrees of arc: 5400 nm, 10000.800 km, 6215.538 miles. The
  // difference of longitude is -pi, whose sine is a tiny negative number: the
  // departure angle 0 is reflected to 360 (N); the arrival heading is 180 (S).
  EXPECT_EQ(lines[0], "Departure from:\t  45\xF8 0' 0\" N    0\xF8 0' 0\" E\n");
  EXPECT_EQ(lines[1], "Arrival at:\t  45\xF8 0' 0\" N  180\xF8 0' 0\" W\n");
  EXPECT_EQ(lines[2], "Distance 5400.000 naut. miles, 10000.800 km, 6215.538 miles\n");
  EXPECT_EQ(lines[3], "Heading of departure  360\xF8 0' 0\" (N)\n");
  EXPECT_EQ(lines[4], "Heading of arrival    180\xF8 0' 0\" (S)\n");

  // 539 lines at 10 ... 5390 nm, and a 540th at 5400 nm (100.0 %) only if
  // the running sum of 540 steps falls below the distance in its last bits.
  const int table_lines = static_cast<int>(lines.size()) - 5;
  EXPECT_TRUE(table_lines == 539 || table_lines == 540) << table_lines;
  for (int k = 1; k <= table_lines; ++k) {
    const std::string& line = lines[static_cast<std::size_t>(4 + k)];
    const std::string start = pole_line_start(k);
    ASSERT_EQ(line.substr(0, start.size()), start) << "line " << k;
    // Within 5 degrees of the pole the half-angle formula leaves the heading
    // and the longitude to the last bits of a nearly degenerate triangle;
    // only the position along the meridian is checked there.
    if (k > 240 && k < 300) continue;
    if (k < 270) {
      // Northbound on meridian 0. The heading is 0 or its reflection 360,
      // as the sign of a difference of longitude of a few 1e-8 rad falls.
      const std::string rest = line.substr(start.size());
      EXPECT_TRUE(rest == "   0\xF8 0' 0\" E, Heading    0\xF8 0' 0\" (N)\n" ||
                  rest == "   0\xF8 0' 0\" E, Heading  360\xF8 0' 0\" (N)\n")
          << "line " << k << ": " << line;
    } else {
      EXPECT_EQ(line, start + " 180\xF8 0' 0\" W, Heading  180\xF8 0' 0\" (S)\n")
          << "line " << k;
    }
  }
}

TEST(TrackOverPole, ArrivalGivenAs180EastLeavesDepartureHeadingUnreflected) {
  // The difference of longitude is +pi, whose sine is a tiny positive
  // number: nothing is reflected and the departure heading prints as 0 (N).
  const RunResult run = run_gcnav({.input = "45\n0\n\n45\n180\n\n"});
  ASSERT_EQ(run.exit_code(), 0);
  const std::vector<std::string> lines = lines_of(run.out);
  ASSERT_GE(lines.size(), 5U);
  EXPECT_EQ(lines[1], "Arrival at:\t  45\xF8 0' 0\" N  180\xF8 0' 0\" E\n");
  EXPECT_EQ(lines[2], "Distance 5400.000 naut. miles, 10000.800 km, 6215.538 miles\n");
  EXPECT_EQ(lines[3], "Heading of departure    0\xF8 0' 0\" (N)\n");
  EXPECT_EQ(lines[4], "Heading of arrival    180\xF8 0' 0\" (S)\n");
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
  EXPECT_EQ(run.err,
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

TEST(EndOfRun, EmptyInputReportsNothing) {
  const RunResult run = run_gcnav({.input = ""});
  EXPECT_EQ(run.exit_code(), 0);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "");
}

TEST(EndOfRun, EmptyFirstLineEndsRunBeforeLaterProblems) {
  const RunResult run = run_gcnav({.input = "\n" + input_of("cross_180_direct")});
  EXPECT_EQ(run.exit_code(), 0);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "");
}

TEST(EndOfRun, EmptyLatitudeLineBetweenProblemsEndsRun) {
  const RunResult run = run_gcnav(
      {.input = input_of("cross_180_direct") + "\n" + input_of("direct_over_pole")});
  EXPECT_EQ(run.exit_code(), 0);
  EXPECT_EQ(run.out, expected_of("cross_180_direct"));
}

TEST(EndOfRun, LastLineWithoutNewlineIsAnOrdinaryLine) {
  const struct {
    std::string input;
    std::string expected;
  } cases[] = {
      {"0\n179.50\n90\n30", expected_of("cross_180_direct")},
      // The input ends at the pause: the table is still written.
      {"0\n0\n\n0\n0.35", expected_of("equator_east")},
      {"0\n0\n\n0\n0.35\n", expected_of("equator_east")},
  };
  for (const auto& c : cases) {
    const RunResult run = run_gcnav({.input = c.input});
    EXPECT_EQ(run.exit_code(), 0) << c.input;
    EXPECT_EQ(run.err, "") << c.input;
    EXPECT_EQ(run.out, c.expected) << c.input;
  }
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

TEST(LineEnds, LoneCarriageReturnIsAnOrdinaryCharacter) {
  // "10\r30" is 10 degrees 30 minutes: the CR separates like any non-digit.
  const RunResult run = run_gcnav({.input = "10\r30\n0\n0\n60\n"});
  EXPECT_EQ(run.exit_code(), 0);
  EXPECT_EQ(run.out,
            "Departure from:\t  10\xF8"
            "30' 0\" N    0\xF8 0' 0\" E\n"
            "Heading of departure    0\xF8 0' 0\" (N)\n"
            "Arrival at latitude    11\xF8"
            "30' 0\" N\n"
            "Arrival at longitude    0\xF8 0' 0\" E\n");
}

// Regression: an 11-character value line spilled its newline into the next
// value, so a trailing blank turned a direct problem into an inverse one.
TEST(LineEnds, OverLongValueLineStaysOneValue) {
  const RunResult run = run_gcnav({.input = "0\n-010.30.00  \n90\n60\n"});
  EXPECT_EQ(run.exit_code(), 0);
  // 60 nm east of 10 30 W along the equator is 9 30 W.
  EXPECT_EQ(run.out,
            "Departure from:\t   0\xF8 0' 0\" N   10\xF8"
            "30' 0\" W\n"
            "Heading of departure   90\xF8 0' 0\" (E)\n"
            "Arrival at latitude     0\xF8 0' 0\" N\n"
            "Arrival at longitude    9\xF8"
            "30' 0\" W\n");
}

TEST(LineEnds, ValueIsTheFirst80CharactersExactly) {
  const std::string blanks77(77, ' ');
  const struct {
    std::string latitude_line;
    std::string departure;  // latitude as echoed
    std::string arrival;    // one degree (60 nm) north of it
  } cases[] = {
      // Characters 79 and 80 are "12": 12 degrees (79 kept would give 1,
      // 81 kept would give 123).
      {blanks77 + " 1234", "  12\xF8 0' 0\" N", "  13\xF8 0' 0\" N"},
      // The letter as the 80th character makes the latitude south ...
      {blanks77 + " 5S", "   5\xF8 0' 0\" S", "   4\xF8 0' 0\" S"},
      // ... and as the 81st it is not looked at.
      {blanks77 + "  5S", "   5\xF8 0' 0\" N", "   6\xF8 0' 0\" N"},
  };
  for (const auto& c : cases) {
    const RunResult run = run_gcnav({.input = c.latitude_line + "\n0\n0\n60\n"});
    EXPECT_EQ(run.exit_code(), 0);
    EXPECT_EQ(run.out, "Departure from:\t" + c.departure +
                           "    0\xF8 0' 0\" E\n"
                           "Heading of departure    0\xF8 0' 0\" (N)\n"
                           "Arrival at latitude  " +
                           c.arrival +
                           "\n"
                           "Arrival at longitude    0\xF8 0' 0\" E\n")
        << c.latitude_line;
  }
}

TEST(LineEnds, VeryLongLineIsOneValueAndDoesNotSpill) {
  // 5 30 then four million blanks and a W far beyond the kept characters:
  // 5 30 E, and the heading and distance lines after it are read as such.
  const std::string longitude = "5.30" + std::string(4'000'000, ' ') + "W";
  const RunResult run = run_gcnav({.input = "0\n" + longitude + "\n90\n30\n"});
  EXPECT_EQ(run.exit_code(), 0);
  EXPECT_EQ(run.out,
            "Departure from:\t   0\xF8 0' 0\" N    5\xF8"
            "30' 0\" E\n"
            "Heading of departure   90\xF8 0' 0\" (E)\n"
            "Arrival at latitude     0\xF8 0' 0\" N\n"
            "Arrival at longitude    6\xF8 0' 0\" E\n");
}

// ---------------------------------------------------------------------------
// The pause before a waypoint table, in a file.

TEST(Pause, SpareLineHoldingACharacterEndsRunAfterTable) {
  // The pause takes the "x"; its newline is then an empty latitude line.
  const RunResult run =
      run_gcnav({.input = "0\n0\n\n0\n0.35\nx\n" + input_of("cross_180_direct")});
  EXPECT_EQ(run.exit_code(), 0);
  EXPECT_EQ(run.out, expected_of("equator_east"));
}

TEST(Pause, WithoutSpareLineThePauseTakesFirstCharacterOfNextProblem) {
  // "80" loses its 8: the next problem starts at 0N 10E, and 1200 nm north
  // of the equator is 20N.
  const RunResult run =
      run_gcnav({.input = "0\n0\n\n0\n0.35\n" + input_of("direct_over_pole")});
  EXPECT_EQ(run.exit_code(), 0);
  EXPECT_EQ(run.out, expected_of("equator_east") +
                         "Departure from:\t   0\xF8 0' 0\" N   10\xF8 0' 0\" E\n"
                         "Heading of departure    0\xF8 0' 0\" (N)\n"
                         "Arrival at latitude    20\xF8 0' 0\" N\n"
                         "Arrival at longitude   10\xF8 0' 0\" E\n");
}

// ---------------------------------------------------------------------------
// Output that cannot be written.

TEST(OutputFailure, FullDeviceIsReportedWithStatus1) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  TempDir dir;
  write_file(dir / "problems.txt", input_of("several_problems_spare_lines"));
  const RunResult run =
      run_gcnav({.args = {(dir / "problems.txt").string(), "/dev/full"}});
  EXPECT_EQ(run.exit_code(), 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(count_lines(run.err), 1) << run.err;
  EXPECT_EQ(run.err.rfind("gcnav: ", 0), 0U) << run.err;
}

TEST(OutputFailure, ClosedStandardOutputIsReportedWithStatus1) {
  const RunResult run = run_gcnav(
      {.input = input_of("several_problems_spare_lines"), .stdout_to = StdoutTo::closed});
  EXPECT_EQ(run.exit_code(), 1);
  EXPECT_EQ(count_lines(run.err), 1) << run.err;
  EXPECT_EQ(run.err.rfind("gcnav: ", 0), 0U) << run.err;
}

TEST(OutputFailure, PipeWhoseReaderIsGoneEndsRunBySigpipe) {
  const RunResult run = run_gcnav({.input = input_of("several_problems_spare_lines"),
                                   .stdout_to = StdoutTo::pipe_without_reader});
  EXPECT_EQ(run.signal_number(), SIGPIPE) << "wait status " << run.status;
}

}  // namespace
