// NMEA 0183 routes, as a chart plotter takes them from a serial line or a
// file: a $GPWPL sentence for every waypoint (a route's turning points: its
// ends, a voyage's joints, a composite track's limit points and the
// crossings of --meridians), and after each route's waypoints the $GPRTE
// sentences that list them. Every sentence is at most 82 characters, "$"
// and the line end included, with its checksum, and ends in CR LF.
//
// A waypoint is named "WP" and its number in the file, from WP0001: unique
// in the file, and within the 6 characters the oldest plotters keep up to
// the 9,999th waypoint (beyond, the names grow, still unique, rather than
// be cut). A route's waypoints are numbered in a row, so that its $GPRTE
// sentences are written from the first number and the count, with nothing
// held.
#pragma once

#include "common.h"

namespace gcnav::route_formats {

constexpr std::size_t kLongestSentence = 82;  // "$" to CR LF, both included
// "$", "*HH" and CR LF around the sentence's body.
constexpr std::size_t kLongestSentenceBody = kLongestSentence - 6;
constexpr int kNmeaNameDigits = 4;
constexpr int kNmeaMinuteDecimals = 4;  // 0.0001' of arc, under 0.2 m
// A degree of the files' coordinates in units of 0.0001' of arc.
constexpr std::int64_t kNmeaUnitsPerDegree = 60 * 10000;

// The checksum: the exclusive or of every byte between "$" and "*".
inline unsigned nmea_checksum(std::string_view body) {
  unsigned sum = 0;
  for (const char c : body) sum ^= static_cast<unsigned char>(c);
  return sum;
}

// "$BODY*HH\r\n".
inline void append_sentence(TextLine* line, std::string_view body) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  const unsigned sum = nmea_checksum(body);
  append_char(line, '$');
  append_text(line, body);
  append_char(line, '*');
  append_char(line, kHex[sum >> 4]);
  append_char(line, kHex[sum & 0xF]);
  append_text(line, "\r\n");
}

inline void append_nmea_name(TextLine* line, std::int64_t number) {
  append_text(line, "WP");
  std::int64_t shown = 10;
  for (int digits = 1; digits < kNmeaNameDigits; ++digits, shown *= 10) {
    if (number < shown) append_char(line, '0');
  }
  append_count(line, number);
}

inline std::size_t nmea_name_length(std::int64_t number) {
  std::size_t digits = 1;
  for (std::int64_t rest = number; rest >= 10; rest /= 10) ++digits;
  return 2 + (digits < kNmeaNameDigits ? kNmeaNameDigits : digits);
}

// An angle of the files' coordinates (10^-7 degree) as degrees and minutes,
// "dddmm.mmmm", `degree_digits` digits of degrees, and its hemisphere.
inline void append_nmea_angle(TextLine* line, std::int64_t scaled, int degree_digits,
                              char positive, char negative) {
  const std::int64_t magnitude = scaled < 0 ? -scaled : scaled;
  // 10^-7 degree to 10^-4 minute: times 6/100, halves up.
  const std::int64_t units = (magnitude * 6 + 50) / 100;
  const std::int64_t degrees = units / kNmeaUnitsPerDegree;
  const std::int64_t minutes = units % kNmeaUnitsPerDegree;
  if (degree_digits == 3) append_char(line, static_cast<char>('0' + degrees / 100));
  append_two_digits(line, static_cast<int>(degrees % 100));
  append_two_digits(line, static_cast<int>(minutes / 10000));
  append_char(line, '.');
  append_two_digits(line, static_cast<int>(minutes % 10000 / 100));
  append_two_digits(line, static_cast<int>(minutes % 100));
  append_char(line, ',');
  append_char(line, scaled < 0 ? negative : positive);
}

class NmeaWriter : public PlannedWriter {
 public:
  using PlannedWriter::PlannedWriter;
  // Takes the route's turning points, and passes over the table's others.
  static constexpr bool kTurningPointsOnly = true;

  void write_header(RouteFile*) {}

  void begin_route(const RouteBegin&, RouteFile*) { first_ = next_; }

  void add_point(const RoutePoint& point, PointText*, RouteFile* file) {
    if (!point.record.turning) return;
    TextLine body;
    append_text(&body, "GPWPL,");
    append_nmea_angle(&body, point.latitude, 2, 'N', 'S');
    append_char(&body, ',');
    append_nmea_angle(&body, point.longitude, 3, 'E', 'W');
    append_char(&body, ',');
    append_nmea_name(&body, next_++);
    TextLine line;
    append_sentence(&line, std::string_view(body.bytes, body.length));
    write_line(line, file);
  }

  // The route's waypoints, as many to a sentence as fit; the count of
  // sentences comes first in each, so they are counted before any is written.
  void end_route(const RouteBegin& route, RouteFile* file) {
    std::int64_t sentences = 1;
    for (std::int64_t counted = 0; counted != sentences;) {
      counted = sentences;
      sentences = write_route(route.number, counted, nullptr);
    }
    write_route(route.number, sentences, file);
  }

  void write_footer(RouteFile*) {}

 private:
  // Writes the route in sentences that name `sentences` as their count (or
  // with no file, only counts them); returns how many it took.
  std::int64_t write_route(std::int64_t route, std::int64_t sentences,
                           RouteFile* file) const {
    std::int64_t sentence = 0;
    std::int64_t number = first_;
    while (number < next_) {
      TextLine body;
      append_text(&body, "GPRTE,");
      append_count(&body, sentences);
      append_char(&body, ',');
      append_count(&body, ++sentence);
      append_text(&body, ",c,");
      append_count(&body, route);
      // At least one name a sentence, however long the head.
      do {
        append_char(&body, ',');
        append_nmea_name(&body, number++);
      } while (number < next_ &&
               body.length + 1 + nmea_name_length(number) <= kLongestSentenceBody);
      if (file != nullptr) {
        TextLine line;
        append_sentence(&line, std::string_view(body.bytes, body.length));
        write_line(line, file);
      }
    }
    return sentence;
  }

  std::int64_t next_ = 1;   // the number of the next waypoint in the file
  std::int64_t first_ = 1;  // of the route being written
};

}  // namespace gcnav::route_formats
