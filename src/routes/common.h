// The pieces every route format shares: the numbers as the files write
// them, the record of a point and of a route, the file a writer writes into,
// and what a writer is (RouteWriter). Only routes.cpp and the formats beside
// this file include it.
#pragma once

#include <array>
#include <cmath>
#include <concepts>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "../calendar.h"
#include "../constants.h"
#include "../notation.h"
#include "../output.h"
#include "../passage.h"
#include "../record.h"
#include "../routes.h"
#include "../run.h"
#include "../text.h"

namespace gcnav::route_formats {

// Coordinates carry 7 decimals of a degree (1.1 cm), finer than anything
// gcnav computes matters for; distances and headings 4 (19 cm, 0.36").
constexpr int kCoordinateDecimals = 7;
constexpr int kMeasureDecimals = 4;
constexpr auto kCoordinateUnit =
    static_cast<std::int64_t>(kPowersOfTen[kCoordinateDecimals]);
constexpr auto kMeasureUnit = static_cast<std::int64_t>(kPowersOfTen[kMeasureDecimals]);
constexpr std::int64_t kHalfTurnOfCoordinate = 180 * kCoordinateUnit;
constexpr std::int64_t kTurnOfCoordinate = 360 * kCoordinateUnit;
// Below this many nautical miles (or hours) a distance is written from an
// exact scaled integer; beyond it (only an absurd direct distance gets
// there) in the same fixed notation, every digit of the double, as the
// report writes its distances: never in exponent form.
constexpr double kLargestScaledMiles = 1e14;
static_assert(kMeasureDecimals <= kMostLongNumberDecimals);

// A line of text is handed to its file before it could overflow.
constexpr std::size_t kLineRoom = kTextLineCapacity - 64;

// A value in degrees as a whole number of 10^-decimals degrees. Every value
// given here is a reduced angle or a bounded distance; anything else (a
// value that is not a number) counts as 0 rather than overflow the integer.
inline std::int64_t scaled_value(long double value, std::int64_t unit) {
  const auto scaled = static_cast<double>(value * static_cast<long double>(unit));
  if (!(std::fabs(scaled) < 9e18)) return 0;
  // Halves away from zero, by truncation and a correction: cheaper than
  // llround, and the same.
  auto whole = static_cast<std::int64_t>(scaled);
  const double rest = scaled - static_cast<double>(whole);
  if (rest >= 0.5) ++whole;
  if (rest <= -0.5) --whole;
  return whole;
}

// An angle in degrees, rounded to the file's unit and then brought into one
// turn [base, base + 360): rounding first, so that 179.99999999 does not come
// out as 180.0000000. Angles within a turn of that range (all but entered
// ones) need no remainder.
inline std::int64_t scaled_angle(long double degrees, std::int64_t unit,
                                 std::int64_t base) {
  const long double turn_degrees = 360;
  const long double reduced =
      std::fabs(degrees) <= 2 * turn_degrees ? degrees : std::fmod(degrees, turn_degrees);
  std::int64_t scaled = scaled_value(reduced, unit);
  const std::int64_t turn = 360 * unit;
  while (scaled < base) scaled += turn;
  while (scaled >= base + turn) scaled -= turn;
  return scaled;
}

// A distance run, in fixed notation; nothing for a run beyond the largest
// double (a voyage of legs each near it), as for a time past counting.
inline void append_miles(TextLine* line, double nautical_miles) {
  if (!std::isfinite(nautical_miles)) return;
  if (std::fabs(nautical_miles) < kLargestScaledMiles) {
    append_scaled<kMeasureDecimals>(line, scaled_value(nautical_miles, kMeasureUnit));
    return;
  }
  append_fixed(line, nautical_miles, 0, kMeasureDecimals);
}

// A time in hours with 3 decimals (3.6 s); empty when it is no finite
// number (a speed so slow that the minutes overflow).
constexpr int kHourDecimals = 3;
inline void append_hours(TextLine* line, double minutes) {
  const double hours = minutes / static_cast<double>(kMinutesPerHour);
  if (!std::isfinite(hours)) return;
  if (std::fabs(hours) < kLargestScaledMiles) {
    append_scaled<kHourDecimals>(line, scaled_value(hours, kPowersOfTen[kHourDecimals]));
    return;
  }
  append_fixed(line, hours, 0, kHourDecimals);
}

// A minute of the calendar as ISO 8601 in UTC: 2027-11-14T09:00:00Z.
inline void append_iso_minute(TextLine* line, std::int64_t minute) {
  append_iso_second(line, minute * kSecondsPerMinuteOfTime);
}

// ----------------------------------------------------------------- points --

// A position on the chart with its colatitude in [0, pi] and its longitude
// in [-pi, pi]: entered latitudes beyond a pole are carried over it to the
// other meridian. Positions as the solvers give them come back unchanged,
// bit for bit, so that they round as the report's lines do.
//
// The ellipsoid carries a latitude over the pole too (geographic_point in
// ellipsoid.cpp), in degrees, as GeographicLib takes it, and notes that
// local north turns there. The two stay apart: the route files must round
// from the radians the report prints from, and the round trip through
// degrees moves last bits that a printed second can show (the second of the
// route's name, for about one entered latitude in 2,000 given to five
// decimals of a degree).
struct ChartPosition {
  double colatitude;
  double longitude;
};

inline ChartPosition chart_position(double colatitude, double longitude) {
  // Solved places already lie in range; only entered ones need reducing.
  const bool in_range = colatitude >= 0 && colatitude <= kPi;
  ChartPosition place{in_range ? colatitude : wrap_positive(colatitude, kTwoPi),
                      longitude};
  if (place.colatitude > kPi) {
    place.colatitude = kTwoPi - place.colatitude;
    place.longitude += kPi;
  }
  if (!(std::fabs(place.longitude) <= kPi)) {
    place.longitude = std::remainder(place.longitude, kTwoPi);
  }
  return place;
}

// The times a point's record carries, as the plan of its leg gives them (a
// route file's voyage plans each of its legs; every other problem sails by
// the run's plan): with a speed the time to reach the point, with a
// departure time its minute too. A point of a leg without times has none in
// the files.
struct PointSchedule {
  bool timed = false;
  bool dated = false;
  // The leg that arrives at the point: its speed (0 at a route's departure,
  // and without times), and the minute it arrives. At a voyage's joint the
  // record's times are those of the next leg's departure, which a stay
  // there puts off: the stay, and the minute of arriving before it.
  double arriving_knots = 0;
  std::int64_t arrival_minute = kBeyondCalendar;
  double stay_minutes = 0;
  // The current that leg is sailed in (none at a route's departure). At a
  // joint the record's own triangle is the next leg's, as its heading is.
  Current arriving_current{};
};

// A point of a route as every writer receives it: its numbers, its
// latitude in [-90, 90] and longitude in [-180, 180) in units of 10^-7
// degree and its heading in [0, 360) in units of 10^-4 degree, scaled once
// for every format, and the point's record itself (record.h), from which
// the writers print everything else: the run, the heading in the notation
// of the report's table, the times. A field that some format prints is
// added to the record, and printed by the writers that want it.
struct RoutePoint {
  std::int64_t route;   // its number in the file, from 1
  std::int64_t number;  // of the point in its route, from 1
  std::int64_t latitude;
  std::int64_t longitude;
  std::int64_t heading;
  const PointRecord& record;
  PointSchedule schedule;
};

// A point record as the route files write it: the position on the chart and
// the heading scaled to the files' units.
inline RoutePoint route_point(const PointRecord& record, std::int64_t route,
                              std::int64_t number, const PointSchedule& schedule) {
  const Waypoint& waypoint = record.waypoint;
  const ChartPosition place = chart_position(waypoint.colatitude, waypoint.longitude);
  return RoutePoint{
      route,
      number,
      scaled_value(kDegreesPerQuarterTurn - radians_to_degrees(place.colatitude),
                   kCoordinateUnit),
      scaled_angle(radians_to_degrees(place.longitude), kCoordinateUnit,
                   -kHalfTurnOfCoordinate),
      scaled_angle(record.heading_degrees, kMeasureUnit, 0),
      record,
      schedule,
  };
}

// A name read from a route file within an XML element or attribute, and
// within a JSON string: the characters each escapes. Control characters
// never come (a name read has them as blanks).
inline void append_xml_escaped(TextLine* line, std::string_view text) {
  for (const char c : text) {
    switch (c) {
      case '&':
        append_text(line, "&amp;");
        break;
      case '<':
        append_text(line, "&lt;");
        break;
      case '>':
        append_text(line, "&gt;");
        break;
      case '"':
        append_text(line, "&quot;");
        break;
      default:
        append_char(line, c);
    }
  }
}

inline void append_json_escaped(TextLine* line, std::string_view text) {
  for (const char c : text) {
    if (c == '"' || c == '\\') append_char(line, '\\');
    append_char(line, c);
  }
}

// 50°22'00" N: the report's position notation without its padding, in UTF-8,
// with `second_mark` for the double quote (JSON escapes it).
inline void append_position_name(TextLine* line, DmsAngle angle, char letter,
                                 std::string_view second_mark) {
  append_int(line, magnitude(angle.degrees), 0);
  append_text(line, kUtf8DegreeSign);
  append_two_digits(line, magnitude(angle.minutes));
  append_char(line, '\'');
  append_two_digits(line, magnitude(angle.seconds));
  append_text(line, second_mark);
  append_char(line, ' ');
  append_char(line, letter);
}

inline void append_place_name(TextLine* line, ChartPosition place,
                              std::string_view second_mark) {
  const DmsAngle latitude = latitude_dms(place.colatitude);
  append_position_name(line, latitude, north_south_letter(latitude), second_mark);
  append_char(line, ' ');
  const DmsAngle longitude = dms_of(place.longitude);
  append_position_name(line, longitude, east_west_letter(longitude), second_mark);
}

// "From where to where", for a route's name.
inline void append_route_name(TextLine* line, const Waypoint& departure,
                              const Waypoint& arrival, std::string_view second_mark) {
  append_place_name(line, chart_position(departure.colatitude, departure.longitude),
                    second_mark);
  append_text(line, " to ");
  append_place_name(line, chart_position(arrival.colatitude, arrival.longitude),
                    second_mark);
}
// ------------------------------------------------------------------ files --

// The route files are written in large blocks, gathered here rather than by
// the stream, which takes them whole. Where each goes, and how it replaces
// its FILE, is the output's business.
constexpr std::size_t kRouteBufferBytes = 1 << 16;

struct RouteFile : OutputFile {
  std::array<char, kRouteBufferBytes> buffer;
  std::size_t buffered = 0;
  int error = 0;  // a failure of the file's own (errno), said when it happened
};

inline void report_file_error(const char* what, const RouteFile& file, int error) {
  std::fprintf(stderr, "gcnav: %s route file '%s': %s\n", what,
               shown_name(file.name).c_str(), std::strerror(error));
}

inline void flush_buffer(RouteFile* file) {
  std::fwrite(file->buffer.data(), 1, file->buffered, file->stream);
  file->buffered = 0;
}

inline void write_text(std::string_view text, RouteFile* file) {
  if (file->buffered + text.size() > file->buffer.size()) flush_buffer(file);
  if (text.size() > file->buffer.size()) {
    std::fwrite(text.data(), 1, text.size(), file->stream);
    return;
  }
  std::memcpy(file->buffer.data() + file->buffered, text.data(), text.size());
  file->buffered += text.size();
}

inline void write_line(const TextLine& line, RouteFile* file) {
  write_text(std::string_view(line.bytes, line.length), file);
}

inline void write_and_clear(TextLine* line, RouteFile* file) {
  write_line(*line, file);
  line->length = 0;
}

// -------------------------------------------------------------- the rows --

// What every writer receives as a route begins and as it ends: its number
// in the file and the records of its two ends (for a voyage, the first leg's
// departure and the last leg's arrival so far).
struct RouteBegin {
  std::int64_t number;  // from 1
  const PointRecord& departure;
  const PointRecord& arrival;
  bool voyage;        // a route of legs, whose name counts them
  std::int64_t legs;  // so far; all of them once the route ends
  // The times of its first leg (a route file's voyage has times on every
  // leg or on none), and the speed of every leg: 0 when they sail at
  // speeds of their own.
  bool timed;
  bool dated;
  double speed_knots;
  // The whole length, once the route ends.
  double nautical_miles() const { return arrival.run_nautical_miles; }
};

// "From where to where", and for a voyage how many legs.
inline void append_route_title(TextLine* line, const RouteBegin& route,
                               std::string_view second_mark) {
  append_route_name(line, route.departure.waypoint, route.arrival.waypoint, second_mark);
  if (!route.voyage) return;
  append_text(line, ", ");
  append_count(line, route.legs);
  append_text(line, route.legs == 1 ? " leg" : " legs");
}

// The fields GPX and CSV share, formatted once for both when first asked
// for: latitude, longitude and the distance run, one after the other in one
// line.
class PointText {
 public:
  explicit PointText(const RoutePoint& point) : point_(point) {}

  std::string_view latitude() {
    format();
    return {text_.bytes, latitude_end_};
  }
  std::string_view longitude() {
    format();
    return {text_.bytes + latitude_end_, longitude_end_ - latitude_end_};
  }
  std::string_view miles() {
    format();
    return {text_.bytes + longitude_end_, text_.length - longitude_end_};
  }

 private:
  void format() {
    if (formatted_) return;
    append_scaled<kCoordinateDecimals>(&text_, point_.latitude);
    latitude_end_ = text_.length;
    append_scaled<kCoordinateDecimals>(&text_, point_.longitude);
    longitude_end_ = text_.length;
    append_miles(&text_, point_.record.run_nautical_miles);
    formatted_ = true;
  }

  const RoutePoint& point_;
  TextLine text_;
  std::size_t latitude_end_ = 0;
  std::size_t longitude_end_ = 0;
  bool formatted_ = false;
};

// A route format is a writer: what it writes at the head of its file, as
// each route begins, at each point (the departure and the arrival included),
// as the route ends, and at the foot of the file, which only a run that
// ended well writes, so that a route written directly into a pipe by a
// failed run stays visibly unfinished. The state a format keeps is its
// writer's own. The writers are called directly, not through a virtual
// table, so that every point's text is written in one inlined pass.
//
// Each writer holds a reference to the run's passage plan, given as it is
// made; the times it writes follow each point's schedule and each route's
// (a route file's voyage has a plan of its own). As a route ends it
// receives the route's record again, whole: a voyage's last arrival, legs
// and length.
template <typename Writer>
concept RouteWriter = std::constructible_from<Writer, const RunConfig&> &&
    requires(Writer writer, const RouteBegin& route, const RoutePoint& point,
             PointText* text, RouteFile* file) {
  writer.write_header(file);
  writer.begin_route(route, file);
  writer.add_point(point, text, file);
  writer.end_route(route, file);
  writer.write_footer(file);
};

// The passage plan and the current as every writer sees them: the run's
// own, which decides what a format lays out before the first route (the
// CSV's columns); the points and routes carry their own times.
class PlannedWriter {
 public:
  explicit PlannedWriter(const RunConfig& run)
      : plan_(run.passage), current_(run.current.given) {}

 protected:
  bool timed() const { return plan_.speed_knots > 0; }
  bool dated() const { return timed() && plan_.dated; }
  // With a current: the course to steer and the speed made good.
  bool steered() const { return current_; }
  const PassagePlan& plan_;
  bool current_;
};

// The course to steer of a record in degrees, and its speed made good, as
// the files write them (4 decimals).
inline void append_steer_degrees(TextLine* line, const PointRecord& record) {
  append_scaled<kMeasureDecimals>(
      line, scaled_angle(heading_degrees_of(record.course_to_steer), kMeasureUnit, 0));
}
inline void append_knots(TextLine* line, double knots) {
  append_scaled<kMeasureDecimals>(line, scaled_value(knots, kMeasureUnit));
}

}  // namespace gcnav::route_formats
