// Text of the reports: a small formatter that writes exactly the bytes the C
// formats "%Nd", "%W.Pf", "%c" and "%s" would, into a line on the stack, so
// that a line costs one write and no locale or format-string parsing. One
// difference: a number that rounds to zero is written without a sign, where
// C writes "-0.000" for a negative one (a distance of -0.000 is no distance).
//
// The degree sign is the byte 0xF8 (code page 437), as reports on disk keep
// it. A run whose output is a UTF-8 terminal may switch it to U+00B0.
#pragma once

#include <cfloat>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

namespace gcnav {

// A line has room for the longest it can be, so that none is ever cut: at
// most kMostLongNumbersInALine numbers that may be as long as a double's
// fixed notation gets (a sign, the 309 whole digits of the largest double,
// the point and up to kMostLongNumberDecimals decimals: a distance given as
// 1e308 nautical miles, say, and what follows from it), and besides them at
// most kLongestTextBesideNumbers bytes of words, positions, headings and
// times, each of bounded length.
inline constexpr std::size_t kMostLongNumbersInALine = 3;
inline constexpr std::size_t kMostLongNumberDecimals = 4;
inline constexpr std::size_t kLongestFixedNumber =
    1 + (DBL_MAX_10_EXP + 1) + 1 + kMostLongNumberDecimals;
inline constexpr std::size_t kLongestTextBesideNumbers = 256;
inline constexpr std::size_t kTextLineCapacity =
    kMostLongNumbersInALine * kLongestFixedNumber + kLongestTextBesideNumbers;

// The degree sign, in its three forms: the byte of code page 437 that
// reports on disk keep, U+00B0 in UTF-8 for a UTF-8 terminal and the route
// files, and the code point itself, to ask the locale how it writes it.
inline constexpr std::string_view kCp437DegreeSign = "\xF8";
inline constexpr std::string_view kUtf8DegreeSign = "\xC2\xB0";
inline constexpr wchar_t kDegreeSignCodePoint = L'\u00B0';

// Decimal digits are written two at a time from this table: the pair for n
// in [0, 100) starts at 2 n. Every decimal number gcnav writes goes through
// put_digit_pair and put_digits_before, the one writer of digits.
inline constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";
// Two digits, with a leading zero: n in [0, 100).
inline void put_digit_pair(char* first, unsigned pair) {
  std::memcpy(first, kDigitPairs + 2 * pair, 2);
}

// The decimal digits of an unsigned value, written two at a time so that
// they end just before `end`; returns where they begin, at most
// kLongestDecimal bytes before `end`.
inline constexpr std::size_t kLongestDecimal = 20;  // 2^64 - 1
template <typename Unsigned>
char* put_digits_before(char* end, Unsigned value) {
  while (value >= 100) {
    end -= 2;
    put_digit_pair(end, static_cast<unsigned>(value % 100));
    value /= 100;
  }
  if (value >= 10) {
    end -= 2;
    put_digit_pair(end, static_cast<unsigned>(value));
  } else {
    *--end = static_cast<char>('0' + value);
  }
  return end;
}

// 10^n for n in [0, 7], the finest decimals any text carries.
inline constexpr std::uint64_t kPowersOfTen[] = {1,     10,     100,     1000,
                                                 10000, 100000, 1000000, 10000000};

// Only the first `length` bytes hold text; the rest is scratch space.
struct TextLine {
  char bytes[kTextLineCapacity];
  std::size_t length = 0;
};

// The bytes of snprintf("%*d", width, value) and of
// snprintf("%*.*f", width, precision, value); return the end of what was
// written, which needs at most kFormattedNumberCapacity bytes (widths up to
// kFormattedNumberCapacity included).
inline constexpr std::size_t kFormattedNumberCapacity = 400;
char* format_int(char* first, int value, int width);
char* format_fixed(char* first, double value, int width, int precision);

// Appending never writes past the capacity; a line that would overflow it
// would be cut, and none can (kTextLineCapacity).
// A text of known length that fits is copied with that length, which the
// compiler turns into a few moves instead of a call.
inline void append_text(TextLine* line, std::string_view text) {
  const std::size_t room = kTextLineCapacity - line->length;
  if (text.size() <= room) {
    std::memcpy(line->bytes + line->length, text.data(), text.size());
    line->length += text.size();
    return;
  }
  std::memcpy(line->bytes + line->length, text.data(), room);
  line->length += room;
}

inline void append_char(TextLine* line, char c) {
  if (line->length < kTextLineCapacity) line->bytes[line->length++] = c;
}

// scaled / 10^Decimals in plain decimal notation: "-12.3456789", written from
// the right, the decimals two at a time (the count is known, so the loop
// unrolls).
template <int Decimals>
void append_scaled(TextLine* line, std::int64_t scaled) {
  const bool negative = scaled < 0;
  const std::uint64_t magnitude = negative ? 0 - static_cast<std::uint64_t>(scaled)
                                           : static_cast<std::uint64_t>(scaled);
  constexpr std::uint64_t kUnit = kPowersOfTen[Decimals];
  std::uint64_t whole = magnitude / kUnit;
  auto fraction = static_cast<std::uint32_t>(magnitude % kUnit);
  char digits[32];
  char* const end = digits + sizeof digits;
  char* first = end;
  for (int pair = 0; pair < Decimals / 2; ++pair) {
    first -= 2;
    put_digit_pair(first, fraction % 100);
    fraction /= 100;
  }
  if (Decimals % 2 != 0) *--first = static_cast<char>('0' + fraction);
  *--first = '.';
  do {
    *--first = static_cast<char>('0' + whole % 10);
    whole /= 10;
  } while (whole != 0);
  if (negative) *--first = '-';
  append_text(line, std::string_view(first, static_cast<std::size_t>(end - first)));
}

void append_int(TextLine* line, int value, int width);
// A count, never negative (one below zero is written as 0), without padding.
void append_count(TextLine* line, std::int64_t count);
// Two digits with a leading zero, as minutes and seconds are written in names
// and times: 04, 59 (the last two digits of a value from 0 up).
void append_two_digits(TextLine* line, int value);
void append_fixed(TextLine* line, double value, int width, int precision);
void append_degree_sign(TextLine* line);
// A name read from a file (UTF-8) in the report's bytes: as it is where the
// degree sign is UTF-8, otherwise each character in code page 437, as the
// degree sign is, and '?' for one that code page lacks (or a byte that is
// no UTF-8). At most kLongestTextBesideNumbers / 2 bytes fit a line beside
// its other text.
void append_name(TextLine* line, std::string_view utf8);

// "%4d\xF8%2d'%2d\"": the degrees, minutes and seconds fields that both
// printed notations of an angle begin with.
void append_dms(TextLine* line, int degrees, int minutes, int seconds);

void write_line(const TextLine& line, std::FILE* out);

// Names and values in one-line messages, the one quoting service: each byte
// as it can be shown on one line, a line feed, a tab and a backslash as \n,
// \t and \\, any other control character and DEL as \xHH, every other byte
// as itself. show_byte writes at most kLongestShownByte bytes and returns
// their count; shown_name shows a whole name (null shows as nothing), and
// quoted_name shows it between single quotes, as messages quote what the
// user gave. A byte taken on its own, out of its text, is shown by
// show_lone_byte: as show_byte does, and one of 0x80 up (a piece of a
// character) as \xHH too.
inline constexpr std::size_t kLongestShownByte = 4;
std::size_t show_escaped_byte(unsigned char byte, char* shown);
// Inline: a message quotes a whole line this way, nearly always plain text,
// whose bytes show as themselves.
inline bool shows_as_itself(unsigned char byte) {
  return byte >= 0x20 && byte != 0x7F && byte != '\\';
}
inline std::size_t show_byte(unsigned char byte, char* shown) {
  if (shows_as_itself(byte)) {
    shown[0] = static_cast<char>(byte);
    return 1;
  }
  return show_escaped_byte(byte, shown);
}
std::size_t show_lone_byte(unsigned char byte, char* shown);
std::string shown_name(const char* name);
std::string quoted_name(const char* name);

// The degree sign for the rest of the run: 0xF8, or UTF-8 when true.
void use_utf8_degree_sign(bool utf8);
// Whether the user's LC_CTYPE locale encodes text as UTF-8. Leaves the
// program's own locale at "C".
bool user_locale_is_utf8();

}  // namespace gcnav
