// Reading gcnav's printed report back into numbers, for the tests that
// compare what it prints with an oracle: the report split into lines and
// into problems, a cursor over one line, and the fields and lines of each
// form (report_lines.h has the forms and the labels). Every reader is strict:
// any byte out of place clears the cursor's ok, and a line must end where its
// form ends.
#pragma once

#include <charconv>
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "report_lines.h"
#include "run_gcnav.h"

namespace gcnav_test {

// The report of each problem: from one departure line to the next.
inline std::vector<std::vector<std::string_view>> reports_of(std::string_view text) {
  std::vector<std::vector<std::string_view>> reports;
  for (const std::string_view line : lines_of(text)) {
    if (line.starts_with(kDepartureLabel)) reports.emplace_back();
    if (!reports.empty()) reports.back().push_back(line);
  }
  return reports;
}

// A cursor over one printed line; any mismatch clears ok.
struct Cursor {
  const char* p;
  const char* end;
  bool ok = true;

  bool at(std::string_view text) const {
    return static_cast<std::size_t>(end - p) >= text.size() &&
           std::memcmp(p, text.data(), text.size()) == 0;
  }
  void expect(std::string_view text) {
    if (ok && at(text)) {
      p += text.size();
    } else {
      ok = false;
    }
  }
  void skip_blanks() {
    while (p < end && *p == ' ') ++p;
  }
  // A number after the blanks that pad it to its width.
  template <typename Number>
  Number read() {
    skip_blanks();
    Number value = 0;
    const auto result = std::from_chars(p, end, value);
    if (result.ec != std::errc{}) ok = false;
    p = result.ptr;
    return value;
  }
  long integer() { return read<long>(); }
  double number() { return read<double>(); }
  char letter() {
    if (p < end) return *p++;
    ok = false;
    return 0;
  }
};

inline Cursor cursor_after(std::string_view line, std::string_view label) {
  Cursor in{line.data(), line.data() + line.size()};
  in.expect(label);
  return in;
}

// Position notation, "%4d\xF8%2d'%2d\" %c": signed seconds of arc, negative
// for the `negative` hemisphere letter.
inline double position_seconds(Cursor& in, char positive, char negative) {
  const long degrees = in.integer();
  in.expect(kDegreeSign);
  const long minutes = in.integer();
  in.expect("'");
  const long seconds = in.integer();
  in.expect("\" ");
  const char letter = in.letter();
  if (letter != positive && letter != negative) in.ok = false;
  const double magnitude = static_cast<double>(degrees * 3600 + minutes * 60 + seconds);
  return letter == negative ? -magnitude : magnitude;
}

// Heading notation, "%4d\xF8%2d'%2d\" (%s)": the sign on the degrees only.
struct Heading {
  double seconds = 0;                                // signed seconds of arc
  long degrees = 0, minutes = 0, whole_seconds = 0;  // the fields as printed
  std::string name;                                  // the compass point
  int point = -1;  // index into kCompassPointNames, -1 when the name is none of them
};

inline Heading heading_of(Cursor& in) {
  Heading heading;
  heading.degrees = in.integer();
  in.expect(kDegreeSign);
  heading.minutes = in.integer();
  in.expect("'");
  heading.whole_seconds = in.integer();
  in.expect("\" (");
  const char* name = in.p;
  while (in.p < in.end && *in.p != ')') ++in.p;
  heading.name.assign(name, in.p);
  in.expect(")");
  heading.seconds = static_cast<double>(heading.degrees * 3600) +
                    (heading.degrees < 0 ? -1.0 : 1.0) *
                        static_cast<double>(heading.minutes * 60 + heading.whole_seconds);
  for (int k = 0; k < kCompassPointCount; ++k) {
    if (heading.name == kCompassPointNames[k]) heading.point = k;
  }
  return heading;
}

// ---------------------------------------------------------------------------
// The lines of a report.

// The arrival of a direct problem: its two result lines.
struct Arrival {
  double latitude = 0, longitude = 0;  // signed seconds of arc
  bool ok = false;
};

inline Arrival arrival_of(std::string_view latitude_line,
                          std::string_view longitude_line) {
  Cursor latitude = cursor_after(latitude_line, kArrivalLatitudeLabel);
  Cursor longitude = cursor_after(longitude_line, kArrivalLongitudeLabel);
  Arrival arrival;
  arrival.latitude = position_seconds(latitude, 'N', 'S');
  latitude.expect("\n");
  arrival.longitude = position_seconds(longitude, 'E', 'W');
  longitude.expect("\n");
  arrival.ok = latitude.ok && longitude.ok;
  return arrival;
}

// The distance line of an inverse problem and its two headings.
struct Track {
  double nautical_miles = 0, kilometres = 0, statute_miles = 0;
  Heading departure, arrival;
  bool ok = false;
};

inline Track track_of(std::string_view distance_line, std::string_view departure_line,
                      std::string_view arrival_line) {
  Track track;
  Cursor distance = cursor_after(distance_line, kDistanceLabel);
  track.nautical_miles = distance.number();
  distance.expect(" naut. miles, ");
  track.kilometres = distance.number();
  distance.expect(" km, ");
  track.statute_miles = distance.number();
  distance.expect(" miles\n");
  Cursor departure = cursor_after(departure_line, kDepartureHeadingLabel);
  track.departure = heading_of(departure);
  departure.expect("\n");
  Cursor arrival = cursor_after(arrival_line, kArrivalHeadingLabel);
  track.arrival = heading_of(arrival);
  arrival.expect("\n");
  track.ok = distance.ok && departure.ok && arrival.ok;
  return track;
}

// A line of the waypoint table.
struct Waypoint {
  double km = 0, percentage = 0;
  double latitude = 0, longitude = 0;  // signed seconds of arc
  Heading heading;
  bool ok = false;
};

inline bool is_waypoint_line(std::string_view line) { return line.starts_with("("); }

inline Waypoint waypoint_of(std::string_view line) {
  Waypoint waypoint;
  Cursor in{line.data(), line.data() + line.size()};
  in.expect("(");
  waypoint.km = in.number();
  in.expect(" km ");
  waypoint.percentage = in.number();
  in.expect(kWaypointPositionLabel);
  waypoint.latitude = position_seconds(in, 'N', 'S');
  in.expect(" ");
  waypoint.longitude = position_seconds(in, 'E', 'W');
  in.expect(kWaypointHeadingLabel);
  waypoint.heading = heading_of(in);
  in.expect("\n");
  waypoint.ok = in.ok;
  return waypoint;
}

}  // namespace gcnav_test
