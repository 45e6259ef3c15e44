// GPX 1.1 (and 1.0) routes: each <rte> is a voyage through its <rtept>,
// handed on as it is read; a file without <rte> but with <wpt> is one voyage
// through the <wpt> in order, which wait in a temporary file until the end
// of the document shows that no <rte> follows them. A track (<trk>) is a
// record of where a vessel went, not a plan: it is refused.
//
// OpenCPN's extensions plan the passage: <opencpn:planned_speed> and
// <opencpn:planned_departure> in a route's <extensions>, and a point's
// <opencpn:planned_speed> (or the planned_speed attribute of its
// <opencpn:rte_properties>), the speed of the leg that departs from it.
#include <array>
#include <string>

#include "held.h"
#include "xml_routes.h"

namespace gcnav::route_input {
namespace {

constexpr std::string_view kGpx11 = "http://www.topografix.com/GPX/1/1";
constexpr std::string_view kGpx10 = "http://www.topografix.com/GPX/1/0";
constexpr std::string_view kOpenCpn = "http://www.opencpn.org";

bool in_gpx(const XmlName& name) { return name.space == kGpx11 || name.space == kGpx10; }

// The pieces read and not yet handed on. The parser pauses after each
// piece it queues, and only the rest of the token it stands in can add more
// before it does: a few places suffice, and none is allocated per point.
class ItemQueue {
 public:
  bool empty() const { return count_ == 0; }
  bool push(const RouteItem& item) {
    if (count_ == kPlaces) return false;
    items_[(first_ + count_++) % kPlaces] = item;
    return true;
  }
  RouteItem pop() {
    const RouteItem item = items_[first_];
    first_ = (first_ + 1) % kPlaces;
    --count_;
    return item;
  }

 private:
  static constexpr std::size_t kPlaces = 8;
  std::array<RouteItem, kPlaces> items_{};
  std::size_t first_ = 0;
  std::size_t count_ = 0;
};

class GpxFormat final : public XmlFormat {
 public:
  explicit GpxFormat(XmlReader* reader) : XmlFormat(reader) {}

  InputFormat format() const override { return InputFormat::gpx; }

  RouteEvent next(RouteItem* item) override {
    while (queue_.empty()) {
      if (replaying_) return replay(item);
      switch (reader_->parse()) {
        case XmlReader::Progress::paused:
          continue;
        case XmlReader::Progress::failed:
          return RouteEvent::refused;
        case XmlReader::Progress::ended:
          if (!queue_.empty()) break;
          return document_ended(item);
      }
    }
    *item = queue_.pop();
    return item->event;
  }

  void start(const XmlName& name, const char** attributes, int depth) override {
    if (depth == 2 && in_gpx(name)) {
      if (name.local == "rte") return begin_route();
      if (name.local == "wpt") return begin_point(attributes, "wpt");
      if (name.local == "trk") {
        return reader_->refuse(
            "a track (<trk>): gcnav reads routes (<rte>) and waypoints (<wpt>), the "
            "plan of a passage, not the record of one");
      }
      return;
    }
    if (in_route_ && depth == 3 && in_gpx(name)) {
      if (name.local == "rtept") {
        announce_route();
        return begin_point(attributes, "rtept");
      }
      if (name.local == "name") reader_->keep_text();
      return;
    }
    if (in_route_ && !in_point_ && depth == 4 && name.space == kOpenCpn &&
        (name.local == "planned_speed" || name.local == "planned_departure")) {
      reader_->keep_text();
      return;
    }
    if (in_point_ && depth == point_depth_ + 1 && in_gpx(name) && name.local == "name") {
      reader_->keep_text();
      return;
    }
    if (in_point_ && depth == point_depth_ + 2 && name.space == kOpenCpn) {
      if (name.local == "planned_speed") reader_->keep_text();
      if (name.local == "rte_properties") {
        const char* speed = XmlReader::attribute(attributes, "planned_speed");
        if (speed != nullptr) take_point_speed(speed);
      }
    }
  }

  void end(const XmlName& name, int depth) override {
    if (depth == 1) end_line_ = reader_->line();
    if (in_point_ && depth == point_depth_) return end_point();
    if (in_point_ && depth == point_depth_ + 1 && in_gpx(name) && name.local == "name") {
      point_.name = waypoint_name(reader_->text());
      return;
    }
    if (in_point_ && depth == point_depth_ + 2 && name.space == kOpenCpn &&
        name.local == "planned_speed") {
      take_point_speed(reader_->text());
      return;
    }
    if (!in_route_) return;
    if (depth == 2) return end_route();
    if (depth == 3 && in_gpx(name) && name.local == "name") {
      route_.name = waypoint_name(reader_->text());
      return;
    }
    if (!in_point_ && depth == 4 && name.space == kOpenCpn) take_route_plan(name.local);
  }

 private:
  void queue(const RouteItem& item) {
    if (!queue_.push(item)) reader_->refuse("too much in one piece of markup");
  }

  void begin_route() {
    in_route_ = true;
    announced_ = false;
    route_ = RouteRead{};
    route_.line = reader_->line();
    points_ = 0;
    speed_from_last_ = 0;
    // Waypoints before a route are not a voyage of their own.
    if (!had_route_) held_.clear();
    had_route_ = true;
  }

  void announce_route() {
    if (announced_) return;
    announced_ = true;
    queue(RouteItem{RouteEvent::route_begins, route_, {}});
  }

  void end_route() {
    in_route_ = false;
    if (points_ < 2) {
      return reader_->refuse(points_ == 0 ? "a route (<rte>) without waypoints: a route "
                                            "needs two or more"
                                          : "a route (<rte>) of one waypoint: a route "
                                            "needs two or more");
    }
    queue(RouteItem{RouteEvent::route_ends, {}, {}});
    reader_->pause();
  }

  void begin_point(const char** attributes, const char* what) {
    point_ = WaypointRead{};
    point_.line = reader_->line();
    if (!read_position(reader_, XmlReader::attribute(attributes, "lat"),
                       XmlReader::attribute(attributes, "lon"), what, &point_)) {
      return;
    }
    in_point_ = true;
    point_depth_ = in_route_ ? 3 : 2;
    point_speed_ = 0;
  }

  void take_point_speed(std::string_view text) {
    if (!read_knots(text, &point_speed_)) {
      reader_->refuse("planned speed " + quoted_value(text) +
                      " is not a speed in knots from 0.01 to 1000000");
    }
  }

  void take_route_plan(std::string_view local) {
    if (local == "planned_speed" && !read_knots(reader_->text(), &route_.speed_knots)) {
      reader_->refuse("planned speed " + quoted_value(reader_->text()) +
                      " is not a speed in knots from 0.01 to 1000000");
    }
    if (local == "planned_departure") {
      std::string why;
      if (!read_xml_time(reader_->text(), &route_.departure_minutes, &why)) {
        return reader_->refuse("planned departure " + quoted_value(reader_->text()) +
                               ": " + why);
      }
      route_.dated = true;
    }
  }

  void end_point() {
    in_point_ = false;
    point_.leg_speed_knots = speed_from_last_;
    speed_from_last_ = point_speed_;
    if (in_route_) {
      ++points_;
      queue(RouteItem{RouteEvent::waypoint, {}, point_});
      reader_->pause();
      return;
    }
    if (!had_route_ && !held_.add(point_)) {
      reader_->refuse("cannot hold the waypoints in the temporary directory '" +
                      held_.file().directory() + "'");
    }
  }

  // The document has ended: the <wpt> make the voyage when no route came.
  RouteEvent document_ended(RouteItem* item) {
    if (had_route_) return RouteEvent::input_ends;
    if (held_.count() < 2) {
      reader_->refuse_at(end_line_ != 0 ? end_line_ : reader_->line(),
                         held_.count() == 0
                             ? "no route: the GPX file holds neither <rte> nor <wpt>"
                             : "one waypoint (<wpt>) and no route: a route needs two or "
                               "more");
      return RouteEvent::refused;
    }
    if (!held_.rewind()) return held_failed();
    replaying_ = true;
    item->event = RouteEvent::route_begins;
    item->route = RouteRead{};
    item->route.line = 1;
    return item->event;
  }

  RouteEvent replay(RouteItem* item) {
    if (replayed_ < held_.count()) {
      if (!held_.next(&item->waypoint)) return held_failed();
      ++replayed_;
      return item->event = RouteEvent::waypoint;
    }
    if (replayed_ == held_.count()) {
      ++replayed_;
      return item->event = RouteEvent::route_ends;
    }
    return RouteEvent::input_ends;
  }

  RouteEvent held_failed() {
    reader_->refuse_at(
        reader_->line(),
        "cannot read back the waypoints held in the temporary directory '" +
            held_.file().directory() + "'");
    return RouteEvent::refused;
  }

  ItemQueue queue_;
  RouteRead route_{};
  WaypointRead point_{};
  bool in_route_ = false;
  bool announced_ = false;
  bool in_point_ = false;
  bool had_route_ = false;
  unsigned long end_line_ = 0;  // of the document's end tag
  int point_depth_ = 0;
  std::size_t points_ = 0;
  double point_speed_ = 0;      // of the leg departing from the point read
  double speed_from_last_ = 0;  // of the leg departing from the one before
  HeldWaypoints held_;
  bool replaying_ = false;
  std::size_t replayed_ = 0;
};

}  // namespace

bool is_gpx_root(const XmlName& root) { return in_gpx(root) && root.local == "gpx"; }

std::unique_ptr<XmlFormat> gpx_format(XmlReader* reader) {
  return std::make_unique<GpxFormat>(reader);
}

}  // namespace gcnav::route_input
