// Unit tests of the problem reader: sexagesimal parsing, line reading (line
// ends, over-long lines, the end of the input), the pause, and read_problem
// on in-memory streams in both modes.
#include "input.h"

#include <gtest/gtest.h>
#include <stdio.h>   // fmemopen, open_memstream
#include <stdlib.h>  // setenv, unsetenv

#include <array>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <random>
#include <string>

#include "dotted_oracle.h"
#include "notation.h"
#include "prompts.h"
#include "report_lines.h"
#include "run_gcnav.h"

namespace gcnav {
namespace {

using namespace std::string_literals;
using namespace gcnav_test;

constexpr long double kTruePi = 3.141592653589793238462643383279502884L;

using Parts = std::array<int, 3>;

Parts parts_of(DmsAngle angle) { return {angle.degrees, angle.minutes, angle.seconds}; }

// An input stream over the bytes of text, which must outlive it.
std::FILE* input_over(const std::string& text) {
  std::FILE* in = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
  if (in == nullptr) std::abort();
  return in;
}

// Everything left in the stream, byte for byte.
std::string rest_of(std::FILE* in) {
  std::string rest;
  for (int c = std::getc(in); c != EOF; c = std::getc(in)) rest += static_cast<char>(c);
  return rest;
}

// A growing output stream and what was written to it.
class Output {
 public:
  Output() : stream_(open_memstream(&bytes_, &size_)) {
    if (stream_ == nullptr) std::abort();
  }
  ~Output() {
    if (stream_ != nullptr) std::fclose(stream_);
    std::free(bytes_);
  }
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;

  std::FILE* stream() { return stream_; }
  std::string text() {
    std::fflush(stream_);
    return std::string(bytes_, size_);
  }

 private:
  char* bytes_ = nullptr;
  std::size_t size_ = 0;
  std::FILE* stream_;
};

struct Reading {
  ReadStatus result;
  NavProblem problem;
  std::string output;
};

Reading read_from(const std::string& input, OutputMode mode = OutputMode::echo) {
  std::FILE* in = input_over(input);
  Output out;
  Reading reading{};
  // Every field set, so that a field the reader fails to clear shows.
  reading.problem = NavProblem{7, 7, 7, 7, 7, 7, 7, 7, 5, LegGeometry::rhumb};
  reading.result = read_problem_in_mode(&reading.problem, in, out.stream(), mode);
  reading.output = out.text();
  std::fclose(in);
  return reading;
}

// An angle in degrees as radians, to the precision of a double.
void expect_radians(double got, long double degrees, const std::string& what) {
  const long double expected = degrees * kTruePi / 180;
  EXPECT_NEAR(got, static_cast<double>(expected),
              1e-15 * std::fmax(1.0, std::fabs(static_cast<double>(expected))))
      << what;
}

// A distance in nautical miles (minutes of arc) as an arc in radians.
void expect_arc(double got, long double miles, const std::string& what) {
  expect_radians(got, miles / 60, what);
}

// The echo lines, from their fields.
std::string departure_line(int lat_d, int lat_m, int lat_s, char ns, int lon_d, int lon_m,
                           int lon_s, char ew) {
  return gcnav_test::departure_line(position_field(lat_d, lat_m, lat_s, ns),
                                    position_field(lon_d, lon_m, lon_s, ew));
}

std::string arrival_line(int lat_d, int lat_m, int lat_s, char ns, int lon_d, int lon_m,
                         int lon_s, char ew) {
  return gcnav_test::arrival_line(position_field(lat_d, lat_m, lat_s, ns),
                                  position_field(lon_d, lon_m, lon_s, ew));
}

std::string heading_line(int d, int m, int s, const char* name) {
  return departure_heading_line(heading_field(d, m, s, name));
}

// ---------------------------------------------------------------------------
// parse_dms: the oracle of the dotted reader (dotted_oracle.h)

TEST(ParseDms, Variants) {
  struct Case {
    std::string text;
    Parts parts;
  };
  const Case cases[] = {
      {"12.30.15", {12, 30, 15}},
      {"12 30 15", {12, 30, 15}},
      {"12:30:15", {12, 30, 15}},
      {"12.30.15\n", {12, 30, 15}},
      {"12.5", {12, 5, 0}},  // minutes after the point, not a fraction
      {"5.75", {5, 75, 0}},  // not normalised
      {"-0.30", {0, -30, 0}},
      {"-12.30.15", {-12, -30, -15}},
      {"   -12.30", {-12, -30, 0}},
      {"\t-12.30", {-12, -30, 0}},
      {" \t \t-5", {-5, 0, 0}},
      {"- 5", {-5, 0, 0}},     // the minus is the first non-blank
      {"12-30", {12, 30, 0}},  // a minus elsewhere only separates
      {"x-5", {5, 0, 0}},
      {"\n-5", {5, 0, 0}},  // a newline is not a blank
      {"+12", {12, 0, 0}},
      {"1.2.3.4", {1, 2, 3}},
      {"1 2 3 99999", {1, 2, 3}},
      // Bytes of 0x80 and above separate, the degree sign 0xF8 among them.
      {"12"s + '\xF8' + "30'15\"", {12, 30, 15}},
      {"33.51.00 S", {33, 51, 0}},  // letters are blanks here
      {"no digits", {0, 0, 0}},
      {"", {0, 0, 0}},
      {"\n", {0, 0, 0}},
      {"-", {0, 0, 0}},
      {"007.008.009", {7, 8, 9}},
      // Runs of digits beyond 16 bits count as 32767, the sign after.
      {"32767", {32767, 0, 0}},
      {"32768", {32767, 0, 0}},
      {"99999", {32767, 0, 0}},
      {"-32768", {-32767, 0, 0}},
      {"-99999.99999.99999", {-32767, -32767, -32767}},
      {"0.0.99999", {0, 0, 32767}},
      {"123456789012345678901234567890", {32767, 0, 0}},
      {"00000000000000000000032767", {32767, 0, 0}},
  };
  for (const Case& c : cases) {
    std::string buffer = c.text;
    DmsAngle angle{1, 1, 1};
    EXPECT_EQ(parse_dms(&angle, buffer.data()), &angle) << c.text;
    EXPECT_EQ(parts_of(angle), c.parts) << c.text;
  }
}

TEST(ParseDms, RewritesEveryNonDigitToABlankUpToTheNul) {
  char line[] = "-12.30.15 S\n\0.9";
  DmsAngle angle{};
  parse_dms(&angle, line);
  EXPECT_EQ(std::string(line, sizeof line - 1), " 12 30 15   \0.9"s);
  EXPECT_EQ(parts_of(angle), (Parts{-12, -30, -15}));
}

TEST(ParseDms, StopsAtTheNul) {
  char line[] = "12\0.30";
  DmsAngle angle{};
  parse_dms(&angle, line);
  EXPECT_EQ(parts_of(angle), (Parts{12, 0, 0}));
  EXPECT_EQ(std::string(line, sizeof line - 1), "12\0.30"s);  // untouched after it
}

// ---------------------------------------------------------------------------
// read_value_line

TEST(ReadValueLine, LineEndsAndLengths) {
  const std::string l10(10, '1');
  const std::string l11(11, '2');
  const std::string l80(80, '3');
  const std::string l81 = std::string(80, '4') + "5";
  const std::string huge = "6" + std::string(10 * 1024 * 1024, '7');
  const std::string nul_line = "12"s + '\0' + "30";
  struct Case {
    std::string input;
    std::string line;  // what is kept, line end included
    std::string rest;  // what the next read sees
  };
  const Case cases[] = {
      {"abc\nnext\n", "abc\n", "next\n"},
      {"abc\r\nnext\n", "abc\n", "next\n"},  // CR LF is a line end
      {"\n\n", "\n", "\n"},
      {"\r\nnext", "\n", "next"},
      {"a\rb\nnext", "a\rb\n", "next"},  // a lone CR is an ordinary character
      {"\r\r\nnext", "\r\n", "next"},
      {"abc", "abc", ""},  // a last line without a newline
      {"abc\r", "abc\r", ""},
      {nul_line + "\nnext", nul_line + "\n", "next"},  // a NUL is kept as read
      {l10 + "\nnext\n", l10 + "\n", "next\n"},
      {l11 + "\nnext\n", l11 + "\n", "next\n"},
      {l80 + "\nnext\n", l80 + "\n", "next\n"},
      {l80 + "\r\nnext\n", l80 + "\n", "next\n"},
      // Only the first 80 characters are kept; the rest of the line goes.
      {l81 + "\nnext\n", l81.substr(0, 80) + "\n", "next\n"},
      {l81 + "\r\nnext\n", l81.substr(0, 80) + "\n", "next\n"},
      {l81 + "\r\rx\nnext\n", l81.substr(0, 80) + "\n", "next\n"},
      {l81, l81.substr(0, 80), ""},
      {huge + "\nnext\n", huge.substr(0, 80) + "\n", "next\n"},
  };
  for (const Case& c : cases) {
    const std::string shown = c.input.substr(0, 20);
    std::FILE* in = input_over(c.input);
    ValueLine line;
    ASSERT_TRUE(read_value_line(in, &line)) << shown;
    EXPECT_EQ(std::string(line.text, line.length), c.line) << shown;
    EXPECT_EQ(line.text[line.length], '\0') << shown;
    EXPECT_EQ(rest_of(in), c.rest) << shown;
    std::fclose(in);
  }
}

TEST(ReadValueLine, FailsOnlyWhenTheInputEndsBeforeAnyCharacter) {
  const std::string empty;
  std::FILE* in = input_over(empty);
  ValueLine line;
  EXPECT_FALSE(read_value_line(in, &line));
  std::fclose(in);

  const std::string two = "a\nb";
  in = input_over(two);
  ASSERT_TRUE(read_value_line(in, &line));
  ASSERT_TRUE(read_value_line(in, &line));
  EXPECT_EQ(std::string(line.text, line.length), "b");
  EXPECT_FALSE(read_value_line(in, &line));
  std::fclose(in);
}

// ---------------------------------------------------------------------------
// read_pause

TEST(ReadPause, TakesOneCharacterAndCrLfAsOne) {
  struct Case {
    std::string input;
    int character;
    std::string rest;
  };
  const Case cases[] = {
      {"\r\nnext\n", '\n', "next\n"},
      {"\rX\n", '\r', "X\n"},
      {"\r\r\n", '\r', "\r\n"},
      {"\r", '\r', ""},
      {"\nnext\n", '\n', "next\n"},
      {"X\n", 'X', "\n"},
      {"", EOF, ""},
  };
  for (const Case& c : cases) {
    std::FILE* in = input_over(c.input);
    EXPECT_EQ(read_pause(in), c.character) << c.input;
    EXPECT_EQ(rest_of(in), c.rest) << c.input;
    std::fclose(in);
  }
}

// ---------------------------------------------------------------------------
// read_problem: what kind of problem, and how it ends

TEST(ReadProblem, SelectionAndEndOfInput) {
  const std::string huge(10 * 1024 * 1024, ' ');
  struct Case {
    std::string input;
    ReadStatus result;
    int heading_given;
  };
  const Case cases[] = {
      {"", ReadStatus::run_ends, 0},
      {"\n", ReadStatus::run_ends, 0},
      {"\r\n", ReadStatus::run_ends, 0},
      {"\n10\n20\n45\n100\n", ReadStatus::run_ends, 0},
      {"10\n20\n45\n100\n", ReadStatus::problem_read, 1},
      {"10\n20\n45\n100", ReadStatus::problem_read, 1},  // last line without newline
      {"10\n20\n\n30\n40\n", ReadStatus::problem_read, 0},
      {"10\n20\n\n30\n40", ReadStatus::problem_read, 0},
      {"10\r\n20\r\n\r\n30\r\n40\r\n", ReadStatus::problem_read, 0},
      {"10\r\n20\r\n45\r\n100\r\n", ReadStatus::problem_read, 1},
      {" \n0\n \n100\n", ReadStatus::problem_read,
       1},  // a blank is latitude 0, heading 0
      // Over-long lines stay one value. Regression: an 11-character
      // longitude (a trailing blank, a hemisphere letter) spilled its newline
      // into the heading, turning a direct problem into an inverse one.
      {"10\n-020.15.00 \n45\n100\n", ReadStatus::problem_read, 1},
      {"10\n151.12.30 W\n45\n100\n", ReadStatus::problem_read, 1},
      {"10\n20" + huge + "\n45\n100\n", ReadStatus::problem_read, 1},
      {"10\n20\n" + huge + "\n100\n", ReadStatus::problem_read, 1},  // blanks: heading 0
      // The input ends inside a problem.
      {"10", ReadStatus::input_cut_short, 0},
      {"10\n", ReadStatus::input_cut_short, 0},
      {"10\n20", ReadStatus::input_cut_short, 0},
      {"10\n20\n", ReadStatus::input_cut_short, 0},
      {"10\n20\n45", ReadStatus::input_cut_short, 1},
      {"10\n20\n45\n", ReadStatus::input_cut_short, 1},
      {"10\n20\n\n", ReadStatus::input_cut_short, 0},
      {"10\n20\n\n30\n", ReadStatus::input_cut_short, 0},
      {"10\n20\n\n30", ReadStatus::input_cut_short, 0},
  };
  for (const Case& c : cases) {
    const std::string shown = c.input.substr(0, 30);
    const Reading reading = read_from(c.input);
    EXPECT_EQ(reading.result, c.result) << shown;
    if (c.result == ReadStatus::problem_read) {
      EXPECT_EQ(reading.problem.heading_given, c.heading_given) << shown;
    } else {
      // Neither echoed nor completed from an earlier line.
      EXPECT_EQ(reading.output, "") << shown;
    }
  }
}

TEST(ReadProblem, ClearsTheRecordAndFillsOnlyWhatWasGiven) {
  const Reading direct = read_from("10\n20\n45\n100\n");
  ASSERT_EQ(direct.result, ReadStatus::problem_read);
  expect_radians(direct.problem.departure_colatitude, 80, "colatitude");
  expect_radians(direct.problem.departure_longitude, 20, "longitude");
  expect_radians(direct.problem.departure_heading, 45, "heading");
  expect_arc(direct.problem.distance_arc, 100, "distance");
  EXPECT_EQ(direct.problem.arrival_colatitude, 0.0);
  EXPECT_EQ(direct.problem.arrival_longitude, 0.0);
  EXPECT_EQ(direct.problem.arrival_angle, 0.0);
  EXPECT_EQ(direct.problem.heading_given, 1);
  // The line format gives no geometry: the run's --legs decides it.
  EXPECT_EQ(direct.problem.geometry, LegGeometry::from_run);

  const Reading inverse = read_from("-10.30\n-20.15\n\n30.45\n40.50.30\n");
  ASSERT_EQ(inverse.result, ReadStatus::problem_read);
  expect_radians(inverse.problem.departure_colatitude, 100.5L, "colatitude");
  expect_radians(inverse.problem.departure_longitude, -20.25L, "longitude");
  expect_radians(inverse.problem.arrival_colatitude, 59.25L, "arrival colatitude");
  expect_radians(inverse.problem.arrival_longitude, 40 + 50.5L / 60, "arrival longitude");
  EXPECT_EQ(inverse.problem.departure_heading, 0.0);
  EXPECT_EQ(inverse.problem.distance_arc, 0.0);
  EXPECT_EQ(inverse.problem.arrival_angle, 0.0);
  EXPECT_EQ(inverse.problem.heading_given, 0);
  EXPECT_EQ(inverse.problem.geometry, LegGeometry::from_run);
}

TEST(ReadProblem, ReadsProblemsOneAfterAnother) {
  const std::string input = "10\n20\n45\n100\n-5\n-6\n\n7\n8\n";
  std::FILE* in = input_over(input);
  Output out;
  NavProblem problem{};
  ASSERT_EQ(read_problem_in_mode(&problem, in, out.stream(), OutputMode::echo),
            ReadStatus::problem_read);
  EXPECT_EQ(problem.heading_given, 1);
  ASSERT_EQ(read_problem_in_mode(&problem, in, out.stream(), OutputMode::echo),
            ReadStatus::problem_read);
  EXPECT_EQ(problem.heading_given, 0);
  expect_radians(problem.departure_colatitude, 95, "second colatitude");
  expect_radians(problem.arrival_longitude, 8, "second arrival longitude");
  EXPECT_EQ(read_problem_in_mode(&problem, in, out.stream(), OutputMode::echo),
            ReadStatus::run_ends);
  std::fclose(in);
}

// ---------------------------------------------------------------------------
// read_problem: values

TEST(ReadProblem, DistanceLines) {
  struct Case {
    std::string line;
    long double miles;
  };
  const long double kShortest = 1.0 / 60;  // the double nearest 1/60 nm
  const Case cases[] = {
      {"", 1000},  // no number
      {" ", 1000},
      {"nm", 1000},
      {"100", 100},
      {"  \t12.5", 12.5L},  // leading blanks and tabs
      {"12.5 nm", 12.5L},
      {"+5", 5},
      {".5", 0.5L},
      {"5.", 5},
      {"2e3", 2000},
      {"1,5", 1},  // the decimal point is always a point
      {"0", kShortest},
      {"0.01", kShortest},
      {"-0.01", kShortest},  // under 1/60 in magnitude: plus 1/60
      {"0.0166", kShortest},
      {"0.016666666666666666", kShortest},
      {"-25", -25},  // stays negative
      {"-0.02", -0.02L},
      {"10800", 10800},  // half the circumference
      {"1e308", 1e308L},
      // Not a finite number: as a line without a number.
      {"1e400", 1000},
      {"-1e400", 1000},
      {"inf", 1000},
      {"-inf", 1000},
      {"INFINITY", 1000},
      {"nan", 1000},
      {"-NAN(123)", 1000},
      // Underflow to zero meets the 1/60 clamp.
      {"1e-400", kShortest},
      {"-1e-400", kShortest},
      // Hexadecimal, as "%lf" takes it.
      {"0x1p3", 8},
      {"0X1P-2", 0.25L},
      {"-0x1.8p1", -3},
      // One sign only.
      {"+-5", 1000},
      {"-+5", 1000},
      {"--5", 1000},
      {"- 5", 1000},
      // "0x" with no hexadecimal digit after it: "%lf" converts nothing.
      {"0x", 1000},
      {"0xg", 1000},
      {"-0x", 1000},
      {"+0x", 1000},
      {"0x-1", 1000},
      {"0xp1", 1000},
      {"0x 5", 1000},
      {"0x+1", 1000},
      // ... but glibc takes "0x." as 0.
      {"0x.", kShortest},
      // A binary exponent with two signs is no exponent: "%lf" stops at the p.
      {"0x8p+-3", 8},
      {"0x8p-+3", 8},
      {"0x8p", 8},
      {"0x8p+", 8},
      // Only the first 80 characters of a line are read.
      {"1" + std::string(79, '0'), 1e79L},
      {"1" + std::string(85, '0'), 1e79L},
  };
  for (const Case& c : cases) {
    const Reading reading = read_from("0\n0\n90\n" + c.line + "\n");
    ASSERT_EQ(reading.result, ReadStatus::problem_read) << c.line;
    ASSERT_EQ(reading.problem.heading_given, 1) << c.line;
    expect_arc(reading.problem.distance_arc, c.miles, c.line);
  }
}

// The test runner's comma locale, in force in this process while the object
// lives.
class CommaLocaleInForce {
 public:
  CommaLocaleInForce() {
    const CommaLocale& locale = comma_locale();
    if (locale.name.empty()) return;
    if (!locale.locpath.empty()) setenv("LOCPATH", locale.locpath.c_str(), 1);
    active_ = std::setlocale(LC_ALL, locale.name.c_str()) != nullptr;
  }
  ~CommaLocaleInForce() {
    std::setlocale(LC_ALL, "C");
    unsetenv("LOCPATH");
  }
  CommaLocaleInForce(const CommaLocaleInForce&) = delete;
  CommaLocaleInForce& operator=(const CommaLocaleInForce&) = delete;

  bool active() const { return active_; }

 private:
  bool active_ = false;
};

TEST(ReadProblem, DistanceIgnoresTheUserLocale) {
  const CommaLocaleInForce locale;
  if (!locale.active()) GTEST_SKIP() << "no locale with a decimal comma could be made";
  char printed[16];
  std::snprintf(printed, sizeof printed, "%.1f", 2.5);
  ASSERT_STREQ(printed, "2,5");  // the locale is in force
  const Reading point = read_from("0\n0\n90\n2.5\n");
  const Reading comma = read_from("0\n0\n90\n2,5\n");
  expect_arc(point.problem.distance_arc, 2.5L, "2.5");
  expect_arc(comma.problem.distance_arc, 2, "2,5");
}

TEST(ReadProblem, HemisphereLetters) {
  struct Case {
    std::string latitude;   // departure and arrival latitude line
    std::string longitude;  // departure and arrival longitude line
    long double latitude_degrees;
    long double longitude_degrees;
  };
  const std::string nul_line = "12"s + '\0' + "30";
  const long double sydney_lat = 33 + 51.0L / 60;
  const long double sydney_lon = 151 + 12.5L / 60;
  const Case cases[] = {
      {"33.51.00 S", "151.12.30W", -sydney_lat, -sydney_lon},
      {"33.51.00 s", "151.12.30 w", -sydney_lat, -sydney_lon},
      {"S 33.51", "W151.12.30", -sydney_lat, -sydney_lon},
      {"33.51.00 N", "151.12.30 E", sydney_lat, sydney_lon},
      {"33.51.00 n", "151.12.30 e", sydney_lat, sydney_lon},
      {"-10 S", "-10 W", -10, -10},  // stays south and west
      {"-10 N", "-10 E", -10, -10},  // N and E change nothing
      {"0.30 S", "0.0.1W", -0.5L, -1.0L / 3600},
      // S belongs to latitudes and W to longitudes only.
      {"10 W", "10 S", 10, 10},
      {"10 E", "10 N", 10, 10},
      // The letter counts only within the first 80 characters, as the value.
      {"10" + std::string(77, ' ') + "S", "10" + std::string(77, ' ') + "w", -10, -10},
      {"10" + std::string(78, ' ') + "S", "10" + std::string(78, ' ') + "w", 10, 10},
      {"10" + std::string(76, ' ') + "30", "10" + std::string(76, ' ') + "30", 10.5L,
       10.5L},
      {"10" + std::string(78, ' ') + "30", "10" + std::string(78, ' ') + "30", 10, 10},
      // A NUL ends the value, as it ends a C string, for the letters too.
      {nul_line, nul_line, 12, 12},
      {"10"s + '\0' + "S", "10"s + '\0' + "W", 10, 10},
      // A lone CR is an ordinary character, hence a separator.
      {"10\r20", "10\r20", 10 + 20.0L / 60, 10 + 20.0L / 60},
  };
  for (const Case& c : cases) {
    const std::string line =
        c.latitude + "\n" + c.longitude + "\n\n" + c.latitude + "\n" + c.longitude + "\n";
    const std::string shown =
        c.latitude.substr(0, 12) + " / " + c.longitude.substr(0, 12);
    const Reading reading = read_from(line);
    ASSERT_EQ(reading.result, ReadStatus::problem_read) << shown;
    expect_radians(reading.problem.departure_colatitude, 90 - c.latitude_degrees, shown);
    expect_radians(reading.problem.departure_longitude, c.longitude_degrees, shown);
    expect_radians(reading.problem.arrival_colatitude, 90 - c.latitude_degrees, shown);
    expect_radians(reading.problem.arrival_longitude, c.longitude_degrees, shown);
  }
}

TEST(ReadProblem, HeadingsTakeNoHemisphereLetter) {
  const Reading west = read_from("0\n0\n90 W\n10\n");
  expect_radians(west.problem.departure_heading, 90, "90 W");
  const Reading south = read_from("0\n0\n180S\n10\n");
  expect_radians(south.problem.departure_heading, 180, "180S");
  const Reading negative = read_from("0\n0\n-90\n10\n");
  expect_radians(negative.problem.departure_heading, -90, "-90");
  const Reading large = read_from("0\n0\n450\n10\n");  // not reduced
  expect_radians(large.problem.departure_heading, 450, "450");
}

// ---------------------------------------------------------------------------
// read_problem: echo and prompts

TEST(ReadProblem, EchoBytes) {
  struct Case {
    std::string input;
    std::string echo;
  };
  const Case cases[] = {
      {"10.30.36\n-20.15\n-90\n25\n",
       departure_line(10, 30, 36, 'N', 20, 15, 0, 'W') + heading_line(-90, 0, 0, "W")},
      {"0\n0\n0\n25\n",
       departure_line(0, 0, 0, 'N', 0, 0, 0, 'E') + heading_line(0, 0, 0, "N")},
      {"0\n0\n450\n25\n",
       departure_line(0, 0, 0, 'N', 0, 0, 0, 'E') + heading_line(450, 0, 0, "E")},
      {"0\n0\n90 W\n25\n",
       departure_line(0, 0, 0, 'N', 0, 0, 0, 'E') + heading_line(90, 0, 0, "E")},
      // -0.30: 30 minutes south, shown without a sign and with S.
      {"-0.30\n0\n\n45\n-179.59.59\n", departure_line(0, 30, 0, 'S', 0, 0, 0, 'E') +
                                           arrival_line(45, 0, 0, 'N', 179, 59, 59, 'W')},
      {"33.51.00 S\n151.12.30 E\n\n37.48.00 s\n122.25.00w\n",
       departure_line(33, 51, 0, 'S', 151, 12, 30, 'E') +
           arrival_line(37, 48, 0, 'S', 122, 25, 0, 'W')},
      // Parts beyond 59 are summed: 10 deg 75' 99" is 11 deg 16' 39".
      {"10.75.99\n-0.0.1\n\n90\n-180\n", departure_line(11, 16, 39, 'N', 0, 0, 1, 'W') +
                                             arrival_line(90, 0, 0, 'N', 180, 0, 0, 'W')},
      // CR LF line ends and an over-long line change nothing in the echo.
      {"10\r\n20.30" + std::string(100, ' ') + "\r\n\r\n-30\r\n40\r\n",
       departure_line(10, 0, 0, 'N', 20, 30, 0, 'E') +
           arrival_line(30, 0, 0, 'S', 40, 0, 0, 'E')},
  };
  for (const Case& c : cases) {
    const Reading reading = read_from(c.input);
    ASSERT_EQ(reading.result, ReadStatus::problem_read) << c.input.substr(0, 30);
    EXPECT_EQ(reading.output, c.echo) << c.input.substr(0, 30);
  }
}

TEST(ReadProblem, PromptBytes) {
  struct Case {
    std::string input;
    ReadStatus result;
    std::string prompts;
  };
  const std::string& direct = kDirectPrompts;
  const std::string& inverse = kInversePrompts;
  const Case cases[] = {
      {"10\n20\n45\n100\n", ReadStatus::problem_read, direct},
      {"10\n20\n\n30\n40\n", ReadStatus::problem_read, inverse},
      {"", ReadStatus::run_ends, kDepartureLatitudePrompt},
      {"\n", ReadStatus::run_ends, kDepartureLatitudePrompt},
      {"10\n", ReadStatus::input_cut_short,
       kDepartureLatitudePrompt + kDepartureLongitudePrompt},
      {"10\n20\n45\n", ReadStatus::input_cut_short, direct},
      {"10\n20\n\n30\n", ReadStatus::input_cut_short, inverse},
  };
  for (const Case& c : cases) {
    const Reading reading = read_from(c.input, OutputMode::prompting);
    EXPECT_EQ(reading.result, c.result) << c.input;
    EXPECT_EQ(reading.output, c.prompts) << c.input;
  }
}

// ---------------------------------------------------------------------------
// The distance reader against "%lf" itself, and the two angle readers against
// each other.

// What "%lf" makes of a distance line, by the reading rules: 1000 when it
// converts nothing or gives no finite number.
double scanf_distance(const std::string& line) {
  double value = 0;
  if (std::sscanf(line.c_str(), "%lf", &value) != 1 || !std::isfinite(value)) return 1000;
  return value;
}

void expect_like_scanf(const std::string& line) {
  const double expected = scanf_distance(line);
  const double got = nautical_miles_of(line.c_str());
  EXPECT_TRUE(got == expected || (got == 0 && expected == 0))
      << "'" << line << "': " << got << " where %lf gives " << expected;
}

TEST(DistanceReader, ReadsAsScanfReadsOverATableOfForms) {
  const char* const forms[] = {
      "0x",
      "0xg",
      "-0x",
      "+0x",
      "0x-1",
      "0xp1",
      "0x 5",
      "0x8p+-3",
      "0x8p-+3",
      "0x.",
      "0x.g",
      "0x.p1",
      "0x.8",
      "0x.e",
      "0x1p",
      "0x1p+",
      "0x1p-",
      "0x1.p3",
      "0x1.8.9",
      "0xx",
      "0X1P+5",
      "1e",
      "1e+",
      "1e+-3",
      "1.e",
      ".e1",
      "0.e1",
      ".",
      "-.",
      "+.5",
      "- 1",
      "100ergs",
      "12,5",
      "12 5",
      "1e400",
      "-1e400",
      "1e-400",
      "nan",
      "-nan",
      "inf",
      "infinity",
      "INFINITE",
      "0x1p99999",
      "0x1p-99999",
      "  \t\v\f\r7",
      "+-5",
      "-+5",
      "0x1.fffffffffffff8p1023",
      "4.9e-324",
      "2.4703282292062327e-324",
      "0x0.0000000000001p-1022",
  };
  for (const char* form : forms) expect_like_scanf(form);
}

TEST(DistanceReader, ReadsAsScanfReadsOverSeededRandomStrings) {
  const std::string alphabet = "0123456789012345.+-eEpPxXaAfF .\tinINfFtyY,";
  std::mt19937 random(20250110);
  for (int sample = 0; sample < 200000; ++sample) {
    std::string line;
    const std::size_t length = 1 + random() % 14;
    for (std::size_t i = 0; i < length; ++i) line += alphabet[random() % alphabet.size()];
    expect_like_scanf(line);
    if (HasFailure()) break;
  }
}

TEST(DottedReader, ReadsAsTheRewritingParserOverSeededRandomLines) {
  const std::string alphabet = "0123456789.-- SsWwNnEe\t:'\"+x\x80";
  std::mt19937 random(20250111);
  for (int sample = 0; sample < 100000; ++sample) {
    std::string line;
    const std::size_t length = random() % 20;
    for (std::size_t i = 0; i < length; ++i) {
      line += random() % 16 == 0 ? '\0' : alphabet[random() % alphabet.size()];
    }
    for (const AngleKind kind :
         {AngleKind::latitude, AngleKind::longitude, AngleKind::heading}) {
      std::string rewritten = line;
      const DmsAngle expected = angle_of_line(rewritten.data(), line.size(), kind);
      const DottedReading reading = read_dotted(line.c_str(), kind);
      ASSERT_EQ(parts_of(reading.angle), parts_of(expected)) << "'" << line << "'";
    }
  }
}

// The one pass over a plain line: it takes exactly the lines of that form,
// and reads each as the two full passes do.
TEST(DottedReader, ReadsPlainLinesInOnePass) {
  struct Case {
    std::string line;
    bool plain;
    Parts parts;
  };
  const Case cases[] = {
      {"-33.52.07\n", true, {-33, -52, -7}},
      {"151.12.30", true, {151, 12, 30}},
      {"0", true, {0, 0, 0}},
      {"-0.00.30\n", true, {0, 0, -30}},
      {"12.5\n", true, {12, 5, 0}},
      {"9999.0059.9999", true, {9999, 59, 9999}},
      {"", false, {}},
      {"\n", false, {}},
      {"-", false, {}},
      {"-\n", false, {}},
      {"+12", false, {}},
      {" 12", false, {}},
      {"12 ", false, {}},
      {"12.", false, {}},
      {".12", false, {}},
      {"12..30", false, {}},
      {"1.2.3.4", false, {}},
      {"1.2.3.", false, {}},
      {"12345", false, {}},
      {"1.12345", false, {}},
      {"12,30", false, {}},
      {"12.30S", false, {}},
      {"--12", false, {}},
      {"12-30", false, {}},
      {"12\r", false, {}},
      {"12\n\n", false, {}},
      {"12"s + '\0' + "30", false, {}},
  };
  for (const Case& c : cases) {
    DottedReading reading{};
    EXPECT_EQ(read_plain_dotted(c.line.data(), c.line.size(), &reading), c.plain)
        << "'" << c.line << "'";
    if (c.plain) {
      EXPECT_EQ(parts_of(reading.angle), c.parts) << "'" << c.line << "'";
    }
  }

  const std::string alphabet = "0123456789.-..--0123456789 S\n";
  std::mt19937 random(20261215);
  int plain = 0;
  for (int sample = 0; sample < 100000; ++sample) {
    std::string line;
    const std::size_t length = random() % 16;
    for (std::size_t i = 0; i < length; ++i) line += alphabet[random() % alphabet.size()];
    if (random() % 2 == 0) line += '\n';
    DottedReading one_pass{};
    if (!read_plain_dotted(line.data(), line.size(), &one_pass)) continue;
    ++plain;
    for (const AngleKind kind :
         {AngleKind::latitude, AngleKind::longitude, AngleKind::heading}) {
      const DottedReading full = read_dotted(line.c_str(), kind);
      const DottedGrammar grammar = dotted_grammar(line.data(), line.size(), kind);
      const std::string shown = "'" + line + "'";
      ASSERT_EQ(parts_of(one_pass.angle), parts_of(full.angle)) << shown;
      ASSERT_EQ(one_pass.has_digit, full.has_digit) << shown;
      ASSERT_EQ(one_pass.saturated, full.saturated) << shown;
      ASSERT_EQ(one_pass.decimal_minutes, full.decimal_minutes) << shown;
      ASSERT_EQ(one_pass.foreign_letter, full.foreign_letter) << shown;
      ASSERT_EQ(one_pass.quadrant_from, full.quadrant_from) << shown;
      ASSERT_EQ(one_pass.quadrant_toward, full.quadrant_toward) << shown;
      ASSERT_EQ(grammar.departure, DottedDeparture::none) << shown;
      ASSERT_EQ(grammar.letter, 0) << shown;
      ASSERT_FALSE(grammar.word_made_negative) << shown;
    }
  }
  EXPECT_GT(plain, 1000);  // the sample reaches the plain form often
}

TEST(DottedReader, NotesWhatMakesAReadingDoubtful) {
  struct Case {
    const char* line;
    bool has_digit;
    bool saturated;
    bool decimal_minutes;
  };
  const Case cases[] = {
      {"40.42.30", true, false, false},
      {"abc", false, false, false},
      {"- S", false, false, false},
      {"32767", true, false, false},
      {"32768", true, true, false},
      {"1.2.99999", true, true, false},
      {"1.2.3.99999", true, false, false},  // a fourth part is not read
      {"40 42.5 N", true, false, true},
      {"40 42.5", true, false, true},
      {"40  42 .5", true, false, true},
      {"40.42 5", true, false, false},
      {"40 42 30", true, false, false},
      {"40d 42.5", true, false, true},
      // Degrees and decimal minutes however they are marked.
      {"50\u00b009.5'N", true, false, true},
      {"50:09.5", true, false, true},
      {"50d09.5", true, false, true},
      {"50-09.5N", true, false, true},
      {"50\u00b009.50'N", true, false, true},
      {"-50 09.5", true, false, true},
      {"50.09.5", true, false, false},
      {"50.09 .5", true, false, false},
  };
  for (const Case& c : cases) {
    const DottedReading reading = read_dotted(c.line, AngleKind::latitude);
    EXPECT_EQ(reading.has_digit, c.has_digit) << c.line;
    EXPECT_EQ(reading.saturated, c.saturated) << c.line;
    EXPECT_EQ(reading.decimal_minutes, c.decimal_minutes) << c.line;
  }
}

// Hemisphere letters standing alone that do not belong to the line's kind,
// and quadrant bearings on a heading line; letters within words are not
// hemisphere letters.
TEST(DottedReader, NotesLettersOfTheWrongKindAndQuadrantBearings) {
  struct Case {
    const char* line;
    AngleKind kind;
    char foreign_letter;
    char quadrant_from;
    char quadrant_toward;
  };
  const Case cases[] = {
      {"50.30 N", AngleKind::latitude, 0, 0, 0},
      {"50.30 s", AngleKind::latitude, 0, 0, 0},
      {"50.30 W", AngleKind::latitude, 'W', 0, 0},
      {"e 50.30", AngleKind::latitude, 'E', 0, 0},
      {"50 deg 30 min", AngleKind::latitude, 0, 0, 0},
      {"50.30 West", AngleKind::latitude, 0, 0, 0},
      {"151.12.30 E", AngleKind::longitude, 0, 0, 0},
      {"151.12.30N", AngleKind::longitude, 'N', 0, 0},
      {"151.12.30 W S", AngleKind::longitude, 'S', 0, 0},
      {"N75W", AngleKind::heading, 'N', 'N', 'W'},
      {"S10E", AngleKind::heading, 'S', 'S', 'E'},
      {"s 10.30 w", AngleKind::heading, 'S', 'S', 'W'},
      {"N75", AngleKind::heading, 'N', 0, 0},
      {"75W", AngleKind::heading, 'W', 0, 0},
      {"E75N", AngleKind::heading, 'E', 0, 0},
      {"N W", AngleKind::heading, 'N', 0, 0},
      {"-N75W", AngleKind::heading, 'N', 0, 0},
      {"75 deg", AngleKind::heading, 0, 0, 0},
  };
  for (const Case& c : cases) {
    const DottedReading reading = read_dotted(c.line, c.kind);
    EXPECT_EQ(reading.foreign_letter, c.foreign_letter) << c.line;
    EXPECT_EQ(reading.quadrant_from, c.quadrant_from) << c.line;
    EXPECT_EQ(reading.quadrant_toward, c.quadrant_toward) << c.line;
  }
}

// Quadrant bearings worked by hand: N 75 W is 75 degrees west of north.
TEST(DottedReader, TurnsQuadrantBearingsIntoHeadings) {
  EXPECT_EQ(heading_of_quadrant_bearing('N', 75, 'E'), 75);
  EXPECT_EQ(heading_of_quadrant_bearing('N', 75, 'W'), 285);
  EXPECT_EQ(heading_of_quadrant_bearing('S', 10, 'E'), 170);
  EXPECT_EQ(heading_of_quadrant_bearing('S', 10, 'W'), 190);
  EXPECT_EQ(heading_of_quadrant_bearing('N', 0, 'W'), 360);
}

}  // namespace
}  // namespace gcnav
