// --angles=degrees: every angle line read as GeographicLib's DMS decodes it,
// with blanks allowed between the components. GeographicLib itself, in
// process, is the oracle: each line gcnav reads with blanks is compared with
// the same angle written as DMS wants it, over a table of notations and over
// seeded random values; a letter of the wrong kind, a latitude beyond 90
// degrees and anything DMS cannot read are errors. The program is then run
// as users run it, from a pipe and at a terminal.
#include <gtest/gtest.h>

#include <GeographicLib/DMS.hpp>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "notation.h"
#include "prompts.h"
#include "run_gcnav.h"

namespace {

using gcnav::AngleKind;
using gcnav::DegreesForm;
using gcnav::DegreesReading;
using gcnav::read_degrees;
using GeographicLib::DMS;

DegreesReading read(const std::string& line, AngleKind kind) {
  return read_degrees(line.c_str(), line.size(), kind);
}

// GeographicLib's value for the same angle written its own way.
double oracle(const std::string& canonical) {
  DMS::flag letter = DMS::NONE;
  return DMS::Decode(canonical, letter);
}

TEST(DegreesNotation, ReadsATableOfNotationsAsDmsDoes) {
  struct Case {
    std::string line;       // as a user types it
    std::string canonical;  // as DMS reads it without blanks
    AngleKind kind;
  };
  const Case cases[] = {
      {"40.7128", "40.7128", AngleKind::latitude},
      {"-74.0060", "-74.0060", AngleKind::longitude},
      {"40 42.5 N", "40d42.5'N", AngleKind::latitude},
      {"40 42 30 N", "40d42'30\"N", AngleKind::latitude},
      {"N 40 42 30", "N40d42'30\"", AngleKind::latitude},
      {"40d 42' 30\" N", "40d42'30\"N", AngleKind::latitude},
      {"40\u00b0 42\u2032 30\u2033 N", "40d42'30\"N", AngleKind::latitude},
      {"40:42:30", "40:42:30", AngleKind::latitude},
      {"40 42 30.25", "40:42:30.25", AngleKind::latitude},
      {"  74 0 21.6 W\t", "74d0'21.6\"W", AngleKind::longitude},
      {"\u221274 0.36", "-74d0.36'", AngleKind::longitude},  // Unicode minus
      {"- 74 0 21.6", "-74d0'21.6\"", AngleKind::longitude},
      {"W74.006", "-74.006", AngleKind::longitude},
      {"179.99999 e", "179.99999", AngleKind::longitude},
      {"45 30", "45d30'", AngleKind::heading},
      // A heading stays as typed, as in the dotted notation: 200 is not -160.
      {"370.5", "370.5", AngleKind::heading},
      {"200", "200", AngleKind::heading},
      {"-90", "-90", AngleKind::heading},
      {"90", "90", AngleKind::latitude},
      {"-90", "-90", AngleKind::latitude},
      {"0", "0", AngleKind::latitude},
      // Degrees and decimal minutes as notices to mariners write them: a
      // hyphen between the two, and a hemisphere letter.
      {"50-09.5N", "50d09.5'N", AngleKind::latitude},
      {"005-04.0W", "5d04.0'W", AngleKind::longitude},
      {"005-04W", "5d04'W", AngleKind::longitude},
      {"N50-09.5", "N50d09.5'", AngleKind::latitude},
      {" 50-09.50 s", "50d09.50'S", AngleKind::latitude},
      {"179-59.99E", "179d59.99'E", AngleKind::longitude},
  };
  for (const Case& c : cases) {
    const DegreesReading reading = read(c.line, c.kind);
    ASSERT_EQ(reading.form, DegreesForm::angle) << c.line;
    const double expected = oracle(c.canonical);
    EXPECT_EQ(reading.degrees, expected) << c.line;
  }
}

TEST(DegreesNotation, RefusesWhatDmsRefusesAndLettersOfTheWrongKind) {
  struct Case {
    std::string line;
    AngleKind kind;
    DegreesForm form;
  };
  const Case cases[] = {
      {"40.7x", AngleKind::latitude, DegreesForm::unreadable},
      {"", AngleKind::longitude, DegreesForm::no_digit},
      {" ", AngleKind::longitude, DegreesForm::no_digit},
      {"N", AngleKind::latitude, DegreesForm::no_digit},
      {"40 70", AngleKind::latitude, DegreesForm::unreadable},  // minutes beyond 60
      {"40.5 30", AngleKind::latitude, DegreesForm::unreadable},
      {"1 2 3 4", AngleKind::latitude, DegreesForm::unreadable},
      {"12,5", AngleKind::longitude, DegreesForm::decimal_comma},
      {"50d09,5", AngleKind::latitude, DegreesForm::decimal_comma},
      {"1e3", AngleKind::longitude, DegreesForm::unreadable},
      {"nan", AngleKind::latitude, DegreesForm::no_digit},
      {"inf", AngleKind::heading, DegreesForm::no_digit},
      {"0x10", AngleKind::heading, DegreesForm::unreadable},
      {"40 N S", AngleKind::latitude, DegreesForm::unreadable},
      {"40 E", AngleKind::latitude, DegreesForm::wrong_letter},
      {"40 w", AngleKind::latitude, DegreesForm::wrong_letter},
      {"40 N", AngleKind::longitude, DegreesForm::wrong_letter},
      {"S40", AngleKind::longitude, DegreesForm::wrong_letter},
      {"45 N", AngleKind::heading, DegreesForm::wrong_letter},
      {"45 W", AngleKind::heading, DegreesForm::wrong_letter},
      {"50-09.5E", AngleKind::latitude, DegreesForm::wrong_letter},
      // DMS adds and subtracts terms: 50-09.5N would be 40 deg 30' N. Only
      // the degrees and minutes of notices to mariners are read; any other
      // sum or difference is refused.
      {"50-09.5", AngleKind::latitude, DegreesForm::sum_of_terms},
      {"50+09.5N", AngleKind::latitude, DegreesForm::sum_of_terms},
      {"-50-09.5N", AngleKind::latitude, DegreesForm::sum_of_terms},
      {"50-9.5N", AngleKind::latitude, DegreesForm::sum_of_terms},
      {"1234-09.5W", AngleKind::longitude, DegreesForm::sum_of_terms},
      {"N50-09.5S", AngleKind::latitude, DegreesForm::sum_of_terms},
      {"50-09-30N", AngleKind::latitude, DegreesForm::sum_of_terms},
      {"10-5", AngleKind::heading, DegreesForm::sum_of_terms},
      {"50\u221209.5N", AngleKind::latitude, DegreesForm::sum_of_terms},  // Unicode minus
      {"50\u201309.5N", AngleKind::latitude, DegreesForm::sum_of_terms},  // en dash
      {"1e-3", AngleKind::heading, DegreesForm::sum_of_terms},
  };
  for (const Case& c : cases) {
    const DegreesReading reading = read(c.line, c.kind);
    EXPECT_EQ(reading.form, c.form) << "'" << c.line << "'";
  }
}

// Seeded random angles, written apart with blanks in several ways and
// together as DMS writes them (DMS::Encode): the same value each time.
TEST(DegreesNotation, ReadsSeededRandomValuesAsDmsDoes) {
  std::mt19937 random(20250112);
  std::uniform_real_distribution<double> unit(0, 1);
  const DMS::component components[] = {DMS::DEGREE, DMS::MINUTE, DMS::SECOND};
  for (int sample = 0; sample < 20000; ++sample) {
    const AngleKind kind = static_cast<AngleKind>(sample % 3);
    const double largest = kind == AngleKind::latitude ? 90 : 180;
    const double value = (2 * unit(random) - 1) * largest;
    const DMS::component trailing = components[sample % 3];
    const unsigned precision = static_cast<unsigned>(random() % 6);
    const DMS::flag letter = kind == AngleKind::latitude    ? DMS::LATITUDE
                             : kind == AngleKind::longitude ? DMS::LONGITUDE
                                                            : DMS::NONE;
    const std::string together = DMS::Encode(value, trailing, precision, letter);
    const double expected = oracle(together);

    // Apart: every mark and the hemisphere letter preceded by a blank, and
    // the marks dropped altogether (d ' " become blanks).
    std::string spaced, bare;
    for (const char c : together) {
      const bool mark = c == 'd' || c == '\'' || c == '"';
      const bool letter_char = c == 'N' || c == 'S' || c == 'E' || c == 'W';
      if (letter_char) {
        spaced += ' ';
        bare += ' ';
      }
      spaced += c;
      if (mark) spaced += ' ';
      bare += mark ? ' ' : c;
    }
    for (const std::string& line : {together, spaced, bare}) {
      const DegreesReading reading = read(line, kind);
      ASSERT_EQ(reading.form, DegreesForm::angle) << "'" << line << "'";
      ASSERT_EQ(reading.degrees, expected) << "'" << line << "' from " << together;
    }
  }
}

// ---------------------------------------------------------------------------
// The program in the degrees notation

using gcnav_test::run_gcnav;
using gcnav_test::run_gcnav_on_terminal;
using gcnav_test::RunOptions;
using gcnav_test::RunResult;
using gcnav_test::TerminalOptions;

TEST(DegreesNotationRun, EchoesAndReportsAsTheDottedNotationWould) {
  // The same angles in both notations, each a whole number of seconds.
  const RunResult degrees = run_gcnav(
      RunOptions{.args = {"--angles=degrees"},
                 .input = "40 42.5 N\n74 0 24 W\n\n50 53.8 N\n1\u00b0 24' 16\" W\n\n"
                          "-33 51 24\n151.2083333333333 E\n45 30\n120.25\n"});
  const RunResult dotted =
      run_gcnav(RunOptions{.input = "40.42.30 N\n74.00.24 W\n\n50.53.48 N\n1.24.16 W\n\n"
                                    "-33.51.24\n151.12.30 E\n45.30\n120.25\n"});
  EXPECT_EQ(degrees.err, "");
  EXPECT_EQ(degrees.exit_code(), 0);
  EXPECT_TRUE(degrees.out == dotted.out) << "the reports differ";
}

TEST(DegreesNotationRun, ErrorsAreAlwaysErrorsAndLeaveTheProblemOut) {
  const std::string good = "10\n20\n45\n100\n";
  struct Case {
    std::string problem;
    std::string message;
  };
  const Case cases[] = {
      {"95\n0\n90\n60\n",
       "gcnav: standard input:1: error: latitude '95' is beyond 90\u00b0: a latitude is "
       "at most 90 N or S\n"},
      {"40 E\n0\n90\n60\n",
       "gcnav: standard input:1: error: latitude '40 E' has a letter E or W; a latitude "
       "takes N or S\n"},
      {"0\n10 N\n90\n60\n",
       "gcnav: standard input:2: error: longitude '10 N' has a letter N or S; a "
       "longitude takes E or W\n"},
      {"0\n0\n90 W\n60\n",
       "gcnav: standard input:3: error: heading '90 W' has a hemisphere letter; a "
       "heading takes none\n"},
      {"0\n12,5\n90\n60\n",
       "gcnav: standard input:2: error: longitude '12,5' is not an angle in degrees: the "
       "decimal point is '.'\n"},
      {"50d09,5\n0\n90\n60\n",
       "gcnav: standard input:1: error: latitude '50d09,5' is not an angle in degrees: "
       "the decimal point is '.'\n"},
      {"0\n\n\n0\n0\n\n",
       "gcnav: standard input:2: error: longitude '' holds no digit: write it in "
       "degrees, as -74.006 or 74 0 21.6 W\n"},
      {"0\n0\n4x5\n60\n",
       "gcnav: standard input:3: error: heading '4x5' is not an angle in degrees: write "
       "it as 45.5 or 45 30\n"},
      // GPS-style degrees and minutes run together: 6146 degrees.
      {"10\n06146.0W\n90\n60\n",
       "gcnav: standard input:2: error: longitude '06146.0W' is beyond 180\u00b0: a "
       "longitude is at most 180 E or W (GPS-style 06146.0W is written 61 46.0 W)\n"},
      {"0\n190.5\n90\n60\n",
       "gcnav: standard input:2: error: longitude '190.5' is beyond 180\u00b0: a "
       "longitude is at most 180 E or W (GPS-style 06146.0W is written 61 46.0 W)\n"},
      {"0\n0\n-10\n60\n",
       "gcnav: standard input:3: error: heading '-10' is outside 0\u00b0 to 360\u00b0: a "
       "heading runs clockwise from north, 0 to 360\n"},
      {"0\n0\n360.5\n60\n",
       "gcnav: standard input:3: error: heading '360.5' is outside 0\u00b0 to "
       "360\u00b0: a heading runs clockwise from north, 0 to 360\n"},
      {"0\n40000\n90\n60\n",
       "gcnav: standard input:2: error: longitude '40000' is beyond 180\u00b0: a "
       "longitude is at most 180 E or W (GPS-style 06146.0W is written 61 46.0 W)\n"},
      {"50-09.5\n0\n90\n60\n",
       "gcnav: standard input:1: error: latitude '50-09.5' is a sum or difference of "
       "angles: write degrees and minutes apart, as 50 09.5 N, or with a hyphen and a "
       "hemisphere letter, as 50-09.5N\n"},
      {"0\n0\n10-5\n60\n",
       "gcnav: standard input:3: error: heading '10-5' is a sum or difference of angles: "
       "write degrees and minutes apart, as 45 30\n"},
  };
  const RunResult alone = run_gcnav(RunOptions{.input = good});
  for (const Case& c : cases) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--angles=degrees"},
          std::vector<std::string>{"--angles=degrees", "--strict"}}) {
      const RunResult run =
          run_gcnav(RunOptions{.args = args, .input = c.problem + good});
      EXPECT_EQ(run.err, c.message);
      EXPECT_EQ(run.exit_code(), 1) << c.problem;
      EXPECT_EQ(run.out, alone.out) << c.problem;
    }
  }
}

// Angles at the ends of their ranges are read: 0 and 360 for a heading, 180
// for a longitude, 90 for a latitude; the echo shows what is solved.
TEST(DegreesNotationRun, ReadsTheEndsOfEveryRange) {
  const RunResult degrees = run_gcnav(
      RunOptions{.args = {"--angles=degrees"},
                 .input = "90\n180 W\n0\n60\n-90\n180\n360\n60\n50-09.5N\n005-04.0W\n"
                          "360\n21600\n"});
  const RunResult dotted = run_gcnav(
      RunOptions{.input = "90\n-180\n0\n60\n-90\n180\n360\n60\n50.09.30\n-5.04.00\n"
                          "360\n21600\n"});
  EXPECT_EQ(degrees.err, "");
  EXPECT_EQ(dotted.err, "");
  EXPECT_EQ(degrees.exit_code(), 0);
  EXPECT_TRUE(degrees.out == dotted.out) << degrees.out << "\n" << dotted.out;
  EXPECT_NE(degrees.out.find("50\xf8 9'30\" N    5\xf8 4' 0\" W"), std::string::npos)
      << degrees.out;
}

TEST(DegreesNotationRun, PromptsNameTheNotationAndAskAgainAfterAnError) {
  const std::string typed = "40 42.5 E\n40 42.5 N\n74 0.4 W\n45\n60\n\x04";
  const RunResult run = run_gcnav_on_terminal(
      TerminalOptions{.args = {"--angles=degrees"}, .typed = typed});
  const std::string latitude =
      "\nLatitude of departure? (degrees, as 40.7128 or 40 42.5 N)\t";
  const std::string prompts =
      latitude + latitude +
      "Longitude of departure? (degrees, as -74.006 or 74 0 21.6 W)\t" +
      "Heading of departure?\n(degrees, as 45.5 or 45 30, clockwise, zero is north, just "
      "enter is arrival)\t" +
      gcnav_test::kDistancePrompt;
  EXPECT_EQ(run.terminal.substr(0, prompts.size()), prompts);
  EXPECT_EQ(run.err,
            "gcnav: standard input:1: error: latitude '40 42.5 E' has a letter E or W; a "
            "latitude takes N or S\n");
  EXPECT_EQ(run.exit_code(), 0);
}

}  // namespace
