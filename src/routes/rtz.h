// RTZ 1.0 (IEC 61174), the route exchange format that type-approved ECDIS
// import: one route to a file, its waypoints the route's turning points (its
// ends, a voyage's joints, a composite track's limit points, the crossings
// of --meridians), each with the geometry of the leg that arrives at it:
// Orthodrome for a great circle, Loxodrome for a rhumb line and for a
// composite track's run along its limit (a parallel is a rhumb line). A
// route whose legs have a speed (the command line's, or a route file's
// schedule) carries a schedule: the manual part holds each leg's speed (on
// the waypoint the leg arrives at), for a leg sailed in a current its drift
// and set (currentSpeed in knots, currentDirection in degrees, where the
// stream flows to), the stays of a route file's voyage (on the waypoint
// stayed at) and with a departure time the departure's etd; the calculated
// part holds the etd of the departure and the eta of every other waypoint,
// and where the voyage stays the etd after the stay, to the minute as the
// report gives them. The 1.0 schema spells the schedule's element
// "sheduleElement", and has a stay as an xsd:time (hh:mm:ss): a stay of a
// day or more has no such time, and is told by the calculated schedule's
// eta and etd alone.
//
// A waypoint's id is its number in the route, and its name the one the
// route file read gave it, or else "WP" and the number, as the NMEA file
// names it. The route's name, from where to where,
// is known only when a voyage ends and comes before the waypoints, and the
// schedules after them: the waypoints wait in an unnamed spill file, as a
// voyage's points do for GPX, and are read back for each part.
//
// RTZ holds one route. A run of several problems that are not the legs of
// one voyage, or of none, has no route to hand over: the file fails, said
// once, and the run with it.
#pragma once

#include <cerrno>
#include <cmath>
#include <cstring>
#include <string_view>

#include "common.h"
#include "nmea.h"
#include "spill.h"

namespace gcnav::route_formats {

constexpr std::string_view kRtzHeader =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<route xmlns=\"http://www.cirm.org/RTZ/1/0\" version=\"1.0\">\n";
constexpr std::string_view kRtzFooter = "</route>\n";
constexpr int kRtzSpeedDecimals = 4;
// A stay is written to the second, and an xsd:time holds one short of a day.
constexpr std::int64_t kSecondsPerHourOfTime = kSecondsPerMinuteOfTime * kMinutesPerHour;
constexpr std::int64_t kRtzLongestStaySeconds = 24 * kSecondsPerHourOfTime - 1;

// The longest name a route file's waypoint keeps (the reader's bound).
constexpr std::size_t kRtzNameBytes = 100;

// A turning point as it waits for the end of the route.
struct RtzWaypoint {
  std::int64_t latitude;
  std::int64_t longitude;
  std::int64_t minute;  // departed (reached, but after a stay), or kBeyondCalendar
  std::int64_t arrival_minute;  // reached, or kBeyondCalendar
  double speed_knots;           // of the leg arriving here
  double stay_minutes;          // before the next leg departs
  std::int64_t loxodrome;       // 1: the leg arriving here is a rhumb line
  // The current the leg arriving here is sailed in, if any: its drift in
  // knots and its set in degrees, scaled as the file writes them.
  std::int64_t current_given;  // 1: sailed in one
  std::int64_t current_drift;
  std::int64_t current_set;
  // The name a route file gave it (UTF-8, cut at a character by the
  // reader); none: 0 bytes.
  std::uint8_t name_length;
  char name[kRtzNameBytes];
};

constexpr auto kRtzUnit = static_cast<std::int64_t>(kPowersOfTen[kRtzSpeedDecimals]);

// A number scaled to the file's unit, without trailing zeros.
inline void append_trimmed(TextLine* line, std::int64_t scaled) {
  const std::size_t start = line->length;
  append_scaled<kRtzSpeedDecimals>(line, scaled);
  while (line->length > start && line->bytes[line->length - 1] == '0') --line->length;
  if (line->length > start && line->bytes[line->length - 1] == '.') --line->length;
}

// A speed in knots, without trailing zeros: 12, 7.5, 0.005.
inline void append_speed(TextLine* line, double knots) {
  append_trimmed(line, scaled_value(knots, kRtzUnit));
}

class RtzWriter : public PlannedWriter {
 public:
  using PlannedWriter::PlannedWriter;
  // Takes the route's turning points, and passes over the table's others.
  static constexpr bool kTurningPointsOnly = true;

  void write_header(RouteFile* file) { write_text(kRtzHeader, file); }

  void begin_route(const RouteBegin&, RouteFile* file) {
    if (++routes_ == 2) {
      fail(file,
           "holds one route, and the run has several problems (--voyage sails them "
           "as the legs of one)");
    }
  }

  void add_point(const RoutePoint& point, PointText*, RouteFile* file) {
    if (!point.record.turning || routes_ > 1) return;
    const Current& current = point.schedule.arriving_current;
    RtzWaypoint waypoint{
        point.latitude,
        point.longitude,
        point.record.minute,
        point.schedule.arrival_minute,
        point.schedule.arriving_knots,
        point.schedule.stay_minutes,
        point.record.loxodrome ? 1 : 0,
        current.given ? 1 : 0,
        current.given ? scaled_value(current.drift_knots, kRtzUnit) : 0,
        current.given ? scaled_angle(heading_degrees_of(current.set), kRtzUnit, 0) : 0,
        0,
        {}};
    const std::string_view name = point.record.name;
    if (!name.empty() && name.size() <= kRtzNameBytes) {
      std::memcpy(waypoint.name, name.data(), name.size());
      waypoint.name_length = static_cast<std::uint8_t>(name.size());
    }
    spill_.write(&waypoint, sizeof waypoint, file);
  }

  void end_route(const RouteBegin& route, RouteFile* file) {
    if (routes_ > 1) return;
    TextLine line;
    append_text(&line, " <routeInfo routeName=\"");
    append_route_title(&line, route, "&quot;");
    append_text(&line, "\"/>\n <waypoints>\n");
    write_line(line, file);
    each_waypoint(file, [&](const RtzWaypoint& waypoint, std::int64_t id) {
      write_waypoint(waypoint, id, file);
    });
    write_text(" </waypoints>\n", file);
    if (route.timed) write_schedules(route.dated, file);
    spill_.clear(file);
  }

  void write_footer(RouteFile* file) {
    if (routes_ == 0) fail(file, "needs a route, and the run has no problem");
    write_text(kRtzFooter, file);
  }

 private:
  void fail(RouteFile* file, const char* why) {
    if (file->error != 0) return;
    std::fprintf(stderr, "gcnav: RTZ file '%s' %s\n", shown_name(file->name).c_str(),
                 why);
    file->error = EINVAL;
  }

  template <typename Take>
  void each_waypoint(RouteFile* file, Take&& take) {
    std::array<RtzWaypoint, kSpillChunk> chunk;
    std::int64_t id = 0;
    spill_.replay(std::span<RtzWaypoint>(chunk), file,
                  [&](std::span<const RtzWaypoint> waypoints) {
                    for (const RtzWaypoint& waypoint : waypoints) take(waypoint, ++id);
                  });
  }

  static void write_waypoint(const RtzWaypoint& waypoint, std::int64_t id,
                             RouteFile* file) {
    TextLine line;
    append_text(&line, "  <waypoint id=\"");
    append_count(&line, id);
    append_text(&line, "\" name=\"");
    if (waypoint.name_length > 0) {
      append_xml_escaped(&line, std::string_view(waypoint.name, waypoint.name_length));
    } else {
      append_nmea_name(&line, id);
    }
    append_text(&line, "\"><position lat=\"");
    append_scaled<kCoordinateDecimals>(&line, waypoint.latitude);
    append_text(&line, "\" lon=\"");
    append_scaled<kCoordinateDecimals>(&line, waypoint.longitude);
    append_text(&line, "\"/>");
    if (id > 1) {
      append_text(&line, waypoint.loxodrome != 0 ? "<leg geometryType=\"Loxodrome\"/>"
                                                 : "<leg geometryType=\"Orthodrome\"/>");
    }
    append_text(&line, "</waypoint>\n");
    write_line(line, file);
  }

  void write_schedules(bool dated, RouteFile* file) {
    write_text(" <schedules>\n  <schedule id=\"1\" name=\"gcnav\">\n   <manual>\n", file);
    each_waypoint(file, [&](const RtzWaypoint& waypoint, std::int64_t id) {
      TextLine line;
      append_text(&line, "    <sheduleElement waypointId=\"");
      append_count(&line, id);
      append_char(&line, '"');
      if (id == 1) {
        if (dated) append_time(&line, " etd=\"", waypoint.minute);
      } else {
        append_text(&line, " speed=\"");
        append_speed(&line, waypoint.speed_knots);
        append_char(&line, '"');
        append_stay(&line, waypoint.stay_minutes);
        if (waypoint.current_given != 0) {
          append_text(&line, " currentSpeed=\"");
          append_trimmed(&line, waypoint.current_drift);
          append_text(&line, "\" currentDirection=\"");
          append_trimmed(&line, waypoint.current_set);
          append_char(&line, '"');
        }
      }
      append_text(&line, "/>\n");
      write_line(line, file);
    });
    write_text("   </manual>\n", file);
    if (dated) {
      write_text("   <calculated>\n", file);
      each_waypoint(file, [&](const RtzWaypoint& waypoint, std::int64_t id) {
        TextLine line;
        append_text(&line, "    <sheduleElement waypointId=\"");
        append_count(&line, id);
        append_char(&line, '"');
        if (id == 1) {
          append_time(&line, " etd=\"", waypoint.minute);
        } else {
          append_time(&line, " eta=\"", waypoint.arrival_minute);
          if (waypoint.stay_minutes > 0) append_time(&line, " etd=\"", waypoint.minute);
        }
        append_text(&line, "/>\n");
        write_line(line, file);
      });
      write_text("   </calculated>\n", file);
    }
    write_text("  </schedule>\n </schedules>\n", file);
  }

  // ` etd="2027-11-14T09:00:00Z"`, or nothing for a time past the calendar.
  static void append_time(TextLine* line, std::string_view attribute,
                          std::int64_t minute) {
    if (minute == kBeyondCalendar) return;
    append_text(line, attribute);
    append_iso_minute(line, minute);
    append_char(line, '"');
  }

  // ` stay="01:30:00"`, to the second, when there is one short of a day.
  static void append_stay(TextLine* line, double minutes) {
    const double seconds = std::round(minutes * kSecondsPerMinuteOfTime);
    if (!(seconds >= 1 && seconds <= static_cast<double>(kRtzLongestStaySeconds))) return;
    const auto whole = static_cast<std::int64_t>(seconds);
    append_text(line, " stay=\"");
    append_two_digits(line, static_cast<int>(whole / kSecondsPerHourOfTime));
    append_char(line, ':');
    append_two_digits(
        line, static_cast<int>(whole / kSecondsPerMinuteOfTime % kMinutesPerHour));
    append_char(line, ':');
    append_two_digits(line, static_cast<int>(whole % kSecondsPerMinuteOfTime));
    append_char(line, '"');
  }

  static constexpr std::size_t kSpillChunk = 256;  // waypoints
  std::int64_t routes_ = 0;
  SpillFile spill_;
};

}  // namespace gcnav::route_formats
