#include "text.h"

#include <charconv>
#include <climits>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <cwchar>

namespace gcnav {
namespace {

constexpr char kCp437DegreeSign[] = "\xF8";
constexpr char kUtf8DegreeSign[] = "\xC2\xB0";
constexpr wchar_t kDegreeSignCodePoint = L'\u00B0';

const char* degree_sign = kCp437DegreeSign;

// Right-aligns [first, end) in a field of the given width, as printf pads.
char* pad_left(char* first, char* end, int width) {
  const std::ptrdiff_t length = end - first;
  if (width <= length) return end;
  const std::ptrdiff_t padding = width - length;
  std::memmove(first + padding, first, static_cast<std::size_t>(length));
  std::memset(first, ' ', static_cast<std::size_t>(padding));
  return first + width;
}

int magnitude(std::int16_t part) { return part < 0 ? -part : part; }

}  // namespace

char* format_int(char* first, int value, int width) {
  char* end = std::to_chars(first, first + kFormattedNumberCapacity, value).ptr;
  return pad_left(first, end, width);
}

// to_chars in fixed notation with a precision rounds the exact binary value
// correctly, ties to even, as glibc's printf does; the sign of negative zero
// is kept by both.
char* format_fixed(char* first, double value, int width, int precision) {
  char* end = std::to_chars(first, first + kFormattedNumberCapacity, value,
                            std::chars_format::fixed, precision)
                  .ptr;
  return pad_left(first, end, width);
}

void append_text(TextLine* line, std::string_view text) {
  const std::size_t room = kTextLineCapacity - line->length;
  const std::size_t count = text.size() < room ? text.size() : room;
  std::memcpy(line->bytes + line->length, text.data(), count);
  line->length += count;
}

void append_char(TextLine* line, char c) {
  if (line->length < kTextLineCapacity) line->bytes[line->length++] = c;
}

void append_int(TextLine* line, int value, int width) {
  char digits[kFormattedNumberCapacity];
  const char* end = format_int(digits, value, width);
  append_text(line, std::string_view(digits, static_cast<std::size_t>(end - digits)));
}

void append_fixed(TextLine* line, double value, int width, int precision) {
  char digits[kFormattedNumberCapacity];
  const char* end = format_fixed(digits, value, width, precision);
  append_text(line, std::string_view(digits, static_cast<std::size_t>(end - digits)));
}

void append_degree_sign(TextLine* line) { append_text(line, degree_sign); }

void append_position(TextLine* line, DmsAngle angle, char letter) {
  append_int(line, magnitude(angle.degrees), 4);
  append_degree_sign(line);
  append_int(line, magnitude(angle.minutes), 2);
  append_char(line, '\'');
  append_int(line, magnitude(angle.seconds), 2);
  append_text(line, "\" ");
  append_char(line, letter);
}

void append_heading(TextLine* line, DmsAngle angle, const char* name) {
  append_int(line, angle.degrees, 4);
  append_degree_sign(line);
  append_int(line, magnitude(angle.minutes), 2);
  append_char(line, '\'');
  append_int(line, magnitude(angle.seconds), 2);
  append_text(line, "\" (");
  append_text(line, name);
  append_char(line, ')');
}

void append_latitude(TextLine* line, double colatitude) {
  const DmsAngle latitude = degrees_to_dms(
      static_cast<double>(kDegreesToPole - radians_to_degrees(colatitude)));
  append_position(line, latitude, north_south_letter(latitude));
}

void append_longitude(TextLine* line, double longitude) {
  const DmsAngle degrees =
      degrees_to_dms(static_cast<double>(radians_to_degrees(longitude)));
  append_position(line, degrees, east_west_letter(degrees));
}

// The compass name comes from the heading in radians, not from the rounded
// degrees, so 5.624999 degrees is "N" even though it prints as 5 37 30.
void append_heading_of(TextLine* line, double heading) {
  const DmsAngle degrees =
      degrees_to_dms(static_cast<double>(radians_to_degrees(heading)));
  append_heading(line, degrees, compass_point_name(heading));
}

void write_line(const TextLine& line, std::FILE* out) {
  std::fwrite(line.bytes, 1, line.length, out);
}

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
    utf8 = count == 2 && std::memcmp(bytes, kUtf8DegreeSign, 2) == 0;
  }
  std::setlocale(LC_CTYPE, "C");
  return utf8;
}

}  // namespace gcnav
