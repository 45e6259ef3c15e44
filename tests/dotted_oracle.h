// The dotted notation as the plain calculator first read it, kept as the
// oracle of the one-pass reader (read_dotted): the line is rewritten, every
// non-digit turned into a blank, and the first three runs of digits are
// scanned as "%hd %hd %hd" would, runs beyond 16 bits saturated. A leading
// minus (after blanks and tabs) makes the angle negative, and so does the
// kind's hemisphere letter (S on a latitude, W on a longitude) anywhere
// before a NUL.
#pragma once

#include <cstddef>
#include <cstdint>

#include "notation.h"

namespace gcnav_test {

inline bool oracle_digit(char c) { return c >= '0' && c <= '9'; }

// Parses "dd.mm.ss" from a NUL-terminated line, rewriting every non-digit in
// it to a blank; missing parts are 0.
inline gcnav::DmsAngle* parse_dms(gcnav::DmsAngle* angle, char* line) {
  char* p = line;
  while (*p == ' ' || *p == '\t') ++p;
  const bool negative = *p == '-';
  for (p = line; *p != '\0'; ++p) {
    if (!oracle_digit(*p)) *p = ' ';
  }
  std::int16_t parts[3] = {0, 0, 0};
  p = line;
  for (std::int16_t& part : parts) {
    while (*p == ' ') ++p;
    if (*p == '\0') break;
    int value = 0;
    for (; oracle_digit(*p); ++p) {
      value = value * 10 + (*p - '0');
      if (value > gcnav::kLargestAnglePart) value = gcnav::kLargestAnglePart;
    }
    part = static_cast<std::int16_t>(negative ? -value : value);
  }
  *angle = gcnav::DmsAngle{parts[0], parts[1], parts[2]};
  return angle;
}

// An angle line of `length` characters (NUL-terminated; the text is
// rewritten) of the given kind.
inline gcnav::DmsAngle angle_of_line(char* text, std::size_t length,
                                     gcnav::AngleKind kind) {
  const char letter = kind == gcnav::AngleKind::latitude    ? 'S'
                      : kind == gcnav::AngleKind::longitude ? 'W'
                                                            : '\0';
  bool lettered = false;
  for (std::size_t i = 0; letter != '\0' && i < length && text[i] != '\0'; ++i) {
    if (text[i] == letter || text[i] == letter - 'A' + 'a') lettered = true;
  }
  gcnav::DmsAngle angle{};
  parse_dms(&angle, text);
  if (!lettered) return angle;
  // A letter makes the angle negative as a leading minus does; parts that
  // are negative already stay as they are.
  auto negative = [](std::int16_t part) {
    return static_cast<std::int16_t>(part > 0 ? -part : part);
  };
  return gcnav::DmsAngle{negative(angle.degrees), negative(angle.minutes),
                         negative(angle.seconds)};
}

}  // namespace gcnav_test
