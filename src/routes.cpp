#include "routes.h"

#include <cstdio>
#include <tuple>
#include <utility>

#include "routes/common.h"
#include "routes/csv.h"
#include "routes/geojson.h"
#include "routes/gpx.h"
#include "routes/nmea.h"
#include "routes/rtz.h"

namespace gcnav {
using namespace route_formats;

namespace {

// ------------------------------------------------------------------ files --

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

// ----------------------------------------------------------- the formats --

// The writers, one row per format in the order of RouteFormat.
using RouteWriters = std::tuple<GpxWriter,      // RouteFormat::gpx
                                GeojsonWriter,  // RouteFormat::geojson
                                CsvWriter,      // RouteFormat::csv
                                RtzWriter,      // RouteFormat::rtz
                                NmeaWriter>;    // RouteFormat::nmea
static_assert(std::tuple_size_v<RouteWriters> == kRouteFormats);
static_assert(RouteWriter<GpxWriter> && RouteWriter<GeojsonWriter> &&
              RouteWriter<CsvWriter> && RouteWriter<RtzWriter> &&
              RouteWriter<NmeaWriter>);

// The formats that hold a route's turning points only (RTZ, NMEA: each says
// so) also take the turns that are no point of the table (a composite
// track's limit points), which the others never see.
template <typename Writer>
constexpr bool holds_turning_points() {
  if constexpr (requires { Writer::kTurningPointsOnly; }) {
    return Writer::kTurningPointsOnly;
  } else {
    return false;
  }
}

// Every writer made with the run's plan, in its place in the tuple (a
// writer holding a spill file is not to be moved).
template <typename... Writer>
std::tuple<Writer...> writers_with(const RunConfig& run, std::tuple<Writer...>*) {
  return std::tuple<Writer...>((static_cast<void>(sizeof(Writer)), run)...);
}
RouteWriters writers_of(const RunConfig& run) {
  return writers_with(run, static_cast<RouteWriters*>(nullptr));
}

}  // namespace

// ----------------------------------------------------------------- routes --

struct Routes {
  explicit Routes(const RunConfig& run_config)
      : run(run_config), writers(writers_of(run_config)) {}

  const RunConfig& run;

  // The file of each format, in the order of RouteFormat: open (its stream
  // set) when the run names it.
  std::array<RouteFile, kRouteFormats> files;
  RouteWriters writers;

  // The route being written: for a voyage, the first leg's departure and
  // the last leg's arrival so far.
  std::int64_t number = 0;  // of the route, from 1
  std::int64_t points = 0;  // written so far
  PointRecord departure{};
  PointRecord arrival{};
  bool voyage = false;
  std::int64_t legs = 0;
  // The times of the leg being written, as its points carry them, and
  // whether the route's legs sail at speeds of their own.
  PointSchedule leg{};
  PointSchedule first_leg{};
  bool speeds_differ = false;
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

// The times of a leg's points, from the plan it sails by.
PointSchedule leg_schedule(const PassagePlan& plan) {
  PointSchedule schedule;
  schedule.timed = plan.speed_knots > 0;
  schedule.dated = schedule.timed && plan.dated;
  if (schedule.timed) schedule.arriving_knots = plan.speed_knots;
  return schedule;
}

// A point of the leg being written, arrived at along it.
PointSchedule schedule_along(const Routes& routes, const PointRecord& record) {
  PointSchedule schedule = routes.leg;
  schedule.arrival_minute = record.minute;
  schedule.arriving_current = record.current;
  return schedule;
}

// Every writer of an open file writes the point, numbered in its route; a
// turn that is no point of the table goes to the formats of turning points
// only, unnumbered.
void add_point(Routes* routes, const PointRecord& record, const PointSchedule& schedule) {
  const bool turn = record.kind == PointKind::turn;
  const RoutePoint point = route_point(
      record, routes->number, turn ? routes->points : ++routes->points, schedule);
  PointText text(point);
  for_each_open_format(routes, [&]<typename Writer>(Writer& writer, RouteFile* file) {
    if (!turn || holds_turning_points<Writer>()) writer.add_point(point, &text, file);
  });
}

// The record of the route being written, as its writers receive it.
RouteBegin route_record(const Routes& routes) {
  const PointSchedule& first = routes.first_leg;
  return RouteBegin{routes.number,  routes.departure,
                    routes.arrival, routes.voyage,
                    routes.legs,    first.timed,
                    first.dated,    routes.speeds_differ ? 0 : first.arriving_knots};
}

void end_route(Routes* routes) {
  add_point(routes, routes->arrival, schedule_along(*routes, routes->arrival));
  const RouteBegin route = route_record(*routes);
  for_each_open_format(
      routes, [&](auto& writer, RouteFile* file) { writer.end_route(route, file); });
}

}  // namespace

bool open_routes(const RouteFiles& files, Routes** routes, const RunConfig& run,
                 const PointsRead& points_read) {
  *routes = nullptr;
  bool named = false;
  for (const char* name : files) named = named || name != nullptr;
  if (!named) return true;
  auto* opened = new Routes(run);
  CsvWriter& csv = std::get<CsvWriter>(opened->writers);
  if (points_read.named) csv.name_points();
  if (points_read.scheduled) csv.time_points();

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
  for_each_open_format(opened,
                       [&](auto& writer, RouteFile* file) { writer.write_header(file); });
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

void read_legs_in_currents(Routes* routes) {
  std::get<CsvWriter>(routes->writers).steer_points();
}

void begin_leg_route(Routes* routes, const LegRecord& leg) {
  // The stretch arriving at a voyage's joint is the leg before's last, and
  // so is the time of arriving there, sailed in that leg's current.
  const bool arriving_loxodrome = routes->arrival.loxodrome;
  const std::int64_t arrival_minute = routes->arrival.minute;
  const double arriving_knots = routes->leg.arriving_knots;
  const Current arriving_current = routes->arrival.current;
  routes->arrival = leg.arrival;
  routes->leg = leg_schedule(plan_of(routes->run, leg.place));
  if (leg.place.voyage && leg.place.number > 1) {
    ++routes->legs;
    if (routes->leg.arriving_knots != routes->first_leg.arriving_knots) {
      routes->speeds_differ = true;
    }
    PointRecord joint = leg.departure;
    joint.loxodrome = arriving_loxodrome;
    PointSchedule schedule = routes->leg;
    schedule.arriving_current = arriving_current;
    schedule.arriving_knots = arriving_knots;
    schedule.arrival_minute = arrival_minute;
    schedule.stay_minutes = leg.place.stay_minutes;
    add_point(routes, joint, schedule);  // the joint, once
    return;
  }
  ++routes->number;
  routes->points = 0;
  routes->departure = leg.departure;
  routes->voyage = leg.place.voyage;
  routes->legs = 1;
  routes->first_leg = routes->leg;
  routes->speeds_differ = false;
  const RouteBegin route = route_record(*routes);
  for_each_open_format(
      routes, [&](auto& writer, RouteFile* file) { writer.begin_route(route, file); });
  PointSchedule departure = routes->leg;
  departure.arriving_knots = 0;
  departure.arrival_minute = leg.departure.minute;
  add_point(routes, leg.departure, departure);
}

void add_route_point(Routes* routes, const PointRecord& point) {
  add_point(routes, point, schedule_along(*routes, point));
}

void end_leg_route(Routes* routes, const LegRecord& leg) {
  if (!leg.place.voyage) end_route(routes);
}

void end_voyage_route(Routes* routes) { end_route(routes); }

}  // namespace gcnav
