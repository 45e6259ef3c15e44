// The command line as Unix tools read it: options before the file names,
// "--" ending them, "--name=value" and "--name value" alike (route files
// only with '='). Every usage
// error is one line on standard error pointing to --help, exit status 2, and
// nothing read or written: not even an empty output file.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "run_gcnav.h"

namespace {

using gcnav_test::run_gcnav;
using gcnav_test::RunOptions;
using gcnav_test::RunResult;
using gcnav_test::TempDir;
using gcnav_test::write_file;

const std::string kProblem = "45\n10\n90\n60\n";

struct UsageError {
  std::vector<std::string> args;  // before "voyage.txt report.txt"
  std::string message;            // between "gcnav: " and "; see 'gcnav --help'"
};

TEST(Options, EveryUsageErrorExits2AndWritesNothing) {
  const UsageError cases[] = {
      {{"--bogus"}, "unknown option '--bogus'"},
      {{"-x"}, "unknown option '-x'"},
      {{"--strict=yes"}, "option '--strict' takes no value"},
      {{"--angles=radians"}, "--angles takes 'dotted' or 'degrees', not 'radians'"},
      {{"--angles="}, "--angles takes 'dotted' or 'degrees', not ''"},
      {{"--every=0"}, "--every takes a number of nautical miles from 0.01 up, not '0'"},
      {{"--every=-10"},
       "--every takes a number of nautical miles from 0.01 up, not '-10'"},
      {{"--every=ten"},
       "--every takes a number of nautical miles from 0.01 up, not 'ten'"},
      {{"--every=inf"},
       "--every takes a number of nautical miles from 0.01 up, not 'inf'"},
      {{"--every=nan"},
       "--every takes a number of nautical miles from 0.01 up, not 'nan'"},
      {{"--every=10nm"},
       "--every takes a number of nautical miles from 0.01 up, not '10nm'"},
      {{"--every=0.001"},
       "--every takes a number of nautical miles from 0.01 up, not '0.001'"},
      {{"--every", "1,5"},
       "--every takes a number of nautical miles from 0.01 up, not '1,5'"},
      {{"--earth=mars"}, "--earth takes 'sphere' or 'wgs84', not 'mars'"},
      {{"--legs=loxodrome"}, "--legs takes 'great-circle' or 'rhumb', not 'loxodrome'"},
      {{"--legs=Rhumb"}, "--legs takes 'great-circle' or 'rhumb', not 'Rhumb'"},
      {{"--angles=deg\nrees"}, "--angles takes 'dotted' or 'degrees', not 'deg\\nrees'"},
      {{"--gpx="}, "a route file needs a name"},
      // A shortened name that fits several options names them all.
      {{"--s"},
       "option '--s' is ambiguous: it could be '--strict', '--sailings' or '--speed'"},
      {{"--v"}, "option '--v' is ambiguous: it could be '--version' or '--voyage'"},
      {{"--e=10"}, "option '--e' is ambiguous: it could be '--every' or '--earth'"},
      {{"--g=r.gpx"}, "option '--g' is ambiguous: it could be '--gpx' or '--geojson'"},
      {{"--sa=1"}, "option '--sa' takes no value"},
      // Route files take their name only after '=': the next word is never
      // taken for one.
      {{"--gpx", "r.gpx"},
       "option '--gpx' takes its file only as '--gpx=FILE', not '--gpx r.gpx'"},
      {{"--geo", "r.json"},
       "option '--geojson' takes its file only as '--geojson=FILE', not '--geojson "
       "r.json'"},
      {{"--csv", "-"},
       "option '--csv' takes its file only as '--csv=FILE', not '--csv -'"},
      // One file of each format: a second name would leave the first unwritten.
      {{"--csv=a.csv", "--csv=b.csv"},
       "option '--csv' given twice ('a.csv' and 'b.csv'): a run writes one CSV file"},
      {{"--geo=r.json", "--gpx=r.gpx", "--geojson=r.json"},
       "option '--geojson' given twice ('r.json' and 'r.json'): a run writes one "
       "GeoJSON file"},
  };
  for (const UsageError& c : cases) {
    TempDir directory;
    write_file(directory / "voyage.txt", kProblem);
    std::vector<std::string> args = c.args;
    args.push_back("voyage.txt");
    args.push_back("report.txt");
    const RunResult run = run_gcnav(RunOptions{
        .args = args, .input = kProblem, .directory = directory.path().string()});
    const std::string shown = c.args.front();
    EXPECT_EQ(run.exit_code(), 2) << shown;
    EXPECT_EQ(run.out, "") << shown;
    EXPECT_EQ(run.err, "gcnav: " + c.message + "; see 'gcnav --help'\n") << shown;
    EXPECT_FALSE(std::filesystem::exists(directory / "report.txt")) << shown;
  }
}

TEST(Options, MissingValueAndTooManyNames) {
  const UsageError cases[] = {
      {{"--angles"}, "option '--angles' needs a value"},
      {{"--every"}, "option '--every' needs a value"},
      {{"a", "b", "c"}, "too many file names: 'c' is a third (at most INPUT and OUTPUT)"},
  };
  for (const UsageError& c : cases) {
    const RunResult run = run_gcnav(RunOptions{.args = c.args, .input = kProblem});
    EXPECT_EQ(run.exit_code(), 2) << c.args.front();
    EXPECT_EQ(run.out, "") << c.args.front();
    EXPECT_EQ(run.err, "gcnav: " + c.message + "; see 'gcnav --help'\n")
        << c.args.front();
  }
}

// A value given as the next word works as one given after '='; "--" ends
// the options so that a file may begin with '-', as may "./-name".
TEST(Options, ValuesAndFileNamesAsUnixToolsTakeThem) {
  TempDir directory;
  write_file(directory / "-voyage.txt", "40 42.5 N\n74 0.4 W\n90\n60\n");
  const std::string dir = directory.path().string();
  const RunResult joined = run_gcnav(
      RunOptions{.args = {"--angles=degrees", "--", "-voyage.txt"}, .directory = dir});
  const RunResult apart = run_gcnav(
      RunOptions{.args = {"--angles", "degrees", "./-voyage.txt"}, .directory = dir});
  EXPECT_EQ(joined.exit_code(), 0) << joined.err;
  EXPECT_EQ(joined.err, "");
  EXPECT_EQ(apart.out, joined.out);
  EXPECT_EQ(apart.err, "");
  EXPECT_NE(joined.out.find("Departure from:\t  40\xF8"
                            "42'30\" N   74\xF8 0'24\" W\n"),
            std::string::npos)
      << joined.out;

  // After the first file name, a word beginning with '-' is the output file.
  const RunResult output_named =
      run_gcnav(RunOptions{.args = {"./-voyage.txt", "-report"}, .directory = dir});
  EXPECT_EQ(output_named.exit_code(), 0);
  EXPECT_TRUE(std::filesystem::exists(directory / "-report"));
}

// The plain notation is the default, and saying so changes nothing.
TEST(Options, DefaultsChangeNothing) {
  const std::string input = "40.42.30 N\n74.00.24 W\n\n50.53.48 N\n1.24.16 W\n\n";
  const RunResult plain = run_gcnav(RunOptions{.input = input});
  const RunResult said = run_gcnav(RunOptions{
      .args = {"--angles=dotted", "--every=10", "--earth=sphere"}, .input = input});
  EXPECT_EQ(said.out, plain.out);
  EXPECT_EQ(said.err, plain.err);
  EXPECT_EQ(said.exit_code(), plain.exit_code());
}

}  // namespace
