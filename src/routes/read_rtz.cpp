// RTZ routes (IEC 61174, versions 1.0, 1.1 and 1.2): the file's one route,
// its waypoints in order, each leg's geometry and the first manual schedule.
//
// A leg is described on the waypoint it arrives at: its <leg>'s
// geometryType (Orthodrome, a great circle, or Loxodrome, a rhumb line),
// else that of <defaultWaypoint>'s <leg>, else the standard's default,
// Loxodrome. The manual schedule (the element is spelled sheduleElement in
// 1.0) gives the departure (etd of its first element), each leg's speed
// (speed on the element of the waypoint the leg arrives at) and the stays
// (stay, an xsd:duration such as PT2H30M, or in 1.0 an xsd:time such as
// 02:30:00, at the element's waypoint before the next leg departs) and each
// leg's current (currentSpeed, the drift in knots, and currentDirection, the
// set in degrees, on the element of the waypoint the leg arrives at, as its
// speed is).
//
// The schedule comes after the waypoints, so the whole file is read before
// the first waypoint is handed on. Memory stays flat: the waypoints wait in
// a temporary file, and so do their ids and the schedule's elements, which
// are sorted there (held.h) to find a waypoint id used twice and each
// waypoint's element. Ids that rise through the route, as route planners
// write them, need no sorting.
#include <charconv>
#include <cmath>
#include <string>

#include "../constants.h"
#include "../passage.h"
#include "held.h"
#include "xml_routes.h"

namespace gcnav::route_input {
namespace {

constexpr std::string_view kRtzSpaces[] = {"http://www.cirm.org/RTZ/1/0",
                                           "http://www.cirm.org/RTZ/1/1",
                                           "http://www.cirm.org/RTZ/1/2"};

bool in_rtz(const XmlName& name) {
  for (const std::string_view space : kRtzSpaces) {
    if (name.space == space) return true;
  }
  return false;
}

constexpr double kMinutesPerHour = 60;
constexpr double kMinutesPerDay = 1440;
constexpr double kSecondsPerMinute = 60;

struct IdRecord {
  std::uint64_t id;
  unsigned long line;
};
bool id_less(const IdRecord& a, const IdRecord& b) { return a.id < b.id; }

struct ScheduleRecord {
  std::uint64_t waypoint_id;
  double speed_knots;   // 0: none
  double stay_minutes;  // 0: none
  bool current_given;
  double current_knots;
  double current_set_degrees;
};

// The schema's bounds of a current: a drift (SpeedType, a decimal from 0)
// no faster than the fastest drift --current takes, a set (CourseType) in
// [0, 360).
bool schedule_less(const ScheduleRecord& a, const ScheduleRecord& b) {
  return a.waypoint_id < b.waypoint_id;
}

bool read_id(const char* text, std::uint64_t* id) {
  if (text == nullptr) return false;
  std::string_view digits(text);
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  if (digits.empty() || digits.front() < '0' || digits.front() > '9') return false;
  const auto [end, failure] =
      std::from_chars(digits.data(), digits.data() + digits.size(), *id);
  return failure == std::errc{} && end == digits.data() + digits.size();
}

// One number of a duration: figures with an optional fraction, then its
// designator.
bool take_duration_part(std::string_view* text, double* value, char* designator) {
  std::size_t length = 0;
  while (length < text->size() &&
         (((*text)[length] >= '0' && (*text)[length] <= '9') || (*text)[length] == '.')) {
    ++length;
  }
  if (length == 0 || length == text->size()) return false;
  if (!read_decimal(text->substr(0, length), value) || *value < 0) return false;
  *designator = (*text)[length];
  text->remove_prefix(length + 1);
  return true;
}

// xsd:duration in days, hours, minutes and seconds (PnDTnHnMnS; years and
// months have no fixed length and are refused), or xsd:time hh:mm:ss.
bool read_stay(std::string_view text, double* minutes) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\n'))
    text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\n'))
    text.remove_suffix(1);
  if (text.size() >= 8 && text[2] == ':' && text[5] == ':') {
    double hours = 0;
    double whole_minutes = 0;
    double seconds = 0;
    if (!read_decimal(text.substr(0, 2), &hours) ||
        !read_decimal(text.substr(3, 2), &whole_minutes) ||
        !read_decimal(text.substr(6), &seconds) || hours < 0 || hours > 24 ||
        whole_minutes < 0 || whole_minutes > 59 || seconds < 0 || seconds >= 61) {
      return false;
    }
    *minutes = hours * kMinutesPerHour + whole_minutes + seconds / kSecondsPerMinute;
    return true;
  }
  if (text.empty() || text.front() != 'P') return false;
  text.remove_prefix(1);
  double total = 0;
  bool in_time = false;
  bool any = false;
  while (!text.empty()) {
    if (text.front() == 'T') {
      if (in_time) return false;
      in_time = true;
      text.remove_prefix(1);
      continue;
    }
    double value = 0;
    char designator = 0;
    if (!take_duration_part(&text, &value, &designator)) return false;
    any = true;
    if (!in_time && designator == 'D') {
      total += value * kMinutesPerDay;
    } else if (in_time && designator == 'H') {
      total += value * kMinutesPerHour;
    } else if (in_time && designator == 'M') {
      total += value;
    } else if (in_time && designator == 'S') {
      total += value / kSecondsPerMinute;
    } else {
      return false;
    }
  }
  if (!any || !std::isfinite(total)) return false;
  *minutes = total;
  return true;
}

class RtzFormat final : public XmlFormat {
 public:
  explicit RtzFormat(XmlReader* reader) : XmlFormat(reader) {}

  InputFormat format() const override { return InputFormat::rtz; }

  RouteEvent next(RouteItem* item) override {
    switch (stage_) {
      case Stage::reading:
        for (;;) {
          const XmlReader::Progress progress = reader_->parse();
          if (progress == XmlReader::Progress::failed) return RouteEvent::refused;
          if (progress == XmlReader::Progress::ended) break;
        }
        if (!checked()) return RouteEvent::refused;
        stage_ = Stage::waypoints;
        item->event = RouteEvent::route_begins;
        item->route = route_;
        return item->event;
      case Stage::waypoints:
        if (replayed_ < waypoints_.count()) return replay(item);
        stage_ = Stage::ended;
        return item->event = RouteEvent::route_ends;
      case Stage::ended:
        break;
    }
    return RouteEvent::input_ends;
  }

  void start(const XmlName& name, const char** attributes, int depth) override {
    if (!in_rtz(name)) return;
    if (depth == 1) route_.line = reader_->line();
    if (depth == 2) {
      part_ = name.local == "waypoints"   ? Part::waypoints
              : name.local == "schedules" ? Part::schedules
                                          : Part::other;
      if (name.local == "routeInfo") take_route_name(attributes);
      return;
    }
    if (part_ == Part::waypoints) return start_in_waypoints(name, attributes, depth);
    if (part_ == Part::schedules) return start_in_schedules(name, attributes, depth);
  }

  void end(const XmlName& name, int depth) override {
    if (!in_rtz(name)) return;
    if (depth == 2 && part_ == Part::waypoints) waypoints_end_line_ = reader_->line();
    if (depth == 2) part_ = Part::other;
    if (part_ == Part::waypoints && depth == 3 && name.local == "waypoint")
      end_waypoint();
    if (part_ == Part::schedules && depth == 4 && name.local == "manual" && in_manual_) {
      in_manual_ = false;
      schedule_taken_ = true;
    }
  }

 private:
  void take_route_name(const char** attributes) {
    const char* name = XmlReader::attribute(attributes, "routeName");
    if (name != nullptr) route_.name = waypoint_name(name);
  }

  void start_in_waypoints(const XmlName& name, const char** attributes, int depth) {
    if (depth == 3 && name.local == "defaultWaypoint") {
      in_default_ = true;
      return;
    }
    if (depth == 3 && name.local == "waypoint") return begin_waypoint(attributes);
    if (depth != 4) return;
    if (name.local == "leg") {
      LegGeometry geometry = LegGeometry::unrecorded;
      if (!read_geometry(attributes, &geometry)) return;
      if (in_default_ && !in_waypoint_ && geometry != LegGeometry::unrecorded) {
        default_geometry_ = geometry;
      }
      if (in_waypoint_) point_.leg_geometry = geometry;
      return;
    }
    if (in_waypoint_ && name.local == "position") {
      has_position_ =
          read_position(reader_, XmlReader::attribute(attributes, "lat"),
                        XmlReader::attribute(attributes, "lon"), "position", &point_);
    }
  }

  bool read_geometry(const char** attributes, LegGeometry* geometry) {
    const char* type = XmlReader::attribute(attributes, "geometryType");
    if (type == nullptr) return true;
    const std::string_view value(type);
    if (value == "Orthodrome") {
      *geometry = LegGeometry::great_circle;
    } else if (value == "Loxodrome") {
      *geometry = LegGeometry::rhumb_line;
    } else {
      reader_->refuse("leg geometry " + quoted_value(value) +
                      " is not one RTZ defines: geometryType is Orthodrome (a great "
                      "circle) or Loxodrome (a rhumb line)");
      return false;
    }
    return true;
  }

  void begin_waypoint(const char** attributes) {
    in_default_ = false;
    in_waypoint_ = true;
    has_position_ = false;
    point_ = WaypointRead{};
    point_.line = reader_->line();
    const char* id = XmlReader::attribute(attributes, "id");
    if (!read_id(id, &point_.id)) {
      return reader_->refuse(id == nullptr ? std::string("a waypoint without its id")
                                           : "waypoint id " + quoted_value(id) +
                                                 " is not a whole number from 0 up");
    }
    const char* name = XmlReader::attribute(attributes, "name");
    if (name != nullptr) point_.name = waypoint_name(name);
  }

  void end_waypoint() {
    in_waypoint_ = false;
    if (!has_position_) {
      return reader_->refuse_at(point_.line, "a waypoint without its <position>");
    }
    if (waypoints_.count() > 0 && point_.id <= last_id_) ids_rise_ = false;
    last_id_ = point_.id;
    if (!waypoints_.add(point_) || !ids_.add(IdRecord{point_.id, point_.line})) {
      reader_->refuse("cannot hold the waypoints in the temporary directory '" +
                      waypoints_.file().directory() + "'");
    }
  }

  void start_in_schedules(const XmlName& name, const char** attributes, int depth) {
    if (depth == 4 && name.local == "manual" && !schedule_taken_) {
      in_manual_ = true;
      return;
    }
    if (!in_manual_ || depth != 5) return;
    if (name.local == "sheduleElement" || name.local == "scheduleElement") {
      take_schedule_element(attributes);
    }
  }

  void take_schedule_element(const char** attributes) {
    ScheduleRecord element{};
    const char* id = XmlReader::attribute(attributes, "waypointId");
    if (!read_id(id, &element.waypoint_id)) {
      return reader_->refuse(
          id == nullptr
              ? std::string("a schedule element without its waypointId")
              : "waypointId " + quoted_value(id) + " is not a whole number from 0 up");
    }
    const char* speed = XmlReader::attribute(attributes, "speed");
    double knots = 0;
    if (speed != nullptr && !(read_decimal(speed, &knots) && knots == 0) &&
        !read_knots(speed, &element.speed_knots)) {
      return reader_->refuse("speed " + quoted_value(speed) +
                             " is not a speed in knots from 0.01 to 1000000");
    }
    if (!take_current(attributes, &element)) return;
    const char* stay = XmlReader::attribute(attributes, "stay");
    if (stay != nullptr && !read_stay(stay, &element.stay_minutes)) {
      return reader_->refuse("stay " + quoted_value(stay) +
                             " is not a duration such as PT2H30M (or 02:30:00)");
    }
    const char* etd = XmlReader::attribute(attributes, "etd");
    if (schedule_.count() == 0 && etd != nullptr) {
      std::string why;
      if (!read_xml_time(etd, &route_.departure_minutes, &why)) {
        return reader_->refuse("etd " + quoted_value(etd) + ": " + why);
      }
      route_.dated = true;
    }
    if (schedule_.count() > 0 && element.waypoint_id <= last_scheduled_) {
      schedule_sorted_ = false;
    }
    last_scheduled_ = element.waypoint_id;
    if (!schedule_.add(element)) {
      reader_->refuse("cannot hold the schedule in the temporary directory '" +
                      schedule_.file().directory() + "'");
    }
  }

  // A leg's current: currentSpeed and currentDirection together; a drift of
  // 0 needs no set, and a set alone gives no current.
  bool take_current(const char** attributes, ScheduleRecord* element) {
    const char* speed = XmlReader::attribute(attributes, "currentSpeed");
    const char* direction = XmlReader::attribute(attributes, "currentDirection");
    double knots = 0;
    if (speed != nullptr &&
        !(read_decimal(speed, &knots) && knots >= 0 && knots <= kFastestKnots)) {
      reader_->refuse("currentSpeed " + quoted_value(speed) +
                      " is not a drift in knots from 0 to 1000000");
      return false;
    }
    double degrees = 0;
    if (direction != nullptr && !(read_decimal(direction, &degrees) && degrees >= 0 &&
                                  degrees < kDegreesPerTurn)) {
      reader_->refuse("currentDirection " + quoted_value(direction) +
                      " is not a set in degrees from 0 up to 360");
      return false;
    }
    if (speed == nullptr || knots == 0) return true;
    if (direction == nullptr) {
      reader_->refuse("currentSpeed " + quoted_value(speed) +
                      " without its currentDirection, the set the stream flows to");
      return false;
    }
    element->current_given = true;
    element->current_knots = knots;
    element->current_set_degrees = degrees;
    return true;
  }

  // After the whole file: two waypoints or more, every id once, and the
  // schedule ready to be searched.
  bool checked() {
    if (waypoints_.count() < 2) {
      reader_->refuse_at(waypoints_end_line_ != 0 ? waypoints_end_line_ : reader_->line(),
                         waypoints_.count() == 0
                             ? "a route without waypoints: a route needs two or more"
                             : "a route of one waypoint: a route needs two or more");
      return false;
    }
    if (!ids_rise_ && !ids_unique()) return false;
    if (!schedule_sorted_ && !schedule_.sort(schedule_less)) return held_failed();
    return waypoints_.rewind() || held_failed();
  }

  bool ids_unique() {
    if (!ids_.sort(id_less)) return held_failed();
    IdRecord before{};
    IdRecord record{};
    for (std::size_t i = 0; i < ids_.count(); ++i) {
      if (!ids_.at(i, &record)) return held_failed();
      if (i > 0 && record.id == before.id) {
        const unsigned long first = before.line < record.line ? before.line : record.line;
        const unsigned long second =
            before.line < record.line ? record.line : before.line;
        reader_->refuse_at(second, "waypoint id " + std::to_string(record.id) +
                                       " is given twice (first on line " +
                                       std::to_string(first) +
                                       "): each waypoint of a route has its own id");
        return false;
      }
      before = record;
    }
    return true;
  }

  bool held_failed() {
    reader_->refuse_at(reader_->line(),
                       "cannot hold the route in the temporary directory '" +
                           waypoints_.file().directory() + "'");
    return false;
  }

  RouteEvent replay(RouteItem* item) {
    WaypointRead& point = item->waypoint;
    if (!waypoints_.next(&point)) {
      held_failed();
      return RouteEvent::refused;
    }
    ++replayed_;
    if (point.leg_geometry == LegGeometry::unrecorded)
      point.leg_geometry = default_geometry_;
    ScheduleRecord element{};
    if (scheduled(point.id, &element)) {
      point.leg_speed_knots = element.speed_knots;
      point.stay_minutes = element.stay_minutes;
      point.leg_current_given = element.current_given;
      point.leg_current_knots = element.current_knots;
      point.leg_current_set_degrees = element.current_set_degrees;
    }
    return item->event = RouteEvent::waypoint;
  }

  // The schedule's element of a waypoint: the next one when the schedule
  // follows the route, else found by halving.
  bool scheduled(std::uint64_t id, ScheduleRecord* element) {
    if (schedule_.count() == 0) return false;
    if (schedule_.at(cursor_, element) && element->waypoint_id == id) {
      ++cursor_;
      return true;
    }
    const std::size_t found =
        schedule_.lower_bound(ScheduleRecord{id, 0, 0, false, 0, 0}, schedule_less);
    if (!schedule_.at(found, element) || element->waypoint_id != id) return false;
    cursor_ = found + 1;
    return true;
  }

  enum class Stage { reading, waypoints, ended };
  enum class Part { other, waypoints, schedules };
  Stage stage_ = Stage::reading;
  Part part_ = Part::other;
  RouteRead route_{};
  WaypointRead point_{};
  bool in_default_ = false;
  bool in_waypoint_ = false;
  bool has_position_ = false;
  bool in_manual_ = false;
  bool schedule_taken_ = false;
  // The standard's default for a leg that names no geometry.
  LegGeometry default_geometry_ = LegGeometry::rhumb_line;
  unsigned long waypoints_end_line_ = 0;
  HeldWaypoints waypoints_;
  HeldRecords<IdRecord> ids_;
  std::uint64_t last_id_ = 0;
  bool ids_rise_ = true;
  HeldRecords<ScheduleRecord> schedule_;
  std::uint64_t last_scheduled_ = 0;
  bool schedule_sorted_ = true;
  std::size_t replayed_ = 0;
  std::size_t cursor_ = 0;
};

}  // namespace

bool is_rtz_root(const XmlName& root) { return in_rtz(root) && root.local == "route"; }

std::unique_ptr<XmlFormat> rtz_format(XmlReader* reader) {
  return std::make_unique<RtzFormat>(reader);
}

}  // namespace gcnav::route_input
