// GPX 1.1 routes, which chart plotters and GPS units read.
#pragma once

#include <bitset>
#include <memory>

#include "common.h"
#include "spill.h"

namespace gcnav::route_formats {

constexpr std::string_view kGpxHeader =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<gpx version=\"1.1\" creator=\"gcnav\" xmlns=\"http://www.topografix.com/GPX/1/1\""
    " xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\""
    " xsi:schemaLocation=\"http://www.topografix.com/GPX/1/1"
    " http://www.topografix.com/GPX/1/1/gpx.xsd\">\n";
constexpr std::string_view kGpxFooter = "</gpx>\n";
// Waypoint names are unique in the file, for a unit or program that files
// the points of all routes by name (Garmin's GDB, for one): the route's
// number and the point's, "2-015", the point's at least 3 digits. A GPS unit
// keeps names of 10 characters at least, room for the two numbers up to 9
// digits together (99,999 routes of up to 9,999 points); a run beyond that
// gets longer names, still unique, never cut short.
constexpr int kWaypointPointDigits = 3;

inline void append_waypoint_name(TextLine* line, std::int64_t route, std::int64_t point) {
  append_count(line, route);
  append_char(line, '-');
  std::int64_t shown = 10;
  for (int digits = 1; digits < kWaypointPointDigits; ++digits, shown *= 10) {
    if (point < shown) append_char(line, '0');
  }
  append_count(line, point);
}

// Names read from a route file stay unique in the file as gcnav's own are:
// one that may have been met before gets its route and point number after
// it ("Funchal 1-005"). Whether a name was met is told by a filter of bits
// (two per name, by its hash): it may take a new name for one met, never
// one met for a new one, and it stays one size however many names come.
class NamesMet {
 public:
  // Marks the name; true when it may have been met before.
  bool met(std::string_view name) {
    if (bits_ == nullptr) bits_ = std::make_unique<std::bitset<kBits>>();
    std::uint64_t hash = 14695981039346656037ULL;  // FNV-1a
    for (const char c : name) {
      hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ULL;
    }
    const std::size_t first = hash % kBits;
    const std::size_t second = (hash >> 32) % kBits;
    const bool before = (*bits_)[first] && (*bits_)[second];
    (*bits_)[first] = true;
    (*bits_)[second] = true;
    return before;
  }

 private:
  static constexpr std::size_t kBits = std::size_t{1} << 20;  // 128 KiB
  std::unique_ptr<std::bitset<kBits>> bits_;
};

// A heading in the table's notation: 282°33'12" (WNW).
inline void append_heading_name(TextLine* line, double degrees, double radians) {
  const DmsAngle heading = degrees_to_dms(degrees);
  append_int(line, heading.degrees, 0);
  append_text(line, kUtf8DegreeSign);
  append_two_digits(line, magnitude(heading.minutes));
  append_char(line, '\'');
  append_two_digits(line, magnitude(heading.seconds));
  append_text(line, "\" (");
  append_text(line, compass_point_name(radians));
  append_char(line, ')');
}
inline void append_heading_name(TextLine* line, const RoutePoint& point) {
  append_heading_name(line, point.record.heading_degrees, point.record.waypoint.heading);
}

// A voyage's name is known only at its end, and GPX puts it before the
// points: a voyage's points wait in an unnamed spill file until then.
class GpxWriter : public PlannedWriter {
 public:
  using PlannedWriter::PlannedWriter;

  void write_header(RouteFile* file) { write_text(kGpxHeader, file); }

  void begin_route(const RouteBegin& route, RouteFile* file) {
    held_ = route.voyage;
    if (!held_) write_route_head(route, file);
  }

  // The elements of a point in the order of the schema: time, name, desc.
  void add_point(const RoutePoint& point, PointText* text, RouteFile* file) {
    TextLine line;
    append_text(&line, "  <rtept lat=\"");
    append_text(&line, text->latitude());
    append_text(&line, "\" lon=\"");
    append_text(&line, text->longitude());
    append_text(&line, "\">");
    if (point.schedule.dated && point.record.minute != kBeyondCalendar) {
      append_text(&line, "<time>");
      append_iso_minute(&line, point.record.minute);
      append_text(&line, "</time>");
    }
    append_text(&line, "<name>");
    if (point.record.name.empty()) {
      append_waypoint_name(&line, point.route, point.number);
    } else {
      append_unique_name(&line, point);
    }
    append_text(&line, "</name><desc>");
    if (!text->miles().empty()) {
      append_text(&line, text->miles());
      append_text(&line, " nm run, ");
    }
    append_text(&line, "heading ");
    append_heading_name(&line, point);
    if (point.record.current.given) {
      append_text(&line, ", steer ");
      append_heading_name(&line, heading_degrees_of(point.record.course_to_steer),
                          point.record.course_to_steer);
    }
    append_text(&line, "</desc></rtept>\n");
    if (held_) {
      hold(line, file);
    } else {
      write_line(line, file);
    }
  }

  void end_route(const RouteBegin& route, RouteFile* file) {
    if (held_) {
      write_route_head(route, file);
      write_held_points(file);
    }
    write_text(" </rte>\n", file);
  }

  void write_footer(RouteFile* file) { write_text(kGpxFooter, file); }

 private:
  void append_unique_name(TextLine* line, const RoutePoint& point) {
    const std::size_t start = line->length;
    append_xml_escaped(line, point.record.name);
    if (!names_.met(std::string_view(line->bytes + start, line->length - start))) return;
    append_char(line, ' ');
    append_waypoint_name(line, point.route, point.number);
    names_.met(std::string_view(line->bytes + start, line->length - start));
  }

  void write_route_head(const RouteBegin& route, RouteFile* file) {
    TextLine line;
    append_text(&line, " <rte>\n  <name>");
    append_route_title(&line, route, "\"");
    append_text(&line, "</name>\n  <number>");
    append_count(&line, route.number);
    append_text(&line, "</number>\n");
    write_line(line, file);
  }

  void hold(const TextLine& line, RouteFile* file) {
    spill_.write(line.bytes, line.length, file);
  }

  void write_held_points(RouteFile* file) {
    std::array<char, kSpillChunk> chunk;
    spill_.replay(std::span<char>(chunk), file, [&](std::span<const char> text) {
      write_text(std::string_view(text.data(), text.size()), file);
    });
    spill_.clear(file);
  }

  static constexpr std::size_t kSpillChunk = 4096;  // bytes
  bool held_ = false;  // the route's points wait for its name
  SpillFile spill_;
  NamesMet names_;
};

}  // namespace gcnav::route_formats
