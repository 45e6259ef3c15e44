// The lines of gcnav's report, written out once for the tests: the compass
// names, the labels, builders of expected lines from hand-made fields, and
// regular expressions that any line of each form must match.
//
// The degree sign is the single byte 0xF8 (code page 437). A position field
// is "%4d\xF8%2d'%2d\" %c" (degrees, minutes and seconds without sign, then
// the hemisphere letter); a heading field is "%4d\xF8%2d'%2d\" (%s)" (the
// sign on the degrees only, then the name of the nearest compass point).
#pragma once

#include <cstdio>
#include <string>

namespace gcnav_test {

inline const std::string kDegreeSign = "\xF8";

// The 32 points of the compass, clockwise from north, 11.25 degrees apart.
inline constexpr int kCompassPointCount = 32;
inline constexpr const char* kCompassPointNames[kCompassPointCount] = {
    "N",    "NbE", "NNE",  "NEbN", "NE",  "NEbE", "ENE", "EbN",  "E",    "EbS", "ESE",
    "SEbE", "SE",  "SEbS", "SSE",  "SbE", "S",    "SbW", "SSW",  "SWbS", "SW",  "SWbW",
    "WSW",  "WbS", "W",    "WbN",  "WNW", "NWbW", "NW",  "NWbN", "NNW",  "NbW"};

// Every label with the separator that follows it. The echo labels end in a
// tab; the result labels are padded so that their numbers stand in columns.
inline const std::string kDepartureLabel = "Departure from:\t";
inline const std::string kArrivalLabel = "Arrival at:\t";
inline const std::string kDistanceLabel = "Distance ";
inline const std::string kDepartureHeadingLabel = "Heading of departure ";
inline const std::string kArrivalHeadingLabel = "Heading of arrival   ";
inline const std::string kArrivalLatitudeLabel = "Arrival at latitude  ";
inline const std::string kArrivalLongitudeLabel = "Arrival at longitude ";
// A waypoint line: "(%5.0f km %4.1f%%) Now at <position> <position>, Heading
// <heading>".
inline const std::string kWaypointPositionLabel = "%) Now at ";
inline const std::string kWaypointHeadingLabel = ", Heading ";

// ---------------------------------------------------------------------------
// Expected lines, from fields worked out by hand.

inline std::string position_field(int degrees, int minutes, int seconds, char letter) {
  char field[64];
  std::snprintf(field, sizeof field, "%4d\xF8%2d'%2d\" %c", degrees, minutes, seconds,
                letter);
  return field;
}

inline std::string heading_field(int degrees, int minutes, int seconds,
                                 const std::string& name) {
  char field[64];
  std::snprintf(field, sizeof field, "%4d\xF8%2d'%2d\" (%s)", degrees, minutes, seconds,
                name.c_str());
  return field;
}

inline std::string departure_line(const std::string& latitude,
                                  const std::string& longitude) {
  return kDepartureLabel + latitude + " " + longitude + "\n";
}
inline std::string arrival_line(const std::string& latitude,
                                const std::string& longitude) {
  return kArrivalLabel + latitude + " " + longitude + "\n";
}
inline std::string departure_heading_line(const std::string& heading) {
  return kDepartureHeadingLabel + heading + "\n";
}
inline std::string arrival_heading_line(const std::string& heading) {
  return kArrivalHeadingLabel + heading + "\n";
}
inline std::string arrival_latitude_line(const std::string& latitude) {
  return kArrivalLatitudeLabel + latitude + "\n";
}
inline std::string arrival_longitude_line(const std::string& longitude) {
  return kArrivalLongitudeLabel + longitude + "\n";
}

// The distance in its three units, each "%8.3f" (thousandths given whole, so
// that the expectation is exact).
inline std::string distance_line(long nautical_thousandths, long km_thousandths,
                                 long mile_thousandths) {
  char line[128];
  std::snprintf(line, sizeof line,
                "%s%4ld.%03ld naut. miles, %4ld.%03ld km, %4ld.%03ld miles\n",
                kDistanceLabel.c_str(), nautical_thousandths / 1000,
                nautical_thousandths % 1000, km_thousandths / 1000, km_thousandths % 1000,
                mile_thousandths / 1000, mile_thousandths % 1000);
  return line;
}

// The start of a waypoint line up to its latitude: whole kilometres run and
// the share of the distance in tenths of a percent.
inline std::string waypoint_line_start(int km, int percent_tenths) {
  char start[64];
  std::snprintf(start, sizeof start, "(%5d km %2d.%d", km, percent_tenths / 10,
                percent_tenths % 10);
  return start + kWaypointPositionLabel;
}

inline std::string waypoint_line(int km, int percent_tenths, const std::string& latitude,
                                 const std::string& longitude,
                                 const std::string& heading) {
  return waypoint_line_start(km, percent_tenths) + latitude + " " + longitude +
         kWaypointHeadingLabel + heading + "\n";
}

// ---------------------------------------------------------------------------
// Regular expressions (ECMAScript) of every line of each form, for reports
// whose numbers are not known in advance. Each matches a line without its
// newline.
namespace line_pattern {

// A label as a pattern that matches it literally.
inline std::string literal(const std::string& text) {
  std::string escaped;
  for (const char c : text) {
    if (std::string("\\^$.|?*+()[]{}").find(c) != std::string::npos) escaped += '\\';
    escaped += c;
  }
  return escaped;
}

// Digits of a whole number of `count` digits: no leading zero but for 0.
inline std::string digits(int count, bool negative) {
  if (count == 1) return negative ? "[1-9]" : "\\d";
  return "[1-9]\\d{" + std::to_string(count - 1) + "}";
}

inline std::string spaces(int count) { return std::string(count > 0 ? count : 0, ' '); }

// "%<width>d" of an integer of at most five digits (16-bit parts), optionally
// negative.
inline std::string int_field(int width, bool signed_value) {
  std::string alternatives;
  for (int count = 1; count <= 5; ++count) {
    for (const bool negative : {false, true}) {
      if (negative && !signed_value) continue;
      const int length = count + (negative ? 1 : 0);
      if (!alternatives.empty()) alternatives += '|';
      alternatives +=
          spaces(width - length) + (negative ? "-" : "") + digits(count, negative);
    }
  }
  return "(?:" + alternatives + ")";
}

// "%<width>.<precision>f" of a non-negative number below 100,000.
inline std::string fixed_field(int width, int precision) {
  const std::string fraction =
      precision == 0 ? "" : "\\.\\d{" + std::to_string(precision) + "}";
  std::string alternatives;
  for (int count = 1; count <= 5; ++count) {
    const int length = count + (precision == 0 ? 0 : precision + 1);
    if (!alternatives.empty()) alternatives += '|';
    alternatives += spaces(width - length) + digits(count, false) + fraction;
  }
  return "(?:" + alternatives + ")";
}

// "%2d" of minutes or seconds, 0 to 59.
inline const std::string kSixtieths = "(?: \\d|[1-5]\\d)";
inline const std::string kMinutesSeconds = kSixtieths + "'" + kSixtieths + "\"";

// Position notation of an entered angle (any size the 16-bit degrees hold)
// with one of `letters`, and of a computed latitude (at most 90 degrees).
inline std::string position(const std::string& letters) {
  return int_field(4, false) + kDegreeSign + kMinutesSeconds + " [" + letters + "]";
}
inline const std::string kComputedLatitude = "(?:(?:   \\d|  [1-8]\\d)" + kDegreeSign +
                                             kMinutesSeconds + "|  90" + kDegreeSign +
                                             " 0' 0\") [NS]";

inline std::string compass_point() {
  std::string names;
  for (const char* name : kCompassPointNames)
    names += (names.empty() ? "" : "|") + std::string(name);
  return "\\((?:" + names + ")\\)";
}

// Heading notation of an entered heading (signed, any size) and of a solved
// one (0 to 360 degrees).
inline const std::string kEnteredHeading =
    int_field(4, true) + kDegreeSign + kMinutesSeconds + " " + compass_point();
inline const std::string kSolvedHeading =
    "(?:(?:   \\d|  [1-9]\\d| [12]\\d\\d| 3[0-5]\\d)" + kDegreeSign + kMinutesSeconds +
    "| 360" + kDegreeSign + " 0' 0\") " + compass_point();

// The lines. A heading of departure is entered in a direct problem and
// solved in an inverse one; kDepartureHeading matches both.
inline const std::string kDeparture =
    literal(kDepartureLabel) + position("NS") + " " + position("EW");
inline const std::string kArrival =
    literal(kArrivalLabel) + position("NS") + " " + position("EW");
inline const std::string kDepartureHeading =
    literal(kDepartureHeadingLabel) + kEnteredHeading;
inline const std::string kArrivalHeading = literal(kArrivalHeadingLabel) + kSolvedHeading;
inline const std::string kArrivalLatitude =
    literal(kArrivalLatitudeLabel) + kComputedLatitude;
inline const std::string kArrivalLongitude =
    literal(kArrivalLongitudeLabel) + position("EW");
inline const std::string kDistance = literal(kDistanceLabel) + fixed_field(8, 3) +
                                     " naut\\. miles, " + fixed_field(8, 3) + " km, " +
                                     fixed_field(8, 3) + " miles";
inline const std::string kWaypoint =
    "\\(" + fixed_field(5, 0) + " km (?: \\d|[1-9]\\d|100)\\.\\d" +
    literal(kWaypointPositionLabel) + kComputedLatitude + " " + position("EW") +
    literal(kWaypointHeadingLabel) + kSolvedHeading;

}  // namespace line_pattern

}  // namespace gcnav_test
