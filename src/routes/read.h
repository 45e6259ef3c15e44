// Routes read in: a route file given as INPUT (GPX 1.1, RTZ 1.0 to 1.2, or
// CSV with a header row) becomes voyages of waypoints, handed on one at a
// time. The readers are one file each beside this one (read_gpx.cpp,
// read_rtz.cpp, read_csv.cpp), with the XML plumbing they share in xml.h and
// the recognition of a format from the input's first bytes in
// read_format.cpp.
//
// Memory stays flat over a route of any length: GPX and CSV routes are
// handed on as they are read; what must wait (the <wpt> of a GPX file, which
// make a voyage only when no <rte> follows, and the waypoints of an RTZ
// route, whose schedule comes after them) waits in an unnamed temporary file
// (output.h), never in memory.
//
// A file that cannot be read as its format (not well-formed, truncated, a
// document type declaration, elements nested absurdly deep, a latitude
// beyond 90 degrees, a route of fewer than two waypoints, an RTZ waypoint id
// used twice or a leg geometry the standard does not define) gets one line
// on standard error naming the file and the line, and the reading ends
// there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string_view>

namespace gcnav::route_input {

// What INPUT holds: the line format of problems (the default), or a route
// file. A GPX or an RTZ file is recognised by its root element, so that
// either is "xml" until the document begins.
enum class InputFormat : std::uint8_t { line, gpx, rtz, csv, xml };

// The value of --from, or the format's name in messages.
bool input_format_named(std::string_view name, InputFormat* format);
const char* name_of(InputFormat format);

// How a leg is sailed, as an RTZ file records it on the waypoint the leg
// arrives at; GPX and CSV record nothing.
enum class LegGeometry : std::uint8_t { unrecorded, great_circle, rhumb_line };

// A waypoint's name as the file gives it (UTF-8), control characters made
// blanks, cut at a character boundary to this many bytes; empty for none.
constexpr std::size_t kLongestName = 100;
struct WaypointName {
  char bytes[kLongestName];
  std::uint8_t length;
  std::string_view view() const { return {bytes, length}; }
};

// One waypoint of a route, in the order of the route.
struct WaypointRead {
  double latitude;   // degrees north, within [-90, 90]
  double longitude;  // degrees east, within [-180, 180]
  WaypointName name;
  unsigned long line;  // where the file gives it, for messages
  std::uint64_t id;    // the file's id of the waypoint (RTZ), else 0
  // Of the leg that arrives here from the waypoint before.
  LegGeometry leg_geometry;
  double leg_speed_knots;  // 0: the file gives none
  // The current the leg sails in, as the file gives it (RTZ's currentSpeed
  // and currentDirection): the drift in knots, and the set in degrees, where
  // the water flows to, within [0, 360).
  bool leg_current_given;
  double leg_current_knots;
  double leg_current_set_degrees;
  // How long the voyage stays here before the next leg departs; 0: none.
  double stay_minutes;
};

// A route as it begins: its name and what the file plans for it.
struct RouteRead {
  WaypointName name;
  unsigned long line;
  bool dated;                // the file gives a departure time
  double departure_minutes;  // then: UTC minutes from 0001-01-01 00:00
  double speed_knots;        // for every leg without its own; 0: none
};

// What the next piece of the input is.
enum class RouteEvent : std::uint8_t {
  route_begins,  // route() holds it
  waypoint,      // waypoint() holds it
  route_ends,    // after two waypoints or more
  input_ends,    // the file ended well
  refused,       // the file cannot be read; said on standard error already
};

// Where messages go, and the input's name in them (escaped already).
struct InputPlace {
  std::FILE* messages;
  const char* input_name;
};

class RouteSource {
 public:
  virtual ~RouteSource() = default;
  virtual RouteEvent next() = 0;
  const RouteRead& route() const { return route_; }
  const WaypointRead& waypoint() const { return waypoint_; }
  // The format the file turned out to be (gpx or rtz for an XML file once
  // its root element has been read).
  virtual InputFormat format() const = 0;

 protected:
  RouteRead route_{};
  WaypointRead waypoint_{};
};

// A reader of `in`, which holds a route file of `format` (not line).
std::unique_ptr<RouteSource> read_routes(InputFormat format, std::FILE* in,
                                         InputPlace place);

// Recognises the format of `in` from its first line (a UTF-8 byte-order
// mark allowed): a first character '<' is XML, a header row that names a
// latitude and a longitude column is CSV, anything else the line format.
// The bytes looked at are not lost: *in is left at the input's start, or
// replaced by a stream that gives them again before the rest (the original
// is kept open, and its descriptor read directly, as its reads would). A
// terminal is not looked at: what is typed there is the line format.
InputFormat recognise_format(std::FILE** in, bool* names_points = nullptr);

// *names_points tells whether the file may name its waypoints: a GPX or an
// RTZ file, or a CSV file whose header row has a name column.

// The record of a waypoint's name, cut and cleaned as above.
WaypointName waypoint_name(std::string_view text);

}  // namespace gcnav::route_input
