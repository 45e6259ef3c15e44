#include "routes.h"

#include <unistd.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>

#include "calendar.h"
#include "constants.h"
#include "notation.h"
#include "output.h"
#include "text.h"

namespace gcnav {
namespace {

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

// GeoJSON holds this many points of a route in memory (384 KiB); the rest of
// a longer route waits in an unnamed file.
constexpr std::size_t kHeldPoints = 16384;
// A line of text is handed to its file before it could overflow.
constexpr std::size_t kLineRoom = kTextLineCapacity - 64;

// ---------------------------------------------------------------- numbers --

// scaled / 10^Decimals in plain decimal notation: "-12.3456789", written from
// the right, the decimals two at a time (the count is known, so the loop
// unrolls).
template <int Decimals>
void append_scaled(TextLine* line, std::int64_t scaled) {
  const bool negative = scaled < 0;
  const std::uint64_t magnitude = negative ? 0 - static_cast<std::uint64_t>(scaled)
                                           : static_cast<std::uint64_t>(scaled);
  constexpr std::uint64_t kUnit = kPowersOfTen[Decimals];
  std::uint64_t whole = magnitude / kUnit;
  auto fraction = static_cast<std::uint32_t>(magnitude % kUnit);
  char digits[32];
  char* const end = digits + sizeof digits;
  char* first = end;
  for (int pair = 0; pair < Decimals / 2; ++pair) {
    first -= 2;
    put_digit_pair(first, fraction % 100);
    fraction /= 100;
  }
  if (Decimals % 2 != 0) *--first = static_cast<char>('0' + fraction);
  *--first = '.';
  do {
    *--first = static_cast<char>('0' + whole % 10);
    whole /= 10;
  } while (whole != 0);
  if (negative) *--first = '-';
  append_text(line, std::string_view(first, static_cast<std::size_t>(end - first)));
}

// A value in degrees as a whole number of 10^-decimals degrees. Every value
// given here is a reduced angle or a bounded distance; anything else (a
// value that is not a number) counts as 0 rather than overflow the integer.
std::int64_t scaled_value(long double value, std::int64_t unit) {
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
std::int64_t scaled_angle(long double degrees, std::int64_t unit, std::int64_t base) {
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
void append_miles(TextLine* line, double nautical_miles) {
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
void append_hours(TextLine* line, double minutes) {
  const double hours = minutes / static_cast<double>(kMinutesPerHour);
  if (!std::isfinite(hours)) return;
  if (std::fabs(hours) < kLargestScaledMiles) {
    append_scaled<kHourDecimals>(line, scaled_value(hours, kPowersOfTen[kHourDecimals]));
    return;
  }
  append_fixed(line, hours, 0, kHourDecimals);
}

// A minute of the calendar as ISO 8601 in UTC: 2027-11-14T09:00:00Z.
void append_iso_minute(TextLine* line, std::int64_t minute) {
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

ChartPosition chart_position(double colatitude, double longitude) {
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

// A point of a route as every writer receives it: its number, latitude in
// [-90, 90] and longitude in [-180, 180) in units of 10^-7 degree, the
// distance run, and the heading to steer there in [0, 360) in units of
// 10^-4 degree and in the notation of the report's table (whole seconds and
// the compass point). A field that some format prints (a time, say) is added
// here, filled by route_point from the point or by add_point from the
// route's ends, and written by the writers that print it.
struct RoutePoint {
  std::int64_t route;   // its number in the file, from 1
  std::int64_t number;  // of the point in its route, from 1
  std::int64_t latitude;
  std::int64_t longitude;
  double nautical_miles;  // run from the departure
  std::int64_t heading;
  double heading_degrees;  // as the report converts it, for the table's notation
  double heading_radians;  // for the compass point
  // With a speed: the minutes to reach the point from the departure; with a
  // departure time too, the minute of the calendar reached (or
  // kBeyondCalendar).
  double elapsed_minutes;
  std::int64_t minute;
};

// heading_degrees is the heading in degrees as the report converts it; the
// compass point comes from the heading in radians, as in the report.
RoutePoint route_point(double colatitude, double longitude, double heading,
                       double heading_degrees, double run_arc) {
  const ChartPosition place = chart_position(colatitude, longitude);
  RoutePoint point{};
  point.latitude = scaled_value(
      kDegreesPerQuarterTurn - radians_to_degrees(place.colatitude), kCoordinateUnit);
  point.longitude = scaled_angle(radians_to_degrees(place.longitude), kCoordinateUnit,
                                 -kHalfTurnOfCoordinate);
  point.nautical_miles = nautical_miles_of_arc(run_arc);
  point.heading = scaled_angle(heading_degrees, kMeasureUnit, 0);
  point.heading_degrees = heading_degrees;
  point.heading_radians = heading;
  return point;
}

RoutePoint route_point(double colatitude, double longitude, double heading,
                       double run_arc) {
  return route_point(colatitude, longitude, heading,
                     static_cast<double>(radians_to_degrees(heading)), run_arc);
}

// 50°22'00" N: the report's position notation without its padding, in UTF-8,
// with `second_mark` for the double quote (JSON escapes it).
void append_position_name(TextLine* line, DmsAngle angle, char letter,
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

void append_place_name(TextLine* line, ChartPosition place,
                       std::string_view second_mark) {
  const DmsAngle latitude = latitude_dms(place.colatitude);
  append_position_name(line, latitude, north_south_letter(latitude), second_mark);
  append_char(line, ' ');
  const DmsAngle longitude = dms_of(place.longitude);
  append_position_name(line, longitude, east_west_letter(longitude), second_mark);
}

// "From where to where", for a route's name.
void append_route_name(TextLine* line, const RouteEnds& ends,
                       std::string_view second_mark) {
  append_place_name(line,
                    chart_position(ends.departure_colatitude, ends.departure_longitude),
                    second_mark);
  append_text(line, " to ");
  append_place_name(line, chart_position(ends.arrival_colatitude, ends.arrival_longitude),
                    second_mark);
}

// A position in the plane of longitude and latitude, as GeoJSON draws it.
struct PlanePoint {
  std::int64_t longitude;
  std::int64_t latitude;
  std::int64_t minute = kBeyondCalendar;  // reached there, with a departure time
};

// Consecutive points more than half a turn of longitude apart lie on either
// side of the 180th meridian: the step between them crosses it eastward
// (+1: the longitude drops from near 180 to near -180) or westward (-1).
int antimeridian_crossing(const PlanePoint& from, const PlanePoint& to) {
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

bool on_the_meridian(const PlanePoint& point) {
  return std::llabs(point.longitude) == kHalfTurnOfCoordinate;
}

long double radians_of_scaled(std::int64_t scaled) {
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
std::int64_t latitude_at_meridian(PlanePoint from, PlanePoint to, std::int64_t meridian) {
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

void report_file_error(const char* what, const RouteFile& file, int error) {
  std::fprintf(stderr, "gcnav: %s route file '%s': %s\n", what,
               shown_name(file.name).c_str(), std::strerror(error));
}

bool open_route_file(RouteFile* file, const char* name) {
  int error = 0;
  if (!open_output_file(name, file, &error)) {
    file->name = name;
    report_file_error("cannot create", *file, error);
    return false;
  }
  std::setvbuf(file->stream, nullptr, _IONBF, 0);
  return true;
}

void flush_buffer(RouteFile* file) {
  std::fwrite(file->buffer.data(), 1, file->buffered, file->stream);
  file->buffered = 0;
}

void write_text(std::string_view text, RouteFile* file) {
  if (file->buffered + text.size() > file->buffer.size()) flush_buffer(file);
  if (text.size() > file->buffer.size()) {
    std::fwrite(text.data(), 1, text.size(), file->stream);
    return;
  }
  std::memcpy(file->buffer.data() + file->buffered, text.data(), text.size());
  file->buffered += text.size();
}

void write_line(const TextLine& line, RouteFile* file) {
  write_text(std::string_view(line.bytes, line.length), file);
}

// Flushes and closes; false (with the reason on standard error) when any
// write failed.
bool finish_file(RouteFile* file) {
  if (file->stream == nullptr) return true;
  flush_buffer(file);
  // A failure of the file's own was said when it happened.
  const int stream_error = finish_output_file(file);
  if (stream_error != 0) report_file_error("cannot write", *file, stream_error);
  return stream_error == 0 && file->error == 0;
}

void discard_file(RouteFile* file) {
  if (file->name == nullptr) return;
  if (file->directory < 0) {
    std::fprintf(stderr, "gcnav: route file '%s' is incomplete: the run failed\n",
                 shown_name(file->name).c_str());
    return;
  }
  discard_output_file(file);
  std::fprintf(stderr, "gcnav: route file '%s' not written: the run failed\n",
               shown_name(file->name).c_str());
}

void write_and_clear(TextLine* line, RouteFile* file) {
  write_line(*line, file);
  line->length = 0;
}

// -------------------------------------------------------------- the rows --

// What every writer receives as a route begins: its number in the file and
// its ends.
struct RouteBegin {
  std::int64_t number;  // from 1
  RouteEnds ends;
  bool voyage;            // a route of legs, whose name counts them
  std::int64_t legs;      // so far; all of them once the route ends
  double nautical_miles;  // the whole length, once the route ends
};

// "From where to where", and for a voyage how many legs.
void append_route_title(TextLine* line, const RouteBegin& route,
                        std::string_view second_mark) {
  append_route_name(line, route.ends, second_mark);
  if (!route.voyage) return;
  append_text(line, ", ");
  append_count(line, route.legs);
  append_text(line, route.legs == 1 ? " leg" : " legs");
}

// A route that must be held on disk could not be: said once, and its file
// fails.
void spill_failed(RouteFile* file, const std::string& directory, int error) {
  if (file->error != 0) return;
  file->error = error;
  std::fprintf(stderr,
               "gcnav: cannot hold the points of route file '%s' in the temporary "
               "directory '%s': %s\n",
               shown_name(file->name).c_str(), shown_name(directory.c_str()).c_str(),
               std::strerror(error));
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
    append_miles(&text_, point_.nautical_miles);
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
// Each writer knows the run's passage plan (which columns and properties of
// time it writes), and as a route ends receives its record again, whole: a
// voyage's last arrival, legs and length.
template <typename Writer>
concept RouteWriter = requires(Writer writer, const RouteBegin& route,
                               const RoutePoint& point, PointText* text, RouteFile* file,
                               const PassagePlan& plan) {
  writer.set_plan(plan);
  writer.write_header(file);
  writer.begin_route(route, file);
  writer.add_point(point, text, file);
  writer.end_route(route, file);
  writer.write_footer(file);
};

// The passage plan as every writer holds it.
class PlannedWriter {
 public:
  void set_plan(const PassagePlan& plan) { plan_ = plan; }

 protected:
  bool timed() const { return plan_.speed_knots > 0; }
  bool dated() const { return timed() && plan_.dated; }
  PassagePlan plan_;
};

// ------------------------------------------------------------------- GPX --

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

void append_waypoint_name(TextLine* line, std::int64_t route, std::int64_t point) {
  append_count(line, route);
  append_char(line, '-');
  std::int64_t shown = 10;
  for (int digits = 1; digits < kWaypointPointDigits; ++digits, shown *= 10) {
    if (point < shown) append_char(line, '0');
  }
  append_count(line, point);
}

// The heading in the table's notation: 282°33'12" (WNW).
void append_heading_name(TextLine* line, const RoutePoint& point) {
  const DmsAngle heading = degrees_to_dms(point.heading_degrees);
  append_int(line, heading.degrees, 0);
  append_text(line, kUtf8DegreeSign);
  append_two_digits(line, magnitude(heading.minutes));
  append_char(line, '\'');
  append_two_digits(line, magnitude(heading.seconds));
  append_text(line, "\" (");
  append_text(line, compass_point_name(point.heading_radians));
  append_char(line, ')');
}

// A voyage's name is known only at its end, and GPX puts it before the
// points: a voyage's points wait in an unnamed spill file until then.
class GpxWriter : public PlannedWriter {
 public:
  GpxWriter() = default;
  GpxWriter(const GpxWriter&) = delete;
  GpxWriter& operator=(const GpxWriter&) = delete;
  ~GpxWriter() {
    if (spill_ != nullptr) std::fclose(spill_);
  }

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
    if (dated() && point.minute != kBeyondCalendar) {
      append_text(&line, "<time>");
      append_iso_minute(&line, point.minute);
      append_text(&line, "</time>");
    }
    append_text(&line, "<name>");
    append_waypoint_name(&line, point.route, point.number);
    append_text(&line, "</name><desc>");
    if (!text->miles().empty()) {
      append_text(&line, text->miles());
      append_text(&line, " nm run, ");
    }
    append_text(&line, "heading ");
    append_heading_name(&line, point);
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
    if (spill_ == nullptr && file->error == 0) {
      int error = 0;
      spill_ = open_spill_file(&spill_directory_, &error);
      if (spill_ == nullptr) spill_failed(file, spill_directory_, error);
    }
    if (spill_ == nullptr) return;
    if (std::fwrite(line.bytes, 1, line.length, spill_) != line.length) {
      spill_failed(file, spill_directory_, errno != 0 ? errno : EIO);
    }
  }

  void write_held_points(RouteFile* file) {
    if (spill_ == nullptr) return;
    if (std::fflush(spill_) != 0 || std::fseek(spill_, 0, SEEK_SET) != 0) {
      spill_failed(file, spill_directory_, errno != 0 ? errno : EIO);
      return;
    }
    char chunk[4096];
    for (std::size_t got; (got = std::fread(chunk, 1, sizeof chunk, spill_)) > 0;) {
      write_text(std::string_view(chunk, got), file);
    }
    if (std::ferror(spill_) != 0) spill_failed(file, spill_directory_, EIO);
    std::fseek(spill_, 0, SEEK_SET);
    if (ftruncate(fileno(spill_), 0) != 0) spill_failed(file, spill_directory_, errno);
  }

  bool held_ = false;  // the route's points wait for its name
  std::FILE* spill_ = nullptr;
  std::string spill_directory_;
};

// ------------------------------------------------------------------- CSV --

constexpr std::string_view kCsvColumns =
    "route,point,latitude,longitude,distance_nm,heading";

class CsvWriter : public PlannedWriter {
 public:
  void write_header(RouteFile* file) {
    write_text(kCsvColumns, file);
    if (timed()) write_text(",elapsed_h", file);
    if (dated()) write_text(",eta", file);
    write_text("\r\n", file);
  }

  void begin_route(const RouteBegin&, RouteFile*) {}

  void add_point(const RoutePoint& point, PointText* text, RouteFile* file) {
    TextLine line;
    append_count(&line, point.route);
    append_char(&line, ',');
    append_count(&line, point.number);
    append_char(&line, ',');
    append_text(&line, text->latitude());
    append_char(&line, ',');
    append_text(&line, text->longitude());
    append_char(&line, ',');
    append_text(&line, text->miles());
    append_char(&line, ',');
    append_scaled<kMeasureDecimals>(&line, point.heading);
    if (timed()) {
      append_char(&line, ',');
      append_hours(&line, point.elapsed_minutes);
    }
    if (dated()) {
      append_char(&line, ',');
      if (point.minute != kBeyondCalendar) append_iso_minute(&line, point.minute);
    }
    append_text(&line, "\r\n");
    write_line(line, file);
  }

  // A table has no end of its own.
  void end_route(const RouteBegin&, RouteFile*) {}
  void write_footer(RouteFile*) {}
};

// ---------------------------------------------------------------- GeoJSON --

constexpr std::string_view kGeojsonHeader =
    "{\"type\":\"FeatureCollection\",\"features\":[\n";
constexpr std::string_view kGeojsonFooter = "\n]}\n";

void append_position(TextLine* line, const PlanePoint& point) {
  append_char(line, '[');
  append_scaled<kCoordinateDecimals>(line, point.longitude);
  append_char(line, ',');
  append_scaled<kCoordinateDecimals>(line, point.latitude);
  append_char(line, ']');
}

// A time of a point, as GPX-to-GeoJSON converters write coordTimes: a
// string, or null where the calendar has none.
void append_coordinate_time(TextLine* line, std::int64_t minute) {
  if (minute == kBeyondCalendar) {
    append_text(line, "null");
    return;
  }
  append_char(line, '"');
  append_iso_minute(line, minute);
  append_char(line, '"');
}

// The minute at which a step crosses the meridian, `share` of the way.
std::int64_t minute_between(const PlanePoint& from, const PlanePoint& to,
                            long double share) {
  if (from.minute == kBeyondCalendar || to.minute == kBeyondCalendar) {
    return kBeyondCalendar;
  }
  return from.minute +
         std::llroundl(share * static_cast<long double>(to.minute - from.minute));
}

// Writes the positions of a line, or their times, cutting it where a step
// crosses the 180th meridian: the part before ends on the meridian at one
// side of the plane (180 or -180) and the next begins on it at the other, at
// the latitude where the track crosses, or at the point on the meridian the
// track crosses at. The times are nested as the positions are, the cut's
// own points at the time the track crosses.
enum class LineItems { positions, times };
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
      append_item(PlanePoint{-meridian, last_.latitude, last_.minute});
      return;
    }
    const PlanePoint unrolled{point.longitude + crossing * kTurnOfCoordinate,
                              point.latitude, point.minute};
    const std::int64_t latitude = items_ == LineItems::positions
                                      ? latitude_at_meridian(last_, unrolled, meridian)
                                      : 0;
    const long double share =
        static_cast<long double>(meridian - last_.longitude) /
        static_cast<long double>(unrolled.longitude - last_.longitude);
    const std::int64_t minute = minute_between(last_, unrolled, share);
    append_char(&line_, ',');
    append_item(PlanePoint{meridian, latitude, minute});
    append_text(&line_, "],[");
    append_item(PlanePoint{-meridian, latitude, minute});
  }

  void append_item(const PlanePoint& point) {
    if (items_ == LineItems::positions) {
      append_position(&line_, point);
    } else {
      append_coordinate_time(&line_, point.minute);
    }
  }

  RouteFile* stream_;
  TextLine line_;
  PlaneDrawing drawing_;
  LineItems items_;
  PlanePoint last_{};
  bool started_ = false;
};

void append_heading_degrees(TextLine* line, double degrees) {
  append_scaled<kMeasureDecimals>(line, scaled_angle(degrees, kMeasureUnit, 0));
}

// One feature per route. Whether its geometry is one line or several is
// known only at the route's end, so the points are held until then: the
// first kHeldPoints in memory, the rest in an unnamed spill file.
class GeojsonWriter : public PlannedWriter {
 public:
  GeojsonWriter() = default;
  GeojsonWriter(const GeojsonWriter&) = delete;
  GeojsonWriter& operator=(const GeojsonWriter&) = delete;
  ~GeojsonWriter() {
    if (spill_ != nullptr) std::fclose(spill_);
  }

  void write_header(RouteFile* file) { write_text(kGeojsonHeader, file); }

  void begin_route(const RouteBegin&, RouteFile*) {
    held_count_ = 0;
    spilled_ = 0;
    drawing_ = PlaneDrawing(0);
    first_side_ = 0;
    crosses_ = false;
  }

  void add_point(const RoutePoint& point, PointText*, RouteFile* file) {
    const PlanePoint plane{point.longitude, point.latitude, point.minute};
    PlanePoint drawn = plane;
    if (drawing_.draw(&drawn) != 0) crosses_ = true;
    if (first_side_ == 0) first_side_ = drawing_.side();
    if (held_count_ < kHeldPoints) {
      held_[held_count_++] = plane;
      return;
    }
    if (spill_ == nullptr && file->error == 0) {
      int error = 0;
      spill_ = open_spill_file(&spill_directory_, &error);
      if (spill_ == nullptr) spill_failed(file, spill_directory_, error);
    }
    if (spill_ == nullptr) return;
    if (std::fwrite(&plane, sizeof plane, 1, spill_) != 1) {
      spill_failed(file, spill_directory_, errno != 0 ? errno : EIO);
      return;
    }
    ++spilled_;
  }

  // With a departure time the times of the points come first, among the
  // properties, then their positions: two passes over the points held.
  void end_route(const RouteBegin& route, RouteFile* file) {
    write_feature_head(route, file);
    if (dated()) {
      write_text(crosses_ ? ",\"coordTimes\":[[" : ",\"coordTimes\":[", file);
      write_line_items(LineItems::times, file);
      write_text(crosses_ ? "]]" : "]", file);
    }
    write_text(crosses_
                   ? "},\"geometry\":{\"type\":\"MultiLineString\",\"coordinates\":[["
                   : "},\"geometry\":{\"type\":\"LineString\",\"coordinates\":[",
               file);
    write_line_items(LineItems::positions, file);
    write_text(crosses_ ? "]]}}" : "]}}", file);
    if (spill_ != nullptr) {
      std::fseek(spill_, 0, SEEK_SET);
      if (ftruncate(fileno(spill_), 0) != 0) spill_failed(file, spill_directory_, errno);
    }
    first_feature_ = false;
  }

  void write_footer(RouteFile* file) { write_text(kGeojsonFooter, file); }

 private:
  void write_feature_head(const RouteBegin& route, RouteFile* file) const {
    const RouteEnds& ends = route.ends;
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
    append_miles(&line, route.nautical_miles);
    if (line.length == before) append_text(&line, "null");
    append_text(&line, ",\"departure_heading\":");
    append_heading_degrees(
        &line, static_cast<double>(radians_to_degrees(ends.departure_heading)));
    append_text(&line, ",\"arrival_heading\":");
    append_heading_degrees(&line, ends.arrival_heading_degrees);
    write_line(line, file);
    if (timed()) write_passage_properties(route, file);
  }

  // The speed, the time on passage and, with a departure time, when the
  // route departs and arrives.
  void write_passage_properties(const RouteBegin& route, RouteFile* file) const {
    TextLine line;
    char digits[32];
    // The speed as given, the shortest decimal that reads back as it, in
    // fixed notation (1000000, not 1e+06).
    const char* end = std::to_chars(digits, digits + sizeof digits, plan_.speed_knots,
                                    std::chars_format::fixed)
                          .ptr;
    append_text(&line, ",\"speed_kn\":");
    append_text(&line, std::string_view(digits, static_cast<std::size_t>(end - digits)));
    const double minutes = minutes_to_sail(plan_, route.nautical_miles);
    append_text(&line, ",\"duration_h\":");
    const std::size_t before = line.length;
    append_hours(&line, minutes);
    if (line.length == before) append_text(&line, "null");
    if (dated()) {
      append_text(&line, ",\"departure_time\":");
      append_coordinate_time(&line, minute_reached(plan_, 0));
      append_text(&line, ",\"arrival_time\":");
      append_coordinate_time(&line, minute_reached(plan_, minutes));
    }
    write_line(line, file);
  }

  // The points held in memory, then those in the spill file, read back in
  // chunks: the positions or the times of the route's line.
  void write_line_items(LineItems items, RouteFile* file) {
    GeometryWriter writer(file, first_side_, items);
    for (std::size_t i = 0; i < held_count_; ++i) writer.add(held_[i]);
    write_spilled_points(&writer, file);
    writer.finish();
  }

  // The points that waited in the unnamed file, read back in chunks.
  void write_spilled_points(GeometryWriter* writer, RouteFile* file) {
    if (spill_ == nullptr || spilled_ == 0) return;
    if (std::fflush(spill_) != 0 || std::fseek(spill_, 0, SEEK_SET) != 0) {
      spill_failed(file, spill_directory_, errno != 0 ? errno : EIO);
      return;
    }
    std::array<PlanePoint, kSpillChunk> chunk;
    std::size_t left = spilled_;
    while (left > 0) {
      const std::size_t wanted = left < chunk.size() ? left : chunk.size();
      const std::size_t got =
          std::fread(chunk.data(), sizeof(PlanePoint), wanted, spill_);
      for (std::size_t i = 0; i < got; ++i) writer->add(chunk[i]);
      if (got != wanted) {
        spill_failed(file, spill_directory_,
                     std::ferror(spill_) != 0 && errno != 0 ? errno : EIO);
        break;
      }
      left -= got;
    }
  }

  static constexpr std::size_t kSpillChunk = 1024;
  std::array<PlanePoint, kHeldPoints> held_{};
  std::size_t held_count_ = 0;
  std::FILE* spill_ = nullptr;
  std::string spill_directory_;
  std::size_t spilled_ = 0;
  PlaneDrawing drawing_{0};
  int first_side_ = 0;    // of the first point off the 180th meridian
  bool crosses_ = false;  // some step crosses it
  bool first_feature_ = true;
};

// ----------------------------------------------------------- the formats --

// The writers, one row per format in the order of RouteFormat.
using RouteWriters = std::tuple<GpxWriter,      // RouteFormat::gpx
                                GeojsonWriter,  // RouteFormat::geojson
                                CsvWriter>;     // RouteFormat::csv
static_assert(std::tuple_size_v<RouteWriters> == kRouteFormats);
static_assert(RouteWriter<GpxWriter> && RouteWriter<GeojsonWriter> &&
              RouteWriter<CsvWriter>);

}  // namespace

// ----------------------------------------------------------------- routes --

struct Routes {
  // The file of each format, in the order of RouteFormat: open (its stream
  // set) when the run names it.
  std::array<RouteFile, kRouteFormats> files;
  RouteWriters writers;

  PassagePlan plan;

  // The route being written: for a voyage, the first leg's departure and
  // the last leg's arrival so far.
  std::int64_t number = 0;  // of the route, from 1
  std::int64_t points = 0;  // written so far
  RouteEnds ends{};
  bool voyage = false;
  std::int64_t legs = 0;
  double run_before = 0;  // nautical miles of the legs before this one
};

namespace {

// Calls act(writer, file) for the writer of every file open, in the order
// of RouteFormat.
template <typename Act>
void for_each_open_format(Routes* routes, Act&& act) {
  [&]<std::size_t... Format>(std::index_sequence<Format...>) {
    ((routes->files[Format].stream != nullptr
          ? act(std::get<Format>(routes->writers), &routes->files[Format])
          : void()),
     ...);
  }
  (std::make_index_sequence<kRouteFormats>{});
}

// A point's run counts from the departure of the route, its time from the
// departure time: the very sums the report's lines make.
void add_point(Routes* routes, RoutePoint point) {
  point.route = routes->number;
  point.number = ++routes->points;
  point.nautical_miles = routes->run_before + point.nautical_miles;
  point.minute = kBeyondCalendar;
  if (routes->plan.speed_knots > 0) {
    point.elapsed_minutes = minutes_to_sail(routes->plan, point.nautical_miles);
    if (routes->plan.dated)
      point.minute = minute_reached(routes->plan, point.elapsed_minutes);
  }
  PointText text(point);
  for_each_open_format(routes, [&](auto& writer, RouteFile* file) {
    writer.add_point(point, &text, file);
  });
}

// The record of the route being written, as its writers receive it.
RouteBegin route_record(const Routes& routes) {
  return RouteBegin{routes.number, routes.ends, routes.voyage, routes.legs,
                    routes.run_before + nautical_miles_of_arc(routes.ends.distance_arc)};
}

}  // namespace

bool open_routes(const RouteFiles& files, Routes** routes, const PassagePlan& plan) {
  *routes = nullptr;
  bool named = false;
  for (const char* name : files) named = named || name != nullptr;
  if (!named) return true;
  auto* opened = new Routes;
  for (std::size_t i = 0; i < kRouteFormats; ++i) {
    if (files[i] == nullptr) continue;
    if (!open_route_file(&opened->files[i], files[i])) {
      for (RouteFile& other : opened->files) {
        finish_output_file(&other);
        discard_output_file(&other);
      }
      delete opened;
      return false;
    }
  }
  opened->plan = plan;
  for_each_open_format(opened, [&](auto& writer, RouteFile* file) {
    writer.set_plan(plan);
    writer.write_header(file);
  });
  *routes = opened;
  return true;
}

bool finish_routes(Routes* routes, bool run_ended_well) {
  if (routes == nullptr) return true;
  if (run_ended_well) {
    for_each_open_format(
        routes, [](auto& writer, RouteFile* file) { writer.write_footer(file); });
  }
  bool written = true;
  for (RouteFile& file : routes->files) written = finish_file(&file) && written;
  return written;
}

std::size_t route_outputs(Routes* routes, OutputFile** files) {
  if (routes == nullptr) return 0;
  std::size_t count = 0;
  for (RouteFile& file : routes->files) {
    if (file.name != nullptr) files[count++] = &file;
  }
  return count;
}

void discard_routes(Routes* routes) {
  if (routes == nullptr) return;
  for (RouteFile& file : routes->files) discard_file(&file);
}

void free_routes(Routes* routes) {
  if (routes == nullptr) return;
  for (RouteFile& file : routes->files) discard_output_file(&file);
  delete routes;
}

bool replace_routes(Routes* routes, bool keep) {
  if (routes == nullptr) return true;
  bool kept = keep;
  if (keep) {
    OutputFile* files[kRouteFormats];
    std::size_t failed = 0;
    const int error = replace_output_files(files, route_outputs(routes, files), &failed);
    if (error != 0) {
      report_file_error("cannot replace", *static_cast<RouteFile*>(files[failed]), error);
      kept = false;
    }
  } else {
    discard_routes(routes);
  }
  free_routes(routes);
  return kept;
}

bool close_routes(Routes* routes, bool run_ended_well) {
  const bool written = finish_routes(routes, run_ended_well);
  const HeldSignals held;
  return replace_routes(routes, run_ended_well && written);
}

void begin_route(Routes* routes, const RouteEnds& ends, bool voyage) {
  ++routes->number;
  routes->points = 0;
  routes->ends = ends;
  routes->voyage = voyage;
  routes->legs = 1;
  routes->run_before = 0;
  const RouteBegin route = route_record(*routes);
  for_each_open_format(
      routes, [&](auto& writer, RouteFile* file) { writer.begin_route(route, file); });
  add_point(routes, route_point(ends.departure_colatitude, ends.departure_longitude,
                                ends.departure_heading, 0));
}

void continue_route(Routes* routes, const RouteEnds& leg,
                    double run_before_nautical_miles) {
  ++routes->legs;
  routes->run_before = run_before_nautical_miles;
  RouteEnds& ends = routes->ends;
  ends.arrival_colatitude = leg.arrival_colatitude;
  ends.arrival_longitude = leg.arrival_longitude;
  ends.arrival_heading = leg.arrival_heading;
  ends.arrival_heading_degrees = leg.arrival_heading_degrees;
  ends.distance_arc = leg.distance_arc;
  add_point(routes, route_point(leg.departure_colatitude, leg.departure_longitude,
                                leg.departure_heading, 0));
}

void add_route_point(Routes* routes, const TrackPoint& point) {
  const Waypoint& waypoint = point.waypoint;
  add_point(routes, route_point(waypoint.colatitude, waypoint.longitude, waypoint.heading,
                                point.run_arc));
}

void end_route(Routes* routes) {
  const RouteEnds& ends = routes->ends;
  add_point(routes, route_point(ends.arrival_colatitude, ends.arrival_longitude,
                                ends.arrival_heading, ends.arrival_heading_degrees,
                                ends.distance_arc));
  const RouteBegin route = route_record(*routes);
  for_each_open_format(
      routes, [&](auto& writer, RouteFile* file) { writer.end_route(route, file); });
}

}  // namespace gcnav
