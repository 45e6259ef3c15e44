// Hostile input never changes the shape of the report.
//
// The real binary reads each input from standard input into a file, as a
// batch run does, under a watchdog. Whatever the bytes, gcnav must end, exit
// with 0 (or 1 exactly when the input ends inside a problem, with its one
// line on standard error), and write only lines of its report: each problem
// answered by the echo and result lines of its kind, every line in the format
// it is printed with, every number in its range.
#include <gtest/gtest.h>

#include <ostream>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "report_lines.h"
#include "run_gcnav.h"
#include "warnings.h"

namespace {

using namespace std::string_literals;

// The last line of standard error when the input ends in the middle of a
// problem: "gcnav: NAME:LINE: error: the input ended in the middle of a
// problem, where the VALUE was due". Returns that line, or a text that no
// standard error ends with when it is missing.
std::string cut_short_ending(const std::string& errors) {
  const std::size_t start = errors.rfind('\n', errors.size() < 2 ? 0 : errors.size() - 2);
  const std::string last = errors.substr(start == std::string::npos ? 0 : start + 1);
  const bool fits =
      last.rfind("gcnav: ", 0) == 0 &&
      last.find(": error: the input ended in the middle of a problem, where the ") !=
          std::string::npos &&
      last.size() > 9 && last.compare(last.size() - 9, 9, " was due\n") == 0;
  return fits ? last : "(the message of an input cut short)";
}

// ---------------------------------------------------------------------------
// The shape of a report.

// Each form with the letter that stands for it in the shape of a report.
struct LineForm {
  char kind;
  std::regex pattern;
};

const std::vector<LineForm>& line_forms() {
  using namespace gcnav_test::line_pattern;
  // The waypoint line first: a long table has a thousand of them.
  static const std::vector<LineForm> forms = {
      {'t', std::regex(kWaypoint)},         {'d', std::regex(kDeparture)},
      {'h', std::regex(kDepartureHeading)}, {'a', std::regex(kArrival)},
      {'y', std::regex(kArrivalLatitude)},  {'x', std::regex(kArrivalLongitude)},
      {'s', std::regex(kDistance)},         {'r', std::regex(kArrivalHeading)},
  };
  return forms;
}

// The report of a direct problem (D) is its echo, departure and heading, and
// the arrival latitude and longitude; that of an inverse problem (I) is its
// echo, departure and arrival, the distance, both headings (the heading of
// departure now solved, so in the solved range) and the waypoint table.
std::string shape_pattern(const std::string& problems) {
  std::string pattern;
  for (const char kind : problems) pattern += kind == 'D' ? "dhyx" : "dashrt*";
  return pattern;
}

// Classifies every line of the report; a line of no form is reported with
// its number and bytes. The heading of departure of an inverse problem is
// checked as a solved heading.
::testing::AssertionResult has_shape(const std::string& report,
                                     const std::string& problems) {
  if (!report.empty() && report.back() != '\n') {
    return ::testing::AssertionFailure() << "the report ends inside a line";
  }
  std::string kinds;
  std::size_t number = 0;
  for (std::size_t start = 0; start < report.size();) {
    const std::size_t end = report.find('\n', start);
    const std::string line = report.substr(start, end - start);
    start = end + 1;
    ++number;
    char kind = 0;
    for (const LineForm& form : line_forms()) {
      if (std::regex_match(line, form.pattern)) {
        kind = form.kind;
        break;
      }
    }
    if (kind == 0) {
      return ::testing::AssertionFailure()
             << "line " << number << " is of no form: \"" << line << "\"";
    }
    // The heading of departure after a distance is the inverse report's own.
    static const std::regex solved_heading(gcnav_test::line_pattern::kSolvedHeading +
                                           "$");
    if (kind == 'h' && !kinds.empty() && kinds.back() == 's' &&
        !std::regex_search(line, solved_heading)) {
      return ::testing::AssertionFailure()
             << "line " << number << ", a solved heading, is out of range: " << line;
    }
    kinds += kind;
  }
  if (!std::regex_match(kinds, std::regex(shape_pattern(problems)))) {
    return ::testing::AssertionFailure() << "lines of kinds \"" << kinds
                                         << "\" for the problems \"" << problems << "\"";
  }
  return ::testing::AssertionSuccess();
}

// ---------------------------------------------------------------------------
// Running the binary.

struct Run {
  bool finished = false;  // false: killed by the watchdog
  int exit_status = -1;   // or 128 + signal
  std::string report;
  std::string errors;
};

// Runs gcnav on the input as a batch run does: standard input from a file and
// the report into another, in a directory of its own.
class HostileRun {
 public:
  Run operator()(const std::string& input) const {
    gcnav_test::write_file(directory_ / "input", input);
    const gcnav_test::RunResult result =
        gcnav_test::run_gcnav({.input_file = directory_ / "input",
                               .stdout_to = gcnav_test::StdoutTo::file,
                               .output_file = directory_ / "report"});
    Run run;
    run.finished = !result.timed_out;
    run.exit_status =
        result.signal_number() != 0 ? 128 + result.signal_number() : result.exit_code();
    run.report = gcnav_test::read_file(directory_ / "report");
    run.errors = result.err;
    return run;
  }

  bool ready() const { return !directory_.path().empty(); }

 private:
  gcnav_test::TempDir directory_;
};

// Whether a run ended as expected: the exit status with its message, and a
// report of the expected shape.
::testing::AssertionResult ended_well(const Run& run, int status,
                                      const std::string& problems) {
  if (!run.finished) {
    return ::testing::AssertionFailure()
           << "gcnav did not end within " << gcnav_test::kRunTimeoutMs << " ms";
  }
  if (run.exit_status != status) {
    return ::testing::AssertionFailure()
           << "exit status " << run.exit_status << " instead of " << status
           << "; standard error:\n"
           << run.errors;
  }
  // Hostile values are read doubtfully, and say so in warnings: nothing else
  // may reach standard error.
  const std::string message = status == 1 ? cut_short_ending(run.errors) : "";
  const ::testing::AssertionResult errors =
      gcnav_test::only_warnings_then(run.errors, message);
  if (!errors) return errors;
  return has_shape(run.report, problems);
}

// ---------------------------------------------------------------------------
// Hostile values, each put into every line of a problem that takes it.

struct HostileValue {
  const char* name;
  std::string bytes;  // one line's content, without its newline
};

void PrintTo(const HostileValue& value, std::ostream* os) { *os << value.name; }

std::string hostile_name(const ::testing::TestParamInfo<HostileValue>& info) {
  return info.param.name;
}

// A direct and an inverse problem of ordinary values (the inverse one on a
// short track, followed by the spare line its pause takes).
const std::vector<std::string> kDirectProblem = {"45.00.00", "-10.30.00", "123.45.00",
                                                 "35.5"};
const std::vector<std::string> kInverseProblem = {"45.00.00", "-10.30.00", "",
                                                  "45.01.00", "-10.29.00", ""};

std::string problem_text(std::vector<std::string> lines, std::size_t replaced,
                         const std::string& value) {
  lines[replaced] = value;
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

class HostileLine : public ::testing::TestWithParam<HostileValue> {};

// None of the values is empty or ends in CR (which would make the line empty
// and turn a problem into another), so in every line it leaves the problem
// whole: status 0 and the report of the problem's kind.
TEST_P(HostileLine, InEveryLineLeavesTheReportItsShape) {
  const HostileValue& value = GetParam();
  HostileRun run;
  ASSERT_TRUE(run.ready());

  const char* const direct_lines[] = {"departure latitude", "departure longitude",
                                      "heading", "distance"};
  for (std::size_t i = 0; i < kDirectProblem.size(); ++i) {
    SCOPED_TRACE("as the "s + direct_lines[i] + " of a direct problem");
    EXPECT_TRUE(ended_well(run(problem_text(kDirectProblem, i, value.bytes)), 0, "D"));
  }
  const char* const inverse_lines[] = {"departure latitude", "departure longitude", "",
                                       "arrival latitude", "arrival longitude"};
  for (const std::size_t i : {0u, 1u, 3u, 4u}) {
    SCOPED_TRACE("as the "s + inverse_lines[i] + " of an inverse problem");
    EXPECT_TRUE(ended_well(run(problem_text(kInverseProblem, i, value.bytes)), 0, "I"));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Values, HostileLine,
    ::testing::Values(
        HostileValue{"BinaryBytes", "\x01\x02\x7f\x80\xfe\xff\x1b[2J\x08"},
        HostileValue{"DegreeBytes", "\xf8\xf8\xf8"},
        HostileValue{"Utf8DegreeSign",
                     "45\xc2\xb0"
                     "30'15\""},
        HostileValue{"Nul", "\0"s}, HostileValue{"NulsInsideValue", "12\0.30\0.15"s},
        HostileValue{"NulThenMinus", "\0-5"s},
        HostileValue{"TenThousandDigits", std::string(10000, '9')},
        HostileValue{"TenThousandDigitFraction", "0." + std::string(10000, '3')},
        HostileValue{"TenThousandDigitsThenExponent", std::string(10000, '1') + "e-400"},
        HostileValue{"Exponent400", "1e400"},
        HostileValue{"NegativeExponent400", "-1e400"},
        HostileValue{"TinyExponent", "1e-400"}, HostileValue{"Subnormal", "4.9e-324"},
        HostileValue{"LargestDouble", "-1.7976931348623157e308"},
        HostileValue{"Nan", "nan"}, HostileValue{"NegativeNanWithPayload", "-NAN(0x7ff)"},
        HostileValue{"Infinity", "-Infinity"}, HostileValue{"HexOverflow", "0x1p99999"},
        HostileValue{"HexWithoutDigits", "0x"}, HostileValue{"HexThenMinus", "0x-1"},
        HostileValue{"NegativeZero", "-0"}, HostileValue{"NegativeZeroParts", "-0.0.0"},
        HostileValue{"OnlyMinus", "-"}, HostileValue{"OnlyPlus", "+"},
        HostileValue{"OnlySigns", "+-+--"}, HostileValue{"OnlyPoint", "."},
        HostileValue{"OnlyPoints", "..........."}, HostileValue{"Tab", "\t"},
        HostileValue{"TabsBetweenParts", "\t-\t12\t30\t15"},
        HostileValue{"LoneCarriageReturns", "12\r30\r15"},
        HostileValue{"LeadingCarriageReturn", "\r-12"}, HostileValue{"Blank", " "},
        HostileValue{"HemisphereLetters", "SWsw"},
        HostileValue{"MinusAndLetter", "-33.51.00 S"},
        HostileValue{"Beyond16Bits", "32768.99999.65536"},
        HostileValue{"Below16Bits", "-32768.-32768.-32768"},
        HostileValue{"LargestParts", "32767.32767.32767"},
        HostileValue{"ManyParts", "1.2.3.4.5.6.7.8.9"},
        HostileValue{"FormatDirectives", "%s%n%99999d%f"},
        HostileValue{"EightyOneMinus", std::string(81, '-')},
        HostileValue{"SeveralMegabytes", std::string(3 << 20, '5')},
        HostileValue{"SeveralMegabytesAfterValue",
                     "-12.30.15" + std::string(3 << 20, ' ')}),
    hostile_name);

// ---------------------------------------------------------------------------
// Hostile files: line ends, ends of input, and whole files of odd bytes.

struct HostileFile {
  const char* name;
  std::string bytes;
  int status;
  const char* problems;  // D direct, I inverse, in the order answered
};

void PrintTo(const HostileFile& file, std::ostream* os) { *os << file.name; }

std::string file_name(const ::testing::TestParamInfo<HostileFile>& info) {
  return info.param.name;
}

class HostileInputFile : public ::testing::TestWithParam<HostileFile> {};

TEST_P(HostileInputFile, EndsWithItsStatusAndShape) {
  const HostileFile& file = GetParam();
  HostileRun run;
  ASSERT_TRUE(run.ready());
  EXPECT_TRUE(ended_well(run(file.bytes), file.status, file.problems));
}

INSTANTIATE_TEST_SUITE_P(
    Files, HostileInputFile,
    ::testing::Values(
        HostileFile{"Empty", "", 0, ""}, HostileFile{"OnlyNewline", "\n", 0, ""},
        HostileFile{"NoNewlineAtAll", "45.00.00", 1, ""},
        HostileFile{"LastLineWithoutNewline", "45\n10\n90\n60", 0, "D"},
        // A lone CR is an ordinary character: the whole file is one line.
        HostileFile{"CarriageReturnLineEnds", "45.00.00\r10.00.00\r90\r60\r", 1, ""},
        HostileFile{"CarriageReturnAlone", "\r", 1, ""},
        HostileFile{"CrLfLineEnds",
                    "45\r\n10\r\n90\r\n60\r\n45\r\n10\r\n\r\n46\r\n11\r\n\r\n", 0, "DI"},
        // The pause takes CR LF as one character, and a lone CR alone.
        HostileFile{"CrLfAsPause", "45\n10\n\n46\n11\n\r\n45\n10\n90\n60\n", 0, "ID"},
        HostileFile{"LoneCrAsPause", "45\n10\n\n46\n11\n\r45\n10\n90\n60\n", 0, "ID"},
        // Input that ends at the pause is an ordinary end.
        HostileFile{"InverseWithoutSpareLine", "45\n10\n\n46\n11\n", 0, "I"},
        HostileFile{"InverseWithoutFinalNewline", "45\n10\n\n46\n11", 0, "I"},
        HostileFile{"EndsAfterHeading", "45\n10\n90\n", 1, ""},
        HostileFile{"EndsAfterArrivalLatitude", "45\n10\n\n46\n", 1, ""},
        HostileFile{"EndsInSecondProblem", "45\n10\n90\n60\n45\n", 1, "D"},
        HostileFile{"EmptyLineEndsRun", "45\n10\n90\n60\n\n45\n10\n90\n60\n", 0, "D"},
        HostileFile{"NulsWithoutNewline", std::string(1000, '\0'), 1, ""},
        HostileFile{"NulLines", "\0\n\0\n\0\n\0\n"s, 0, "D"},
        HostileFile{"BlankLines", " \n \n \n \n", 0, "D"},
        HostileFile{"SeveralMegabytesWithoutNewline", std::string(4 << 20, '7'), 1, ""},
        HostileFile{"OverPoleAndAntipodes",
                    "80\n10\n0\n1200\n0\n0\n\n0\n180\n\n-90\n0\n\n90\n0\n\n", 0, "DII"}),
    file_name);

// ---------------------------------------------------------------------------
// Seeded random bytes, rich in line ends, signs and digits. How such a file
// splits into problems follows from its lines alone, which this model of the
// input grammar reads: LF (or CR LF) ends a line, an empty first line ends
// the run, an empty heading line makes an inverse problem, and after an
// inverse problem the pause takes one character (CR LF as one).

struct Expectation {
  int status;
  std::string problems;
};

Expectation model_of(const std::string& input) {
  std::size_t at = 0;
  // Reads a line; false at the end of the input. Sets *empty when the line
  // has no character before its end.
  auto line = [&](bool* empty) {
    if (at >= input.size()) return false;
    const std::size_t start = at;
    while (at < input.size() && input[at] != '\n') ++at;
    std::size_t end = at;
    if (at < input.size()) {
      ++at;  // the LF
      if (end > start && input[end - 1] == '\r') --end;
    }
    *empty = end == start && at > start && input[at - 1] == '\n';
    return true;
  };
  Expectation expected{0, ""};
  bool empty = false;
  while (line(&empty) && !empty) {
    bool heading_empty = false;
    if (!line(&empty) || !line(&heading_empty)) return {1, expected.problems};
    if (!heading_empty) {
      if (!line(&empty)) return {1, expected.problems};
      expected.problems += 'D';
    } else {
      if (!line(&empty) || !line(&empty)) return {1, expected.problems};
      expected.problems += 'I';
      if (at < input.size()) {
        const bool crlf =
            input[at] == '\r' && at + 1 < input.size() && input[at + 1] == '\n';
        at += crlf ? 2 : 1;
      }
    }
  }
  return expected;
}

TEST(HostileRandomBytes, EndAsTheirLinesSay) {
  HostileRun run;
  ASSERT_TRUE(run.ready());
  const std::string alphabet = "\n\n\n\n\r-+.. 0123456789SWeE\t";
  std::mt19937 random(20240611);
  for (int sample = 0; sample < 40; ++sample) {
    std::string input;
    const std::size_t length = 1 + random() % 600;
    for (std::size_t i = 0; i < length; ++i) {
      const unsigned draw = random() % 4;
      input += draw == 0 ? static_cast<char>(random() % 256)
                         : alphabet[random() % alphabet.size()];
    }
    const Expectation expected = model_of(input);
    SCOPED_TRACE("sample " + std::to_string(sample) + ", problems \"" +
                 expected.problems + "\"");
    EXPECT_TRUE(ended_well(run(input), expected.status, expected.problems));
  }
}

}  // namespace
