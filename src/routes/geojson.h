// GeoJSON routes (RFC 7946): one Feature per route, cut at the 180th meridian.
#pragma once

#include <array>
#include <charconv>
#include <cstdlib>

#include "common.h"
#include "spill.h"

namespace gcnav::route_formats {

// GeoJSON holds this many points of a route in memory (640 KiB); the rest of
// a longer route waits in an unnamed file.
constexpr std::size_t kHeldPoints = 16384;

// A position in the plane of longitude and latitude, as GeoJSON draws it.
struct PlanePoint {
  std::int64_t longitude;
  std::int64_t latitude;
  std::int64_t minute = kBeyondCalendar;  // reached there, with a departure time
  // With a current, as the files write them: the course to steer in [0, 360)
  // and the speed made good, both in units of 10^-4 (degree, knot); on a leg
  // sailed in none (a route file's), kNoCurrent, written null.
  std::int64_t steer = 0;
  std::int64_t knots = 0;
};
inline constexpr std::int64_t kNoCurrent = -1;

// Consecutive points more than half a turn of longitude apart lie on either
// side of the 180th meridian: the step between them crosses it eastward
// (+1: the longitude drops from near 180 to near -180) or westward (-1).
inline int antimeridian_crossing(const PlanePoint& from, const PlanePoint& to) {
  const std::int64_t step = to.longitude - from.longitude;
  if (step < -kHalfTurnOfCoordinate) return 1;
  if (step > kHalfTurnOfCoordinate) return -1;
  return 0;
}

// A line's points as drawn in the plane. The files write a point exactly on
// the 180th meridian at -180, but in the plane it lies on both edges; it is
// drawn at the edge where the line runs (180 once the line has been east of
// the meridian, -180 west), so that a track that starts, ends or turns on
// the meridian has no part of one place and no cut of its own. A line that
// leaves the meridian for the other side is cut at the point on it.
class PlaneDrawing {
 public:
  // `side`: where the points on the meridian are drawn before the line has
  // left it, +1 (180) or -1 (-180); 0 when not known yet (they are drawn at
  // -180, and the step off the meridian crosses nothing).
  explicit PlaneDrawing(int side) : side_(side) {}

  // Moves a point on the meridian to its edge; returns the crossing of the
  // step from the point drawn before (see antimeridian_crossing).
  int draw(PlanePoint* point) {
    int crossing = 0;
    if (point->longitude == -kHalfTurnOfCoordinate) {
      if (side_ > 0) point->longitude = kHalfTurnOfCoordinate;
    } else {
      if (started_ && side_ != 0) crossing = antimeridian_crossing(last_, *point);
      side_ = point->longitude < 0 ? -1 : 1;
    }
    last_ = *point;
    started_ = true;
    return crossing;
  }

  // The side of the last point off the meridian, 0 before the first.
  int side() const { return side_; }

 private:
  int side_;
  PlanePoint last_{};
  bool started_ = false;
};

inline bool on_the_meridian(const PlanePoint& point) {
  return std::llabs(point.longitude) == kHalfTurnOfCoordinate;
}

inline long double radians_of_scaled(std::int64_t scaled) {
  return degrees_to_radians(static_cast<double>(scaled) / kCoordinateUnit);
}

// The latitude at which the great circle through two points meets the
// meridian `meridian` between them (all in scaled degrees, the longitudes
// unrolled so that from < meridian < to or the other way round):
//   tan(lat) = (tan(lat1) sin(lon2 - lon) + tan(lat2) sin(lon - lon1))
//              / sin(lon2 - lon1).
// Points a few miles apart on the ellipsoid lie on such a circle to well
// within a centimetre. At a pole, or with the points all but on one
// meridian, the latitude is interpolated in the plane instead.
inline std::int64_t latitude_at_meridian(PlanePoint from, PlanePoint to,
                                         std::int64_t meridian) {
  const std::int64_t span = to.longitude - from.longitude;
  const bool at_pole = std::llabs(from.latitude) == 90 * kCoordinateUnit ||
                       std::llabs(to.latitude) == 90 * kCoordinateUnit;
  if (!at_pole && std::llabs(span) > 100) {
    const long double lat1 = radians_of_scaled(from.latitude);
    const long double lat2 = radians_of_scaled(to.latitude);
    const long double lon1 = radians_of_scaled(from.longitude);
    const long double lon2 = radians_of_scaled(to.longitude);
    const long double lon = radians_of_scaled(meridian);
    const long double tangent =
        (std::tan(lat1) * std::sin(lon2 - lon) + std::tan(lat2) * std::sin(lon - lon1)) /
        std::sin(lon2 - lon1);
    return scaled_value(radians_to_degrees(static_cast<double>(std::atan(tangent))),
                        kCoordinateUnit);
  }
  const long double share = static_cast<long double>(meridian - from.longitude) /
                            static_cast<long double>(span);
  return from.latitude + std::llroundl(share * (to.latitude - from.latitude));
}

constexpr std::string_view kGeojsonHeader =
    "{\"type\":\"FeatureCollection\",\"features\":[\n";
constexpr std::string_view kGeojsonFooter = "\n]}\n";

inline void append_position(TextLine* line, const PlanePoint& point) {
  append_char(line, '[');
  append_scaled<kCoordinateDecimals>(line, point.longitude);
  append_char(line, ',');
  append_scaled<kCoordinateDecimals>(line, point.latitude);
  append_char(line, ']');
}

// A time of a point, as GPX-to-GeoJSON converters write coordTimes: a
// string, or null where the calendar has none.
inline void append_coordinate_time(TextLine* line, std::int64_t minute) {
  if (minute == kBeyondCalendar) {
    append_text(line, "null");
    return;
  }
  append_char(line, '"');
  append_iso_minute(line, minute);
  append_char(line, '"');
}

// The minute at which a step crosses the meridian, `share` of the way.
inline std::int64_t minute_between(const PlanePoint& from, const PlanePoint& to,
                                   long double share) {
  if (from.minute == kBeyondCalendar || to.minute == kBeyondCalendar) {
    return kBeyondCalendar;
  }
  return from.minute +
         std::llroundl(share * static_cast<long double>(to.minute - from.minute));
}

// The course to steer `share` of the way from one point to the next, the
// shorter way round (the course turns little between neighbours), and the
// speed made good.
// Where either point has none, the stretch is the leg's that arrives at `to`.
inline std::int64_t steer_between(const PlanePoint& from, const PlanePoint& to,
                                  long double share) {
  if (from.steer == kNoCurrent || to.steer == kNoCurrent) return to.steer;
  const std::int64_t turn = 360 * kMeasureUnit;
  std::int64_t change = to.steer - from.steer;
  if (change > turn / 2) change -= turn;
  if (change < -turn / 2) change += turn;
  std::int64_t steer =
      from.steer + std::llroundl(share * static_cast<long double>(change));
  if (steer < 0) steer += turn;
  if (steer >= turn) steer -= turn;
  return steer;
}
inline std::int64_t knots_between(const PlanePoint& from, const PlanePoint& to,
                                  long double share) {
  if (from.knots == kNoCurrent || to.knots == kNoCurrent) return to.knots;
  return from.knots +
         std::llroundl(share * static_cast<long double>(to.knots - from.knots));
}

// Writes the positions of a line, or one of their properties, cutting it
// where a step crosses the 180th meridian: the part before ends on the
// meridian at one side of the plane (180 or -180) and the next begins on it
// at the other, at the latitude where the track crosses, or at the point on
// the meridian the track crosses at. The properties are nested as the
// positions are, the cut's own points at the time the track crosses and, with
// a current, with the course and speed there, interpolated as the time is.
enum class LineItems { positions, times, steer, knots };
class GeometryWriter {
 public:
  // `side`: that of the line's first point off the meridian.
  GeometryWriter(RouteFile* stream, int side, LineItems items = LineItems::positions)
      : stream_(stream), drawing_(side), items_(items) {}

  void add(PlanePoint point) {
    const int crossing = drawing_.draw(&point);
    if (started_) {
      if (crossing != 0) cut(point, crossing);
      append_char(&line_, ',');
    }
    append_item(point);
    if (line_.length > kLineRoom) write_and_clear(&line_, stream_);
    last_ = point;
    started_ = true;
  }

  void finish() { write_and_clear(&line_, stream_); }

 private:
  // A cut adds up to three positions at once: the line is handed on first,
  // so that they all fit.
  void cut(const PlanePoint& point, int crossing) {
    write_and_clear(&line_, stream_);
    const std::int64_t meridian = crossing * kHalfTurnOfCoordinate;
    if (on_the_meridian(last_)) {
      append_text(&line_, "],[");
      PlanePoint other_edge = last_;
      other_edge.longitude = -meridian;
      append_item(other_edge);
      return;
    }
    PlanePoint unrolled = point;
    unrolled.longitude += crossing * kTurnOfCoordinate;
    const std::int64_t latitude = items_ == LineItems::positions
                                      ? latitude_at_meridian(last_, unrolled, meridian)
                                      : 0;
    const long double share =
        static_cast<long double>(meridian - last_.longitude) /
        static_cast<long double>(unrolled.longitude - last_.longitude);
    const PlanePoint crossed{meridian, latitude, minute_between(last_, unrolled, share),
                             steer_between(last_, unrolled, share),
                             knots_between(last_, unrolled, share)};
    append_char(&line_, ',');
    append_item(crossed);
    append_text(&line_, "],[");
    PlanePoint other_edge = crossed;
    other_edge.longitude = -meridian;
    append_item(other_edge);
  }

  void append_item(const PlanePoint& point) {
    switch (items_) {
      case LineItems::positions:
        append_position(&line_, point);
        break;
      case LineItems::times:
        append_coordinate_time(&line_, point.minute);
        break;
      case LineItems::steer:
        append_measure(point.steer);
        break;
      case LineItems::knots:
        append_measure(point.knots);
        break;
    }
  }

  void append_measure(std::int64_t scaled) {
    if (scaled == kNoCurrent) {
      append_text(&line_, "null");
    } else {
      append_scaled<kMeasureDecimals>(&line_, scaled);
    }
  }

  RouteFile* stream_;
  TextLine line_;
  PlaneDrawing drawing_;
  LineItems items_;
  PlanePoint last_{};
  bool started_ = false;
};

inline void append_heading_degrees(TextLine* line, double degrees) {
  append_scaled<kMeasureDecimals>(line, scaled_angle(degrees, kMeasureUnit, 0));
}

// One feature per route. Whether its geometry is one line or several is
// known only at the route's end, so the points are held until then: the
// first kHeldPoints in memory, the rest in an unnamed spill file.
class GeojsonWriter : public PlannedWriter {
 public:
  using PlannedWriter::PlannedWriter;

  void write_header(RouteFile* file) { write_text(kGeojsonHeader, file); }

  void begin_route(const RouteBegin&, RouteFile*) {
    held_count_ = 0;
    drawing_ = PlaneDrawing(0);
    first_side_ = 0;
    crosses_ = false;
    in_current_ = false;
  }

  void add_point(const RoutePoint& point, PointText*, RouteFile* file) {
    PlanePoint plane{point.longitude, point.latitude, point.record.minute};
    // --current sails every point in one; a route file may give some legs
    // their own.
    if (point.record.current.given) {
      plane.steer =
          scaled_angle(heading_degrees_of(point.record.course_to_steer), kMeasureUnit, 0);
      plane.knots = scaled_value(point.record.speed_made_good, kMeasureUnit);
      in_current_ = true;
    } else {
      plane.steer = kNoCurrent;
      plane.knots = kNoCurrent;
    }
    if (!point.record.name.empty()) write_named_point(point, plane, file);
    PlanePoint drawn = plane;
    if (drawing_.draw(&drawn) != 0) crosses_ = true;
    if (first_side_ == 0) first_side_ = drawing_.side();
    if (held_count_ < kHeldPoints) {
      held_[held_count_++] = plane;
      return;
    }
    spill_.write(&plane, sizeof plane, file);
  }

  // With a departure time the times of the points come first, among the
  // properties, and with a current their courses to steer and speeds made
  // good, then their positions: a pass over the points held for each.
  void end_route(const RouteBegin& route, RouteFile* file) {
    write_feature_head(route, file);
    if (route.dated) {
      write_text(crosses_ ? ",\"coordTimes\":[[" : ",\"coordTimes\":[", file);
      write_line_items(LineItems::times, file);
      write_text(crosses_ ? "]]" : "]", file);
    }
    if (in_current_) write_coordinate_properties(file);
    write_text(crosses_
                   ? "},\"geometry\":{\"type\":\"MultiLineString\",\"coordinates\":[["
                   : "},\"geometry\":{\"type\":\"LineString\",\"coordinates\":[",
               file);
    write_line_items(LineItems::positions, file);
    write_text(crosses_ ? "]]}}" : "]}}", file);
    spill_.clear(file);
    first_feature_ = false;
  }

  void write_footer(RouteFile* file) { write_text(kGeojsonFooter, file); }

 private:
  // A waypoint named in the route file read is a Point Feature of its own,
  // with its name, its route and its number there, before its route's line.
  void write_named_point(const RoutePoint& point, const PlanePoint& plane,
                         RouteFile* file) {
    TextLine line;
    if (!first_feature_) append_text(&line, ",\n");
    append_text(&line, "{\"type\":\"Feature\",\"properties\":{\"route\":");
    append_count(&line, point.route);
    append_text(&line, ",\"point\":");
    append_count(&line, point.number);
    append_text(&line, ",\"name\":\"");
    append_json_escaped(&line, point.record.name);
    append_text(&line, "\"},\"geometry\":{\"type\":\"Point\",\"coordinates\":");
    append_position(&line, plane);
    append_text(&line, "}}");
    write_line(line, file);
    first_feature_ = false;
  }

  void write_feature_head(const RouteBegin& route, RouteFile* file) const {
    TextLine line;
    if (!first_feature_) append_text(&line, ",\n");
    append_text(&line, "{\"type\":\"Feature\",\"properties\":{\"route\":");
    append_count(&line, route.number);
    append_text(&line, ",\"name\":\"");
    append_route_title(&line, route, "\\\"");
    // Handed on here, so that the rest of the head, whose numbers may be long,
    // has a whole line of text to itself.
    write_and_clear(&line, file);
    append_text(&line, "\",\"distance_nm\":");
    const std::size_t before = line.length;
    append_miles(&line, route.nautical_miles());
    if (line.length == before) append_text(&line, "null");
    append_text(&line, ",\"departure_heading\":");
    append_heading_degrees(&line, route.departure.heading_degrees);
    append_text(&line, ",\"arrival_heading\":");
    append_heading_degrees(&line, route.arrival.heading_degrees);
    if (route.departure.current.given) {
      // The departure's; every point's come with the coordinates
      // (write_coordinate_properties).
      append_text(&line, ",\"steer_deg\":");
      append_steer_degrees(&line, route.departure);
      append_text(&line, ",\"smg_kn\":");
      append_knots(&line, route.departure.speed_made_good);
    }
    write_line(line, file);
    if (route.timed) write_passage_properties(route, file);
  }

  // The speed (null for a voyage whose legs sail at speeds of their own),
  // the time on passage and, with a departure time, when the route departs
  // and arrives.
  void write_passage_properties(const RouteBegin& route, RouteFile* file) const {
    TextLine line;
    append_text(&line, ",\"speed_kn\":");
    if (route.speed_knots > 0) {
      // The speed as given, the shortest decimal that reads back as it, in
      // fixed notation (1000000, not 1e+06).
      char digits[32];
      const char* end = std::to_chars(digits, digits + sizeof digits, route.speed_knots,
                                      std::chars_format::fixed)
                            .ptr;
      append_text(&line,
                  std::string_view(digits, static_cast<std::size_t>(end - digits)));
    } else {
      append_text(&line, "null");
    }
    append_text(&line, ",\"duration_h\":");
    const std::size_t before = line.length;
    append_hours(&line, route.arrival.elapsed_minutes);
    if (line.length == before) append_text(&line, "null");
    if (route.dated) {
      append_text(&line, ",\"departure_time\":");
      append_coordinate_time(&line, route.departure.minute);
      append_text(&line, ",\"arrival_time\":");
      append_coordinate_time(&line, route.arrival.minute);
    }
    write_line(line, file);
  }

  // Each point's course to steer and speed made good, as CSV's steer_deg and
  // smg_kn, in arrays that run with the coordinates (nested as they are), as
  // GPX-to-GeoJSON converters write a line's per-point values under
  // "coordinateProperties".
  void write_coordinate_properties(RouteFile* file) {
    write_text(crosses_ ? ",\"coordinateProperties\":{\"steer_deg\":[["
                        : ",\"coordinateProperties\":{\"steer_deg\":[",
               file);
    write_line_items(LineItems::steer, file);
    write_text(crosses_ ? "]],\"smg_kn\":[[" : "],\"smg_kn\":[", file);
    write_line_items(LineItems::knots, file);
    write_text(crosses_ ? "]]}" : "]}", file);
  }

  // The points held in memory, then those in the spill file, read back in
  // chunks: the positions or the times of the route's line.
  void write_line_items(LineItems items, RouteFile* file) {
    GeometryWriter writer(file, first_side_, items);
    for (std::size_t i = 0; i < held_count_; ++i) writer.add(held_[i]);
    std::array<PlanePoint, kSpillChunk> chunk;
    spill_.replay(std::span<PlanePoint>(chunk), file,
                  [&](std::span<const PlanePoint> points) {
                    for (const PlanePoint& point : points) writer.add(point);
                  });
    writer.finish();
  }

  static constexpr std::size_t kSpillChunk = 1024;
  std::array<PlanePoint, kHeldPoints> held_{};
  std::size_t held_count_ = 0;
  SpillFile spill_;
  PlaneDrawing drawing_{0};
  int first_side_ = 0;       // of the first point off the 180th meridian
  bool crosses_ = false;     // some step crosses it
  bool in_current_ = false;  // some point of the route is sailed in one
  bool first_feature_ = true;
};

}  // namespace gcnav::route_formats
