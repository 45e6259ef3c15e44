// The report formatter against snprintf: every field form that gcnav prints
// must come out byte for byte as the C library formats it (but for the sign
// of a zero, which is never written), over millions of
// seeded values, rounding ties, the doubles next to them, signed zeros,
// values far outside the printed ranges, infinities and NaNs.
#include "text.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "notation.h"

namespace {

using gcnav::DmsAngle;
using gcnav::TextLine;

constexpr std::uint64_t kSeed = 0x6763'6e61'7674'6578;  // "gcnavtex"
constexpr double kInfinity = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

std::string c_format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string c_format(const char* format, ...) {
  char text[512];
  va_list arguments;
  va_start(arguments, format);
  const int length = std::vsnprintf(text, sizeof text, format, arguments);
  va_end(arguments);
  return std::string(text, static_cast<std::size_t>(length));
}

std::string own_int(int value, int width) {
  char text[gcnav::kFormattedNumberCapacity];
  return std::string(text, gcnav::format_int(text, value, width));
}

std::string own_fixed(double value, int width, int precision) {
  char text[gcnav::kFormattedNumberCapacity];
  return std::string(text, gcnav::format_fixed(text, value, width, precision));
}

std::string text_of(const TextLine& line) { return std::string(line.bytes, line.length); }

// Counts the values on which the formatter and snprintf disagree and keeps
// the first few, so that a fault shows as one readable failure.
class Mismatches {
 public:
  void check(const std::string& own, const std::string& expected,
             const std::string& what) {
    ++compared_;
    if (own == expected) return;
    if (examples_.size() < kExamples) {
      examples_.push_back(what + ": got \"" + own + "\", snprintf \"" + expected + "\"");
    }
    ++count_;
  }
  long count() const { return count_; }
  long compared() const { return compared_; }
  std::string report() const {
    std::string text = std::to_string(count_) + " of " + std::to_string(compared_);
    for (const std::string& example : examples_) text += "\n  " + example;
    return text;
  }

 private:
  static constexpr std::size_t kExamples = 8;
  std::vector<std::string> examples_;
  long count_ = 0;
  long compared_ = 0;
};

std::string hex(double value) { return c_format("%a", value); }

// ---------------------------------------------------------------- %Nd --

// Every 16-bit value (the parts of a DmsAngle and their magnitudes) in the
// widths of the notations, and seeded ints from the whole range.
TEST(FormatInt, MatchesSnprintfOverSixteenBitsAndRandomInts) {
  Mismatches mismatches;
  const int widths[] = {4, 2, 0, 1, 5, 11, 12};
  for (int width : widths) {
    for (int value = -32768; value <= 32768; ++value) {
      mismatches.check(own_int(value, width), c_format("%*d", width, value),
                       c_format("%%%dd of %d", width, value));
    }
  }
  std::mt19937_64 random(kSeed);
  std::uniform_int_distribution<int> any_int(std::numeric_limits<int>::min(),
                                             std::numeric_limits<int>::max());
  for (int i = 0; i < 1'000'000; ++i) {
    const int value = any_int(random);
    const int width = widths[i % std::size(widths)];
    mismatches.check(own_int(value, width), c_format("%*d", width, value),
                     c_format("%%%dd of %d", width, value));
  }
  for (int value :
       {std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), -1, 0, 9, 10,
        99, 100, 999, 1000, 9999, 10000, -9, -10, -99, -100, -999}) {
    for (int width : widths) {
      mismatches.check(own_int(value, width), c_format("%*d", width, value),
                       c_format("%%%dd of %d", width, value));
    }
  }
  EXPECT_EQ(mismatches.count(), 0) << mismatches.report();
}

// ---------------------------------------------------------------- %W.Pf --

struct FixedForm {
  int width;
  int precision;
  double largest_printed;  // the top of the range gcnav prints in this form
};

// Distances in three units (%8.3f, up to 20,015 km for half the
// circumference), kilometres run (%5.0f), percentages (%4.1f).
constexpr FixedForm kFixedForms[] = {{8, 3, 21000.0}, {5, 0, 21000.0}, {4, 1, 100.0}};

// snprintf's "%*.*f", except that a value that rounds to zero is written as
// zero, without the minus sign C keeps ("-0.000" is no distance).
std::string c_fixed(int width, int precision, double value) {
  const std::string text = c_format("%*.*f", width, precision, value);
  if (text.find('-') == std::string::npos ||
      text.find_first_of("123456789an") != std::string::npos) {
    return text;
  }
  return c_format("%*.*f", width, precision, 0.0);
}

void check_fixed(Mismatches* mismatches, double value, const FixedForm& form) {
  mismatches->check(
      own_fixed(value, form.width, form.precision),
      c_fixed(form.width, form.precision, value),
      c_format("%%%d.%df of %s", form.width, form.precision, hex(value).c_str()));
}

// The doubles on either side of a value, as far as `steps` ulps away.
void check_with_neighbours(Mismatches* mismatches, double value, const FixedForm& form,
                           int steps) {
  check_fixed(mismatches, value, form);
  double below = value, above = value;
  for (int i = 0; i < steps; ++i) {
    below = std::nextafter(below, -kInfinity);
    above = std::nextafter(above, kInfinity);
    check_fixed(mismatches, below, form);
    check_fixed(mismatches, above, form);
  }
}

// Seeded values across each printed range, both signs, and the whole range of
// doubles by random bit patterns (huge, tiny, subnormal, infinite, NaN).
TEST(FormatFixed, MatchesSnprintfOverPrintedRangesAndAllDoubles) {
  Mismatches mismatches;
  std::mt19937_64 random(kSeed + 1);
  for (const FixedForm& form : kFixedForms) {
    std::uniform_real_distribution<double> printed(0.0, form.largest_printed);
    std::uniform_real_distribution<double> small(0.0, 2.0);
    for (int i = 0; i < 1'000'000; ++i) {
      const double value = i % 4 == 3 ? small(random) : printed(random);
      check_fixed(&mismatches, i % 8 == 7 ? -value : value, form);
    }
    for (int i = 0; i < 200'000; ++i) {
      check_fixed(&mismatches, std::bit_cast<double>(random()), form);
    }
  }
  EXPECT_GT(mismatches.compared(), 3'000'000);
  EXPECT_EQ(mismatches.count(), 0) << mismatches.report();
}

// A value exactly halfway between two printed neighbours rounds to the even
// one (0.125 -> "0.12", 2.5 -> "2"); at precision p these ties are exactly
// the odd multiples of 2^-(p+1). Decimal ties that binary cannot hold (2.675
// is 2.67499999...) are decided by the bits actually stored. Both, with the
// doubles one and two ulps to either side.
TEST(FormatFixed, MatchesSnprintfAtRoundingTiesAndTheirNeighbours) {
  Mismatches mismatches;
  std::mt19937_64 random(kSeed + 2);
  for (const FixedForm& form : kFixedForms) {
    const double tie_unit = std::ldexp(1.0, -(form.precision + 1));
    const double decimal_unit = std::pow(10.0, -form.precision);
    std::uniform_int_distribution<long> whole(0, static_cast<long>(form.largest_printed));
    std::uniform_int_distribution<long> odd_half(0, (1L << form.precision) - 1);
    std::uniform_int_distribution<long> last_digit(
        0, static_cast<long>(form.largest_printed / decimal_unit));
    for (int i = 0; i < 100'000; ++i) {
      const double tie = static_cast<double>(whole(random)) +
                         static_cast<double>(2 * odd_half(random) + 1) * tie_unit;
      check_with_neighbours(&mismatches, tie, form, 2);
      check_with_neighbours(&mismatches, -tie, form, 1);
      // n.ddd5 written in decimal and read back: the nearest double to a tie.
      const long digits = last_digit(random);
      const double near_tie =
          std::strtod(c_format("%ld5e-%d", digits, form.precision + 1).c_str(), nullptr);
      check_with_neighbours(&mismatches, near_tie, form, 2);
    }
    for (double tie : {0.5, 1.5, 2.5, 0.25, 0.75, 0.125, 0.375, 2.675, 1.005, 0.0005,
                       0.0015, 99.95, 99.949999999999989, 9999.5, 10000.5, 1e-300}) {
      check_with_neighbours(&mismatches, tie, form, 3);
      check_with_neighbours(&mismatches, -tie, form, 3);
    }
  }
  EXPECT_EQ(mismatches.count(), 0) << mismatches.report();
}

// Zeros and negatives that round to zero are written without a sign
// ("0.000", "0.0", where C writes "-0.000", "-0.0"), values at and beyond 2^52 and up to
// the largest double are printed in full, and infinities and NaNs as the C library spells
// them.
TEST(FormatFixed, MatchesSnprintfForSignedZeroLargeValuesAndNonFinite) {
  Mismatches mismatches;
  const double max = std::numeric_limits<double>::max();
  const double specials[] = {0.0,
                             -0.0,
                             -0.04,
                             -0.4,
                             -0.0004,
                             std::numeric_limits<double>::denorm_min(),
                             -std::numeric_limits<double>::denorm_min(),
                             std::numeric_limits<double>::min(),
                             std::ldexp(1.0, 52),
                             std::ldexp(1.0, 53),
                             std::ldexp(1.0, 63),
                             std::ldexp(1.0, 64),
                             1e15,
                             123456789012345.678,
                             1e16,
                             1e22,
                             1e23,
                             1e100,
                             max,
                             -max,
                             kInfinity,
                             -kInfinity,
                             kNaN,
                             -kNaN};
  for (const FixedForm& form : kFixedForms) {
    for (double value : specials) check_with_neighbours(&mismatches, value, form, 2);
  }
  for (int precision = 0; precision <= 6; ++precision) {
    for (int width : {0, 1, 4, 5, 8, 12, 30}) {
      for (double value : specials) {
        check_fixed(&mismatches, value, FixedForm{width, precision, 0});
      }
    }
  }
  EXPECT_EQ(mismatches.count(), 0) << mismatches.report();
}

// ---------------------------------------------------------------- lines --

// Appending formats the same bytes into the line, after what it holds, and
// cuts a number that does not fit at the end of the line's capacity.
TEST(AppendNumbers, MatchSnprintfAndAreCutAtTheCapacity) {
  Mismatches mismatches;
  std::mt19937_64 random(kSeed + 3);
  std::uniform_int_distribution<int> part(-32768, 32767);
  std::uniform_real_distribution<double> distance(0.0, 21000.0);
  std::uniform_int_distribution<std::size_t> filled(0, gcnav::kTextLineCapacity);
  for (int i = 0; i < 200'000; ++i) {
    const std::size_t before = i % 2 == 0 ? i % 40 : filled(random);
    const std::string prefix(before, 'x');
    const int value = part(random);
    const FixedForm& form = kFixedForms[i % std::size(kFixedForms)];
    const double real = i % 5 == 0 ? std::bit_cast<double>(random()) : distance(random);

    TextLine line;
    gcnav::append_text(&line, prefix);
    gcnav::append_int(&line, value, 4);
    gcnav::append_fixed(&line, real, form.width, form.precision);
    const std::string expected =
        (prefix + c_format("%4d", value) + c_fixed(form.width, form.precision, real))
            .substr(0, gcnav::kTextLineCapacity);
    mismatches.check(
        text_of(line), expected,
        c_format("after %zu bytes, %d and %s", before, value, hex(real).c_str()));
  }
  EXPECT_EQ(mismatches.count(), 0) << mismatches.report();
}

// Counts and two-digit fields, as names, dates and messages write them:
// against snprintf's "%llu" and "%02d", at every length of a count and at
// each end of the range. A count below zero is written as 0.
TEST(AppendNumbers, CountsAndTwoDigitFieldsMatchSnprintf) {
  Mismatches mismatches;
  std::vector<std::int64_t> counts = {
      0, 1, 9, 10, 99, 100, 101, 999, 1000, std::numeric_limits<std::int64_t>::max()};
  for (std::int64_t power = 10; power <= 1'000'000'000'000'000'000;) {
    counts.insert(counts.end(), {power - 1, power, power + 1});
    if (power > std::numeric_limits<std::int64_t>::max() / 10) break;
    power *= 10;
  }
  for (const std::int64_t count : counts) {
    TextLine line;
    gcnav::append_count(&line, count);
    mismatches.check(text_of(line),
                     c_format("%llu", static_cast<unsigned long long>(count)),
                     c_format("count %lld", static_cast<long long>(count)));
  }
  TextLine below;
  gcnav::append_count(&below, -5);
  EXPECT_EQ(text_of(below), "0");
  for (int value = 0; value < 100; ++value) {
    TextLine line;
    gcnav::append_two_digits(&line, value);
    mismatches.check(text_of(line), c_format("%02d", value),
                     c_format("two digits %d", value));
  }
  EXPECT_EQ(mismatches.count(), 0) << mismatches.report();
}

// -------------------------------------------------------------- quoting --

// Every byte as a one-line message shows it: the three escapes, \xHH for
// the other control characters and DEL, the rest as itself (UTF-8 text
// passes whole); a lone byte of 0x80 up, out of its text, as \xHH too.
TEST(Quoting, ShowsEveryByteOnOneLine) {
  struct Case {
    unsigned char byte;
    const char* shown;
    const char* lone;
  } const cases[] = {
      {'\n', "\\n", "\\n"},     {'\t', "\\t", "\\t"},     {'\\', "\\\\", "\\\\"},
      {0x00, "\\x00", "\\x00"}, {0x01, "\\x01", "\\x01"}, {'\r', "\\x0d", "\\x0d"},
      {0x1F, "\\x1f", "\\x1f"}, {0x7F, "\\x7f", "\\x7f"}, {' ', " ", " "},
      {'\'', "'", "'"},         {'a', "a", "a"},          {0x80, "\x80", "\\x80"},
      {0xC2, "\xC2", "\\xc2"},  {0xFF, "\xFF", "\\xff"},
  };
  for (const Case& c : cases) {
    char shown[gcnav::kLongestShownByte];
    EXPECT_EQ(std::string(shown, gcnav::show_byte(c.byte, shown)), c.shown)
        << int{c.byte};
    EXPECT_EQ(std::string(shown, gcnav::show_lone_byte(c.byte, shown)), c.lone)
        << int{c.byte};
  }
  EXPECT_EQ(gcnav::shown_name("a\tb\\c\n\x02 \xC2\xB0"), "a\\tb\\\\c\\n\\x02 \xC2\xB0");
  EXPECT_EQ(gcnav::quoted_name("in put\x1b"), "'in put\\x1b'");
  EXPECT_EQ(gcnav::shown_name(nullptr), "");
  EXPECT_EQ(gcnav::quoted_name(""), "''");
}

// The position notation prints magnitudes and the letter; the heading
// notation the signed degrees, magnitudes of minutes and seconds, and the
// name. Parts of any 16-bit value, -32768 included, whose magnitude 32768 an
// int16 cannot hold; after text of any length, so that some are cut at the
// line's capacity.
TEST(AppendNotations, MatchSnprintfForAnySixteenBitParts) {
  Mismatches mismatches;
  std::mt19937_64 random(kSeed + 4);
  std::uniform_int_distribution<int> part(-32768, 32767);
  std::uniform_int_distribution<int> small_part(-61, 61);
  std::uniform_int_distribution<std::size_t> filled(0, gcnav::kTextLineCapacity);
  const char* names[] = {"N", "NbE", "NNE", "NEbN", "SWbW"};
  for (int i = 0; i < 500'000; ++i) {
    auto pick = [&] {
      return static_cast<std::int16_t>(i % 3 == 0 ? part(random) : small_part(random));
    };
    const DmsAngle angle{pick(), pick(), pick()};
    const char letter = "NSEW"[i % 4];
    const char* name = names[i % std::size(names)];
    const std::string prefix(i % 4 == 0 ? filled(random) : i % 100, '.');
    auto cut = [](const std::string& text) {
      return text.substr(0, gcnav::kTextLineCapacity);
    };

    TextLine position;
    gcnav::append_text(&position, prefix);
    gcnav::append_position(&position, angle, letter);
    mismatches.check(
        text_of(position),
        cut(prefix + c_format("%4d\xF8%2d'%2d\" %c", std::abs(angle.degrees),
                              std::abs(angle.minutes), std::abs(angle.seconds), letter)),
        c_format("position %d %d %d after %zu bytes", angle.degrees, angle.minutes,
                 angle.seconds, prefix.size()));
    TextLine heading;
    gcnav::append_text(&heading, prefix);
    gcnav::append_heading(&heading, angle, name);
    mismatches.check(
        text_of(heading),
        cut(prefix + c_format("%4d\xF8%2d'%2d\" (%s)", angle.degrees,
                              std::abs(angle.minutes), std::abs(angle.seconds), name)),
        c_format("heading %d %d %d after %zu bytes", angle.degrees, angle.minutes,
                 angle.seconds, prefix.size()));
  }
  EXPECT_EQ(mismatches.count(), 0) << mismatches.report();
}

// At a UTF-8 terminal the degree sign is the two bytes of U+00B0.
TEST(AppendNotations, UseTheUtf8DegreeSignWhenAskedTo) {
  const DmsAngle angle{-12, -5, -9};
  gcnav::use_utf8_degree_sign(true);
  TextLine utf8;
  gcnav::append_position(&utf8, angle, 'S');
  gcnav::use_utf8_degree_sign(false);
  TextLine cp437;
  gcnav::append_position(&cp437, angle, 'S');
  EXPECT_EQ(text_of(utf8), "  12\xC2\xB0 5' 9\" S");
  EXPECT_EQ(text_of(cp437), "  12\xF8 5' 9\" S");
}

}  // namespace
