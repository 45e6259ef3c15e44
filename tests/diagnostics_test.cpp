// What gcnav says about doubtful input, run as users run it: one line on
// standard error per doubtful value, naming the input and the line, from a
// file, a pipe, a file with CR LF line ends and a pseudo-terminal; standard
// output and the exit status stay what they were without the message. Under
// --strict the same findings are errors: from a file or a pipe the problem
// is left out and the run ends with status 1, at a terminal the value is
// asked for again. And the input that cannot be read, and the results that
// cannot be written, are failures with their names, not silent successes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "prompts.h"
#include "run_gcnav.h"

namespace {

using gcnav_test::read_file;
using gcnav_test::run_gcnav;
using gcnav_test::run_gcnav_on_terminal;
using gcnav_test::RunOptions;
using gcnav_test::RunResult;
using gcnav_test::TempDir;
using gcnav_test::TerminalOptions;
using gcnav_test::write_file;

const std::string kEndOfInput = "\x04";

struct Diagnosis {
  const char* name;
  std::string input;
  // "LINE: MESSAGE" lines, in order, for the plain run; the prefix
  // "gcnav: NAME:" and " warning: " are added per run.
  std::vector<std::string> messages;
  // The problems before the doubtful one, which --strict still answers.
  std::string answered_before = "";
  // The messages under --strict, where they differ: an error never says what
  // a refused value was read as.
  std::vector<std::string> strict_messages = {};
};

void PrintTo(const Diagnosis& d, std::ostream* os) { *os << d.name; }

const std::string kPlainLongitude =
    ": write dd.mm.ss, west with '-' first or one letter E or W, and nothing else";

const std::string kPauseMessage =
    "the pause before the waypoint table took '3', not a line end: the spare line "
    "after the problem is missing, and the next problem lost its first character";

const std::vector<Diagnosis>& diagnoses() {
  static const std::vector<Diagnosis> table = {
      {"DecimalDegreesLatitude",
       "40.7128\n-74.0060\n90\n60\n",
       {"1: latitude '40.7128' read as 158\u00b048'0\" N, beyond 90\u00b0; minutes above "
        "59: for decimal degrees use --angles=degrees",
        "2: longitude '-74.0060' read as 75\u00b00'0\" W; minutes above 59: for decimal "
        "degrees use --angles=degrees"},
       "",
       {"1: latitude '40.7128' is 158\u00b048'0\" N, beyond 90\u00b0; minutes above "
        "59: for decimal degrees use --angles=degrees",
        "2: longitude '-74.0060' is 75\u00b00'0\" W; minutes above 59: for decimal "
        "degrees use --angles=degrees"}},
      {"LongitudeBeyond180",
       "0\n181.00.01\n90\n60\n",
       {"2: longitude '181.00.01' read as 181\u00b00'1\" E, beyond 180\u00b0"},
       "",
       {"2: longitude '181.00.01' is 181\u00b00'1\" E, beyond 180\u00b0"}},
      {"SecondsAbove59",
       "10.20.75 S\n0\n90\n60\n",
       {"1: latitude '10.20.75 S' read as 10\u00b021'15\" S; seconds above 59: seconds "
        "run from 0 to 59 (for decimal minutes use --angles=degrees)"},
       "",
       {"1: latitude '10.20.75 S' is 10\u00b021'15\" S; seconds above 59: seconds "
        "run from 0 to 59 (for decimal minutes use --angles=degrees)"}},
      {"NoDigitInAngle",
       "0\nabc\n90\n60\n",
       {"2: longitude 'abc' holds no digit; read as 0: write the angle as dd.mm.ss"},
       "",
       {"2: longitude 'abc' holds no digit: write the angle as dd.mm.ss"}},
      {"BlankHeading",
       "0\n0\n \n60\n",
       {"3: heading ' ' holds no digit; read as 0: write the angle as dd.mm.ss, or leave "
        "the line empty to give the arrival"},
       "",
       {"3: heading ' ' holds no digit: write the angle as dd.mm.ss, or leave the line "
        "empty to give the arrival"}},
      {"DistanceWithoutNumber",
       "0\n0\n90\nfar\n",
       {"4: distance 'far' holds no number; 1000 nautical miles assumed: write it in "
        "nautical miles, as 12.5"},
       "",
       {"4: distance 'far' holds no number: write it in nautical miles, as 12.5"}},
      {"DistanceWithDecimalComma",
       "0\n0\n90\n12,5\n",
       {"4: distance '12,5' read as 12 nautical miles; a second number follows: the "
        "decimal point is '.'"},
       "",
       {"4: distance '12,5' holds a second number after 12: the decimal point is '.'"}},
      {"DistanceOfTwoNumbers",
       "0\n0\n90\n 12 5\n",
       {"4: distance ' 12 5' read as 12 nautical miles; a second number follows: the "
        "decimal point is '.'"},
       "",
       {"4: distance ' 12 5' holds a second number after 12: the decimal point is "
        "'.'"}},
      {"DistanceNotFinite",
       "0\n0\n90\n1e400\n",
       {"4: distance '1e400' is no finite number; 1000 nautical miles assumed: write it "
        "in nautical miles, as 12.5"},
       "",
       {"4: distance '1e400' is no finite number: write it in nautical miles, as "
        "12.5"}},
      {"RunOfDigitsSaturated",
       "0\n0\n99999\n60\n",
       {"3: heading '99999' read as 32767\u00b00'0\", outside 0\u00b0 to 360\u00b0; a "
        "number above 32767 taken as 32767: a heading runs clockwise from north, 0 to "
        "360"},
       "",
       {"3: heading '99999' is 32767\u00b00'0\", outside 0\u00b0 to 360\u00b0; a number "
        "above 32767: a heading runs clockwise from north, 0 to 360"}},
      {"DegreesAndDecimalMinutes",
       "40 42.5 N\n74 0.4 W\n90\n60\n",
       {"1: latitude '40 42.5 N' read as 40\u00b042'5\" N; the figures after the point "
        "are "
        "seconds: for degrees and decimal minutes use --angles=degrees",
        "2: longitude '74 0.4 W' read as 74\u00b00'4\" W; the figures after the point "
        "are "
        "seconds: for degrees and decimal minutes use --angles=degrees"},
       "",
       {"1: latitude '40 42.5 N' is 40\u00b042'5\" N; the figures after the point are "
        "seconds: for degrees and decimal minutes use --angles=degrees",
        "2: longitude '74 0.4 W' is 74\u00b00'4\" W; the figures after the point are "
        "seconds: for degrees and decimal minutes use --angles=degrees"}},
      {"LineCutAt80",
       "0\n10" + std::string(78, ' ') + "S\n90\n60\n",
       {"2: longitude line longer than 80 characters; only '10" + std::string(78, ' ') +
        "' is read"},
       "",
       {"2: longitude line longer than 80 characters: a value takes at most 80"}},
      {"MissingSpareLine",
       "45\n10\n\n45.30\n10\n35.27 N\n10\n90\n60\n",
       {"6: " + kPauseMessage}},
      // Line numbers run on through problems, the spare lines counted.
      {"LaterProblem",
       "45\n10\n\n45.30\n10\n\n0\n200\n90\n60\n",
       {"8: longitude '200' read as 200\u00b00'0\" E, beyond 180\u00b0"},
       "45\n10\n\n45.30\n10\n\n",
       {"8: longitude '200' is 200\u00b00'0\" E, beyond 180\u00b0"}},
      {"SeveralInOneProblem",
       "95\n0\n\n0\n0.75\n\n",
       {"1: latitude '95' read as 95\u00b00'0\" N, beyond 90\u00b0",
        "5: longitude '0.75' read as 1\u00b015'0\" E; minutes above 59: for decimal "
        "degrees use --angles=degrees"},
       "",
       {"1: latitude '95' is 95\u00b00'0\" N, beyond 90\u00b0",
        "5: longitude '0.75' is 1\u00b015'0\" E; minutes above 59: for decimal "
        "degrees use --angles=degrees"}},
      // A control character in a value is shown escaped: one line each.
      {"ControlCharacterShown",
       "0\n\x1b[99999m\n90\n60\n",
       {"2: longitude '\\x1b[99999m' read as 32767\u00b00'0\" E, beyond 180\u00b0; a "
        "number above 32767 taken as 32767; letters besides one hemisphere letter are "
        "ignored" +
        kPlainLongitude},
       "",
       {"2: longitude '\\x1b[99999m' is 32767\u00b00'0\" E, beyond 180\u00b0; a "
        "number above 32767; letters besides one hemisphere letter" +
        kPlainLongitude}},
  };
  return table;
}

std::string expected_errors(const Diagnosis& d, const std::string& name,
                            const std::string& severity) {
  std::string errors;
  const bool strict = severity == "error" && !d.strict_messages.empty();
  for (const std::string& message : strict ? d.strict_messages : d.messages) {
    const std::size_t colon = message.find(':');
    errors += "gcnav: " + name + ":" + message.substr(0, colon) + ": " + severity + ":" +
              message.substr(colon + 1) + "\n";
  }
  return errors;
}

std::string with_crlf(const std::string& text) {
  std::string crlf;
  for (const char c : text) {
    if (c == '\n') crlf += '\r';
    crlf += c;
  }
  return crlf;
}

class Diagnostics : public ::testing::TestWithParam<Diagnosis> {};

// The same input from a pipe and from a file: the same report, the same
// status, and the messages naming standard input or the file.
TEST_P(Diagnostics, NameTheInputAndTheLine) {
  const Diagnosis& d = GetParam();
  TempDir directory;
  write_file(directory / "voyage.txt", d.input);
  write_file(directory / "crlf voyage.txt", with_crlf(d.input));

  const RunResult piped = run_gcnav(RunOptions{.input = d.input});
  EXPECT_EQ(piped.err, expected_errors(d, "standard input", "warning"));

  const RunResult filed = run_gcnav(
      RunOptions{.args = {"voyage.txt"}, .directory = directory.path().string()});
  EXPECT_EQ(filed.err, expected_errors(d, "voyage.txt", "warning"));
  EXPECT_EQ(filed.out, piped.out);
  EXPECT_EQ(filed.exit_code(), piped.exit_code());

  // CR LF ends a line as LF does: the same lines, the same numbers.
  const RunResult crlf = run_gcnav(
      RunOptions{.args = {"crlf voyage.txt"}, .directory = directory.path().string()});
  EXPECT_EQ(crlf.err, expected_errors(d, "crlf voyage.txt", "warning"));
  EXPECT_EQ(crlf.out, piped.out);
}

// The messages are the only difference a doubtful value makes: every
// problem is still echoed and reported, and the run ends with status 0.
TEST_P(Diagnostics, ChangeNothingOnStandardOutput) {
  const Diagnosis& d = GetParam();
  const RunResult run = run_gcnav(RunOptions{.input = d.input});
  EXPECT_EQ(run.exit_code(), 0);
  EXPECT_NE(run.out.find("Departure from:"), std::string::npos);
}

// Under --strict a problem with an error is neither echoed nor reported; the
// run reads on and ends with status 1.
TEST_P(Diagnostics, AreErrorsUnderStrict) {
  const Diagnosis& d = GetParam();
  const std::string good = "10\n20\n45\n100\n";
  const RunResult strict =
      run_gcnav(RunOptions{.args = {"--strict"}, .input = d.input + good});
  EXPECT_EQ(strict.exit_code(), 1);
  std::string errors = expected_errors(d, "standard input", "error");
  if (std::string(d.name) == "MissingSpareLine") {
    // The problem before the pause was reported; the run stops at once.
    errors.insert(errors.size() - 1, "; the run stops");
    EXPECT_EQ(strict.err, errors);
    const RunResult plain = run_gcnav(RunOptions{.input = d.input});
    EXPECT_EQ(strict.out, plain.out.substr(0, plain.out.find("\n(") + 1));
    return;
  }
  EXPECT_EQ(strict.err, errors);
  // Only the problems without errors are answered, as they are alone.
  const RunResult alone = run_gcnav(RunOptions{.input = d.answered_before + good});
  EXPECT_EQ(strict.out, alone.out);
}

INSTANTIATE_TEST_SUITE_P(Values, Diagnostics, ::testing::ValuesIn(diagnoses()),
                         [](const auto& named) { return std::string(named.param.name); });

TEST(Diagnostics, NameAFileAsGivenEscaped) {
  TempDir directory;
  const std::string name = "odd\nname\t.txt";
  write_file(directory / name, "95\n0\n90\n60\n");
  const RunResult run =
      run_gcnav(RunOptions{.args = {name}, .directory = directory.path().string()});
  EXPECT_EQ(run.err,
            "gcnav: odd\\nname\\t.txt:1: warning: latitude '95' read as 95\u00b00'0\" N, "
            "beyond 90\u00b0\n");
}

TEST(Diagnostics, WithoutDoubtsThereIsNoMessage) {
  const std::string input =
      "40.42.46 N\n74.00.22 W\n\n50.53.48 N\n1.24.16 W\n\n-33.51\n151.12.30 E\n45\n"
      "12.5\n";
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{}, std::vector<std::string>{"--strict"}}) {
    const RunResult run = run_gcnav(RunOptions{.args = args, .input = input});
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.exit_code(), 0);
  }
  // --strict without errors changes nothing.
  EXPECT_EQ(run_gcnav(RunOptions{.args = {"--strict"}, .input = input}).out,
            run_gcnav(RunOptions{.input = input}).out);
}

// A problem left out under --strict still owns the spare line after it.
TEST(Diagnostics, StrictLeavesOutAnInverseProblemWithItsSpareLine) {
  const std::string bad = "95\n10\n\n45\n11\n\n";
  const std::string good = "45\n10\n\n45.30\n10\n\n";
  const RunResult strict =
      run_gcnav(RunOptions{.args = {"--strict"}, .input = bad + good});
  EXPECT_EQ(strict.exit_code(), 1);
  EXPECT_EQ(strict.out, run_gcnav(RunOptions{.input = good}).out);
  EXPECT_EQ(strict.err,
            "gcnav: standard input:1: error: latitude '95' is 95\u00b00'0\" N, beyond "
            "90\u00b0\n");
}

// ---------------------------------------------------------------------------
// At a terminal

TEST(DiagnosticsAtATerminal, AppearWithoutChangingTheScreen) {
  const std::string typed = "95\n0\n90\n60\n" + kEndOfInput;
  const RunResult run = run_gcnav_on_terminal(TerminalOptions{.typed = typed});
  EXPECT_EQ(run.err,
            "gcnav: standard input:1: warning: latitude '95' read as 95\u00b00'0\" N, "
            "beyond 90\u00b0\n");
  const RunResult plain =
      run_gcnav_on_terminal(TerminalOptions{.typed = "85\n0\n90\n60\n" + kEndOfInput});
  EXPECT_EQ(run.exit_code(), 0);
  // The same prompts, in the same order.
  EXPECT_EQ(run.terminal.substr(0, gcnav_test::kDirectPrompts.size()),
            gcnav_test::kDirectPrompts);
  EXPECT_EQ(plain.err, "");
}

// At a terminal the pause takes its whole line: text typed there is never
// the next problem's first value, and it is said to be ignored.
TEST(DiagnosticsAtATerminal, SayTextAtThePauseIsIgnored) {
  const std::string typed = "45\n10\n\n45.30\n10\nx\n" + kEndOfInput;
  const RunResult run = run_gcnav_on_terminal(TerminalOptions{.typed = typed});
  EXPECT_EQ(run.err,
            "gcnav: standard input:6: warning: the pause before the waypoint table took "
            "the line 'x', which is ignored: press Enter alone to see the table\n");
  EXPECT_EQ(run.exit_code(), 0);
}

TEST(DiagnosticsAtATerminal, StrictAsksForTheValueAgain) {
  const std::string typed = "95\n45\n190\n10\n90\nfar\n60\n" + kEndOfInput;
  const RunResult run =
      run_gcnav_on_terminal(TerminalOptions{.args = {"--strict"}, .typed = typed});
  EXPECT_EQ(run.err,
            "gcnav: standard input:1: error: latitude '95' is 95\u00b00'0\" N, beyond "
            "90\u00b0\n"
            "gcnav: standard input:3: error: longitude '190' is 190\u00b00'0\" E, "
            "beyond 180\u00b0\n"
            "gcnav: standard input:6: error: distance 'far' holds no number: write it in "
            "nautical miles, as 12.5\n");
  using namespace gcnav_test;
  const std::string prompts = kDepartureLatitudePrompt + kDepartureLatitudePrompt +
                              kDepartureLongitudePrompt + kDepartureLongitudePrompt +
                              kHeadingPrompt + kDistancePrompt + kDistancePrompt;
  EXPECT_EQ(run.terminal.substr(0, prompts.size()), prompts);
  // The problem as finally given: 45 N 10 E, heading 90, 60 nautical miles.
  const RunResult plain =
      run_gcnav_on_terminal(TerminalOptions{.typed = "45\n10\n90\n60\n" + kEndOfInput});
  EXPECT_EQ(run.terminal.substr(prompts.size()),
            plain.terminal.substr(kDirectPrompts.size()));
  EXPECT_EQ(run.exit_code(), 0);
}

// ---------------------------------------------------------------------------
// Input that cannot be read, results that cannot be written

// Runs gcnav with standard input and output opened on the given paths and
// standard error into a file; returns the exit code and what it wrote there.
struct Redirected {
  int exit_code = -1;
  std::string errors;
};

Redirected run_redirected(const std::vector<std::string>& args, const std::string& in,
                          const std::string& out, const std::filesystem::path& errors) {
  Redirected result;
  const pid_t child = fork();
  if (child == 0) {
    const int in_fd = open(in.c_str(), O_RDONLY);
    const int out_fd = open(out.c_str(), O_WRONLY);
    const int err_fd = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in_fd < 0 || out_fd < 0 || err_fd < 0) _exit(126);
    dup2(in_fd, STDIN_FILENO);
    dup2(out_fd, STDOUT_FILENO);
    dup2(err_fd, STDERR_FILENO);
    std::vector<char*> argv{const_cast<char*>(GCNAV_BINARY)};
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    execv(GCNAV_BINARY, argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(child, &status, 0);
  result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.errors = read_file(errors);
  return result;
}

TEST(Unreadable, DirectoryAsInputFileFails) {
  TempDir directory;
  std::filesystem::create_directory(directory / "charts");
  const RunResult run =
      run_gcnav(RunOptions{.args = {"charts"}, .directory = directory.path().string()});
  EXPECT_EQ(run.exit_code(), 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "gcnav: cannot read input file 'charts': Is a directory\n");
}

TEST(Unreadable, DirectoryAsStandardInputFails) {
  TempDir directory;
  const Redirected run =
      run_redirected({}, directory.path().string(), "/dev/null", directory / "errors");
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.errors, "gcnav: cannot read standard input: Is a directory\n");
}

TEST(Unwritable, MessageNamesStandardOutput) {
  TempDir directory;
  write_file(directory / "voyage.txt", "45\n10\n90\n60\n");
  const Redirected run = run_redirected({(directory / "voyage.txt").string()},
                                        "/dev/null", "/dev/full", directory / "errors");
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.errors,
            "gcnav: cannot write results to standard output: No space left on device\n");
}

TEST(Unwritable, MessageNamesTheOutputFileEscaped) {
  TempDir directory;
  write_file(directory / "voyage.txt", "45\n10\n90\n60\n");
  const std::string name = "full\nreport";
  std::filesystem::create_symlink("/dev/full", directory / name);
  const RunResult run = run_gcnav(
      RunOptions{.args = {"voyage.txt", name}, .directory = directory.path().string()});
  EXPECT_EQ(run.exit_code(), 1);
  EXPECT_EQ(run.err,
            "gcnav: cannot write results to 'full\\nreport': No space left on device\n");
}

}  // namespace
