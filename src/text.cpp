#include "text.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <climits>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>

namespace gcnav {
namespace {

std::string_view degree_sign = kCp437DegreeSign;

// The characters of code page 437 from 0x80 on, as Unicode code points.
constexpr std::uint16_t kCp437Upper[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB,
    0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4,
    0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5,
    0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592,
    0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557,
    0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C,
    0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518,
    0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393, 0x03C0,
    0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6,
    0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};
constexpr char kNoSuchCharacter = '?';

// The code point of the UTF-8 sequence at the start of `text` and its
// length; a byte that starts no valid sequence is one character of its own
// with code point 0xFFFD.
char32_t next_code_point(std::string_view text, std::size_t* length) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned first = byte(0);
  *length = 1;
  if (first < 0x80) return first;
  const std::size_t size = first >= 0xF0 ? 4 : first >= 0xE0 ? 3 : first >= 0xC2 ? 2 : 0;
  if (size == 0 || first > 0xF4 || text.size() < size) return 0xFFFD;
  char32_t code = first & (0x7F >> size);
  for (std::size_t i = 1; i < size; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return 0xFFFD;
    code = (code << 6) | (byte(i) & 0x3F);
  }
  // Overlong forms, surrogates and code points past Unicode's are no characters.
  if ((size == 3 && code < 0x800) || (size == 4 && code < 0x10000) || code > 0x10FFFF ||
      (code >= 0xD800 && code <= 0xDFFF)) {
    return 0xFFFD;
  }
  *length = size;
  return code;
}

char cp437_of(char32_t code) {
  if (code < 0x80) return static_cast<char>(code);
  for (std::size_t i = 0; i < std::size(kCp437Upper); ++i) {
    if (kCp437Upper[i] == code) return static_cast<char>(0x80 + i);
  }
  return kNoSuchCharacter;
}

// Fixed notation is formatted from an exact integer for precisions up to
// kFastPrecision and magnitudes under 2^52 (a sign, 16 whole digits, the
// point and 3 decimals at most); anything else goes to std::to_chars.
constexpr int kFastPrecision = 3;

// The layout of a double: value = significand * 2^exponent.
constexpr int kFractionBits = 52;
constexpr int kExponentMask = 0x7FF;
constexpr int kExponentBias = 1075;  // 1023 plus the 52 fraction bits
constexpr int kSubnormalExponent = 1 - kExponentBias;
constexpr std::uint64_t kHiddenBit = std::uint64_t{1} << kFractionBits;

// A line with room for kBlankRun more bytes takes a number of up to
// kShortField characters, or a whole position or heading, straight in: the
// run is first filled with blanks by one fixed-size copy, and the digits and
// signs then overwrite it from the left, so every field comes out padded.
// Blanks beyond the final length are scratch. An int has at most 11
// characters and a fast fixed notation at most 21; a position or heading
// without its name at most 43.
constexpr int kShortField = 32;
constexpr std::size_t kBlankRun = 64;
constexpr char kBlanks[kBlankRun + 1] =
    "                                                                ";

// Writes `count` blanks, as printf pads a right-aligned field.
char* pad(char* first, int count) {
  for (; count > 0; --count) *first++ = ' ';
  return first;
}

template <typename Unsigned>
int decimal_digits(Unsigned value) {
  if (value < 10) return 1;
  if (value < 100) return 2;
  int count = 3;
  for (value /= 1000; value != 0; value /= 10) ++count;
  return count;
}

// Right-aligns [first, end) in a field of the given width, as printf pads.
char* pad_left(char* first, char* end, int width) {
  const std::ptrdiff_t length = end - first;
  if (width <= length) return end;
  const std::ptrdiff_t padding = width - length;
  std::memmove(first + padding, first, static_cast<std::size_t>(length));
  std::memset(first, ' ', static_cast<std::size_t>(padding));
  return first + width;
}

unsigned magnitude_of(int value) {
  return value < 0 ? 0U - static_cast<unsigned>(value) : static_cast<unsigned>(value);
}

int int_length(int value) {
  return (value < 0 ? 1 : 0) + decimal_digits(magnitude_of(value));
}

// "%d" of the value, ending just before `end`.
void put_int_before(char* end, int value) {
  char* first = put_digits_before(end, magnitude_of(value));
  if (value < 0) first[-1] = '-';
}

// The value times 10^precision, rounded to an integer as glibc's printf
// rounds in the default rounding mode: from the exact binary value, to the
// nearest, a tie to the even neighbour. The product of the 53-bit significand
// and 10^3 fits 63 bits, so the scaling is exact and the rounding is a shift
// with a look at the bits shifted out. False (nothing stored) outside the
// fast path: a precision beyond kFastPrecision, a magnitude of 2^52 or more,
// an infinity or a NaN.
bool scaled_to_integer(double value, int precision, std::uint64_t* scaled) {
  if (precision < 0 || precision > kFastPrecision) return false;
  const auto bits = std::bit_cast<std::uint64_t>(value);
  const int biased_exponent = static_cast<int>(bits >> kFractionBits) & kExponentMask;
  std::uint64_t significand = bits & (kHiddenBit - 1);
  int exponent = kSubnormalExponent;
  if (biased_exponent != 0) {
    significand |= kHiddenBit;
    exponent = biased_exponent - kExponentBias;
  }
  if (exponent >= 0) return false;
  const std::uint64_t product = significand * kPowersOfTen[precision];
  const int shift = -exponent;
  if (shift >= 64) {  // product < 2^63, at most half of 2^shift: rounds to 0
    *scaled = 0;
    return true;
  }
  const std::uint64_t quotient = product >> shift;
  const std::uint64_t remainder = product & ((std::uint64_t{1} << shift) - 1);
  const std::uint64_t half = std::uint64_t{1} << (shift - 1);
  const bool up = remainder > half || (remainder == half && (quotient & 1) != 0);
  *scaled = quotient + (up ? 1 : 0);
  return true;
}

// The fixed notation of a scaled integer: its digits with a point before the
// last `precision` of them, and at least one digit before the point.
int fixed_length(bool negative, std::uint64_t scaled, int precision) {
  const int digits = std::max(decimal_digits(scaled), precision + 1);
  return (negative ? 1 : 0) + digits + (precision > 0 ? 1 : 0);
}

void put_fixed_before(char* end, bool negative, std::uint64_t scaled, int precision) {
  if (precision > 0) {
    const std::uint64_t unit = kPowersOfTen[precision];
    const std::uint64_t decimals = scaled % unit;
    scaled /= unit;
    char* const point = end - precision;
    for (char* first = put_digits_before(end, decimals); first != point;) *--first = '0';
    end = point;
    *--end = '.';
  }
  end = put_digits_before(end, scaled);
  if (negative) end[-1] = '-';
}

// A negative value that rounds to a nonzero scaled integer: only that gets
// a minus sign, never a zero (-0.0, or -0.0001 to three decimals).
bool signed_nonzero(double value, std::uint64_t scaled) {
  return std::signbit(value) && scaled != 0;
}

// [first, end) without its minus sign when every digit is 0.
char* drop_sign_of_zero(char* first, char* end) {
  if (end == first || *first != '-') return end;
  for (const char* p = first + 1; p != end; ++p) {
    if (*p != '0' && *p != '.') return end;
  }
  std::memmove(first, first + 1, static_cast<std::size_t>(end - first - 1));
  return end - 1;
}

std::size_t room_in(const TextLine& line) { return kTextLineCapacity - line.length; }

bool has_blank_run(const TextLine& line) { return room_in(line) >= kBlankRun; }

char* blank_run(TextLine* line) {
  char* const first = line->bytes + line->length;
  std::memcpy(first, kBlanks, kBlankRun);
  return first;
}

void end_at(TextLine* line, const char* end) {
  line->length = static_cast<std::size_t>(end - line->bytes);
}

// In a blanked run: "%*d" of the value from `first`; returns its end.
char* put_int_field(char* first, int value, int width) {
  char* const end = first + std::max(int_length(value), width);
  put_int_before(end, value);
  return end;
}

char* put_degree_sign(char* first) {
  first[0] = degree_sign[0];
  if (degree_sign.size() > 1) first[1] = degree_sign[1];
  return first + degree_sign.size();
}

// "%4d\xF8%2d'%2d\"" in a blanked run.
char* put_dms(char* first, int degrees, int minutes, int seconds) {
  char* p = put_degree_sign(put_int_field(first, degrees, 4));
  p = put_int_field(p, minutes, 2);
  *p++ = '\'';
  p = put_int_field(p, seconds, 2);
  *p++ = '"';
  return p;
}

// A number formatted elsewhere, cut to what fits.
void append_formatted(TextLine* line, const char* first, const char* end) {
  append_text(line, std::string_view(first, static_cast<std::size_t>(end - first)));
}

}  // namespace

char* format_int(char* first, int value, int width) {
  const int length = int_length(value);
  char* const end = pad(first, width - length) + length;
  put_int_before(end, value);
  return end;
}

// Outside the fast path, to_chars in fixed notation with a precision rounds
// the exact binary value correctly, ties to even, as glibc's printf does.
// Both would keep the sign of a value that rounds to zero ("-0.000"); a
// zero is written without one.
char* format_fixed(char* first, double value, int width, int precision) {
  std::uint64_t scaled = 0;
  if (scaled_to_integer(value, precision, &scaled)) {
    const bool negative = signed_nonzero(value, scaled);
    const int length = fixed_length(negative, scaled, precision);
    char* const end = pad(first, width - length) + length;
    put_fixed_before(end, negative, scaled, precision);
    return end;
  }
  char* end = std::to_chars(first, first + kFormattedNumberCapacity, value,
                            std::chars_format::fixed, precision)
                  .ptr;
  end = drop_sign_of_zero(first, end);
  return pad_left(first, end, width);
}

void append_int(TextLine* line, int value, int width) {
  if (has_blank_run(*line) && width <= kShortField) {
    end_at(line, put_int_field(blank_run(line), value, width));
    return;
  }
  char digits[kFormattedNumberCapacity];
  append_formatted(line, digits, format_int(digits, value, width));
}

void append_fixed(TextLine* line, double value, int width, int precision) {
  std::uint64_t scaled = 0;
  if (has_blank_run(*line) && width <= kShortField &&
      scaled_to_integer(value, precision, &scaled)) {
    const bool negative = signed_nonzero(value, scaled);
    char* const first = blank_run(line);
    char* const end = first + std::max(fixed_length(negative, scaled, precision), width);
    put_fixed_before(end, negative, scaled, precision);
    end_at(line, end);
    return;
  }
  char digits[kFormattedNumberCapacity];
  append_formatted(line, digits, format_fixed(digits, value, width, precision));
}

void append_count(TextLine* line, std::int64_t count) {
  char digits[kLongestDecimal];
  char* const end = digits + sizeof digits;
  const char* const first =
      put_digits_before(end, static_cast<std::uint64_t>(count > 0 ? count : 0));
  append_text(line, std::string_view(first, static_cast<std::size_t>(end - first)));
}

void append_two_digits(TextLine* line, int value) {
  char pair[2];
  put_digit_pair(pair, static_cast<unsigned>(value) % 100);
  append_text(line, std::string_view(pair, 2));
}

void append_degree_sign(TextLine* line) {
  for (const char byte : degree_sign) append_char(line, byte);
}

void append_name(TextLine* line, std::string_view utf8) {
  if (degree_sign.size() > 1) {
    append_text(line, utf8);
    return;
  }
  while (!utf8.empty()) {
    std::size_t length = 0;
    append_char(line, cp437_of(next_code_point(utf8, &length)));
    utf8.remove_prefix(length);
  }
}

void append_dms(TextLine* line, int degrees, int minutes, int seconds) {
  if (has_blank_run(*line)) {
    end_at(line, put_dms(blank_run(line), degrees, minutes, seconds));
    return;
  }
  append_int(line, degrees, 4);
  append_degree_sign(line);
  append_int(line, minutes, 2);
  append_char(line, '\'');
  append_int(line, seconds, 2);
  append_char(line, '"');
}

void write_line(const TextLine& line, std::FILE* out) {
  std::fwrite(line.bytes, 1, line.length, out);
}

namespace {

std::size_t show_hex_byte(unsigned char byte, char* shown) {
  static constexpr char kHex[] = "0123456789abcdef";
  shown[0] = '\\';
  shown[1] = 'x';
  shown[2] = kHex[byte >> 4];
  shown[3] = kHex[byte & 0xF];
  return kLongestShownByte;
}

}  // namespace

// The bytes show_byte does not pass as they are.
std::size_t show_escaped_byte(unsigned char byte, char* shown) {
  const char escape = byte == '\n' ? 'n' : byte == '\t' ? 't' : byte == '\\' ? '\\' : 0;
  if (escape != 0) {
    shown[0] = '\\';
    shown[1] = escape;
    return 2;
  }
  if (byte < 0x20 || byte == 0x7F) return show_hex_byte(byte, shown);
  shown[0] = static_cast<char>(byte);
  return 1;
}

std::size_t show_lone_byte(unsigned char byte, char* shown) {
  return byte >= 0x80 ? show_hex_byte(byte, shown) : show_byte(byte, shown);
}

std::string shown_name(const char* name) {
  std::string shown;
  char bytes[kLongestShownByte];
  for (const char* p = name; p != nullptr && *p != '\0'; ++p) {
    shown.append(bytes, show_byte(static_cast<unsigned char>(*p), bytes));
  }
  return shown;
}

std::string quoted_name(const char* name) { return "'" + shown_name(name) + "'"; }

void use_utf8_degree_sign(bool utf8) {
  degree_sign = utf8 ? kUtf8DegreeSign : kCp437DegreeSign;
}

// The codeset is asked through the standard conversion of a wide character:
// the degree sign comes out as C2 B0 exactly when the locale encodes UTF-8. A
// locale that is not installed makes setlocale fail and counts as not UTF-8.
bool user_locale_is_utf8() {
  bool utf8 = false;
  if (std::setlocale(LC_CTYPE, "") != nullptr) {
    char bytes[MB_LEN_MAX];
    std::wctomb(nullptr, 0);
    const int count = std::wctomb(bytes, kDegreeSignCodePoint);
    utf8 = count == 2 && std::string_view(bytes, 2) == kUtf8DegreeSign;
  }
  std::setlocale(LC_CTYPE, "C");
  return utf8;
}

}  // namespace gcnav
