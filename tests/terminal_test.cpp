// End-to-end tests of gcnav at a terminal: a real pseudo-terminal (forkpty)
// is the program's standard input and output, so isatty decides as it does
// for a user. The terminal's own echo of typed characters is turned off, so
// what the terminal shows is exactly what gcnav writes: its prompts and
// results, and no echo of the problem.
//
// The reports expected here are the fixture reports of the echo-mode tests
// without their two echo lines; at a UTF-8 terminal every degree sign 0xF8
// of them becomes U+00B0, the bytes C2 B0, and nothing else changes.
#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <vector>

#include "prompts.h"
#include "run_gcnav.h"

namespace {

using gcnav_test::read_file;
using gcnav_test::run_gcnav_on_terminal;
using gcnav_test::RunResult;
using gcnav_test::TempDir;

using gcnav_test::kFixtures;

using gcnav_test::kDepartureLatitudePrompt;
using gcnav_test::kDirectPrompts;
using gcnav_test::kInversePrompts;

const std::string kEndOfInput = "\x04";  // ^D at the start of a line

std::string input_of(const std::string& name) {
  return read_file(kFixtures / (name + ".txt"));
}
std::string expected_of(const std::string& name) {
  return read_file(kFixtures / (name + ".expected"));
}

// The report of a one-problem fixture as a terminal shows it: without the
// departure line and the heading or arrival line that echo mode prints first.
std::string result_of(const std::string& name) {
  std::string report = expected_of(name);
  for (int echo_line = 0; echo_line < 2; ++echo_line)
    report.erase(0, report.find('\n') + 1);
  return report;
}

std::string as_utf8(std::string text) {
  for (std::size_t at = text.find('\xF8'); at != std::string::npos;
       at = text.find('\xF8', at)) {
    text.replace(at, 1, "\xC2\xB0");
  }
  return text;
}

bool locale_is_installed(const char* name) {
  const bool installed = std::setlocale(LC_CTYPE, name) != nullptr;
  std::setlocale(LC_CTYPE, "C");
  return installed;
}

const std::vector<std::string> kPlainLocale = {"LANG=C"};

// ---------------------------------------------------------------------------
// Prompts, results, the pause and the end of a run, in the plain C locale.
// The fixture input of an inverse problem ends with the empty line that
// answers the pause between its headings and its table: Enter alone.

struct Session {
  const char* name;
  std::string typed;     // ^D follows
  std::string terminal;  // everything the terminal shows
};

void PrintTo(const Session& session, std::ostream* os) { *os << session.name; }

std::vector<Session> sessions() {
  return {
      // A direct problem is prompted for and not echoed; after the result the
      // next problem is prompted for, and ^D ends the run.
      {"DirectProblemIsPromptedAndNotEchoed", input_of("cross_180_direct"),
       kDirectPrompts + result_of("cross_180_direct") + kDepartureLatitudePrompt},
      {"EmptyInputShowsFirstPromptOnce", "", kDepartureLatitudePrompt},
      // Enter alone at the first prompt; the problem typed after it is not read.
      {"EmptyFirstLineEndsRun", "\n" + input_of("cross_180_direct"),
       kDepartureLatitudePrompt},
      // No prompt or message at the pause itself.
      {"PauseEnterAloneGoesOnToTableAndNextProblem",
       input_of("equator_east") + input_of("cross_180_direct"),
       kInversePrompts + result_of("equator_east") + kDirectPrompts +
           result_of("cross_180_direct") + kDepartureLatitudePrompt},
      {"PauseEndOfInputStillWritesTable", "0\n0\n\n0\n0.35\n",
       kInversePrompts + result_of("equator_east") + kDepartureLatitudePrompt},
  };
}

class TerminalSession : public testing::TestWithParam<Session> {};

TEST_P(TerminalSession, ShowsPromptsAndResultsOnly) {
  const Session& session = GetParam();
  const RunResult run = run_gcnav_on_terminal(
      {.typed = session.typed + kEndOfInput, .environment = kPlainLocale});
  EXPECT_FALSE(run.timed_out);
  EXPECT_EQ(run.exit_code(), 0);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.terminal, session.terminal);
}

INSTANTIATE_TEST_SUITE_P(Sessions, TerminalSession, testing::ValuesIn(sessions()),
                         [](const testing::TestParamInfo<Session>& named) {
                           return std::string(named.param.name);
                         });

// The pause takes its whole line: "x" and Enter there are not the start of
// the next problem, which is read whole; the text is ignored with a warning.
TEST(TerminalPause, TakesItsWholeLineAndWarnsOfText) {
  for (const std::string text : {"x", "-61.46", "  "}) {
    const RunResult run =
        run_gcnav_on_terminal({.typed = "0\n0\n\n0\n0.35\n" + text + "\n" +
                                        input_of("cross_180_direct") + kEndOfInput,
                               .environment = kPlainLocale});
    EXPECT_EQ(run.exit_code(), 0);
    EXPECT_EQ(run.err,
              "gcnav: standard input:6: warning: the pause before the waypoint "
              "table took the line '" +
                  text + "', which is ignored: press Enter alone to see the table\n");
    EXPECT_EQ(run.terminal, kInversePrompts + result_of("equator_east") + kDirectPrompts +
                                result_of("cross_180_direct") + kDepartureLatitudePrompt);
  }
}

// ---------------------------------------------------------------------------
// Typing at a terminal while the results go elsewhere: no prompts, the echo
// of every problem, and the degree sign of files even in a UTF-8 locale.

// Where the results go: a pipe, or a file named on the command line (the
// input named as /dev/stdin, the terminal).
struct Destination {
  const char* name;
  bool to_file;
};

void PrintTo(const Destination& destination, std::ostream* os) {
  *os << destination.name;
}

class TerminalInput : public testing::TestWithParam<Destination> {};

TEST_P(TerminalInput, ResultsElsewhereAreEchoedWithoutPrompts) {
  if (!locale_is_installed("C.UTF-8")) GTEST_SKIP() << "C.UTF-8 is not installed";
  const bool to_file = GetParam().to_file;
  TempDir dir;
  std::vector<std::string> args;
  if (to_file) args = {"/dev/stdin", (dir / "report.txt").string()};
  const RunResult run = run_gcnav_on_terminal(
      {.args = args,
       .typed = input_of("several_problems_spare_lines") + kEndOfInput,
       .environment = {"LANG=C.UTF-8"},
       .stdout_to_pipe = !to_file});
  EXPECT_FALSE(run.timed_out);
  EXPECT_EQ(run.exit_code(), 0);
  EXPECT_EQ(run.terminal, "");
  EXPECT_EQ(to_file ? read_file(dir / "report.txt") : run.out,
            expected_of("several_problems_spare_lines"));
}

INSTANTIATE_TEST_SUITE_P(Destinations, TerminalInput,
                         testing::Values(Destination{"Pipe", false},
                                         Destination{"File", true}),
                         [](const testing::TestParamInfo<Destination>& named) {
                           return std::string(named.param.name);
                         });

// ---------------------------------------------------------------------------
// The degree sign on the screen.

struct LocaleCase {
  const char* label;
  std::vector<std::string> environment;
  bool utf8;
};

const LocaleCase kLocaleCases[] = {
    {"LangCUtf8", {"LANG=C.UTF-8"}, true},
    {"LcAllCUtf8", {"LC_ALL=C.UTF-8"}, true},
    {"LcCtypeCUtf8", {"LC_CTYPE=C.UTF-8"}, true},
    {"LangC", {"LANG=C"}, false},
    {"NoLocaleSet", {}, false},
    // LC_ALL overrides LANG.
    {"LcAllCOverLangUtf8", {"LANG=C.UTF-8", "LC_ALL=C"}, false},
    // A UTF-8 locale that is not installed counts as not UTF-8.
    {"NotInstalledUtf8", {"LC_ALL=xx_YY.UTF-8"}, false},
    // A UTF-8 numeric locale alone does not change the character set.
    {"LcNumericOnlyUtf8", {"LC_NUMERIC=C.UTF-8"}, false},
};

void PrintTo(const LocaleCase& locale, std::ostream* os) { *os << locale.label; }

class TerminalDegreeSign : public testing::TestWithParam<LocaleCase> {};

TEST_P(TerminalDegreeSign, InverseProblemShowsDegreeSignOfLocale) {
  if (!locale_is_installed("C.UTF-8")) GTEST_SKIP() << "C.UTF-8 is not installed";
  const LocaleCase& locale = GetParam();
  const RunResult run =
      run_gcnav_on_terminal({.typed = input_of("equator_east") + kEndOfInput,
                             .environment = locale.environment});
  EXPECT_FALSE(run.timed_out);
  EXPECT_EQ(run.exit_code(), 0);
  EXPECT_EQ(run.err, "");
  const std::string report = result_of("equator_east");
  EXPECT_EQ(run.terminal, kInversePrompts + (locale.utf8 ? as_utf8(report) : report) +
                              kDepartureLatitudePrompt);
}

INSTANTIATE_TEST_SUITE_P(Locales, TerminalDegreeSign, testing::ValuesIn(kLocaleCases),
                         [](const testing::TestParamInfo<LocaleCase>& named) {
                           return std::string(named.param.label);
                         });

// A German UTF-8 locale at the terminal: degree signs in UTF-8, while a
// distance typed as 30.5 is still 30.5 nm and the report still prints
// decimal points (35.000, 28.6 %).
TEST(TerminalLocale, CommaDecimalLocaleReadsAndWritesDecimalPoints) {
  const std::vector<std::string> locale = gcnav_test::comma_locale_environment();
  if (locale.empty()) GTEST_SKIP() << "no locale with a decimal comma could be made";
  const RunResult run = run_gcnav_on_terminal(
      {.typed = "0\n0\n90\n30.5\n" + input_of("equator_east") + kEndOfInput,
       .environment = locale});
  EXPECT_FALSE(run.timed_out);
  EXPECT_EQ(run.exit_code(), 0);
  EXPECT_EQ(run.err, "");
  // 30.5 nm east along the equator: 0 30 30 E.
  const std::string direct_result =
      "Arrival at latitude     0\xF8 0' 0\" N\n"
      "Arrival at longitude    0\xF8"
      "30'30\" E\n";
  EXPECT_EQ(run.terminal, kDirectPrompts + as_utf8(direct_result) + kInversePrompts +
                              as_utf8(result_of("equator_east")) +
                              kDepartureLatitudePrompt);
}

}  // namespace
