// CSV routes (RFC 4180): one row per point, lines ending in CR LF.
//
// The columns are laid out in the header, before the first route is read,
// by what the run and INPUT are known to hold then: elapsed_h with the
// command line's speed, eta with its speed and departure time; both
// whenever INPUT is a GPX or an RTZ route file, whose schedule (a
// departure, each leg's speed) may time the voyage without them. A row's
// cells of time follow its leg: empty where the leg has no speed (for eta,
// no departure time either); at a voyage's joint they are those of the next
// leg's departure, after any stay there. A CSV file read carries no
// schedule, and line input none: their columns are the command line's
// alone. Likewise steer_deg and smg_kn: with --current, and whenever INPUT
// is an RTZ file, whose schedule may give each leg its own current; empty
// on a leg sailed in none.
#pragma once

#include "common.h"

namespace gcnav::route_formats {

constexpr std::string_view kCsvColumns =
    "route,point,latitude,longitude,distance_nm,heading";

class CsvWriter : public PlannedWriter {
 public:
  using PlannedWriter::PlannedWriter;

  // A name column, last, when the points come from a route file that names
  // them: the name, quoted as RFC 4180 quotes, or empty.
  void name_points() { named_ = true; }
  // The columns of time, whatever the command line plans, when the points
  // come from a route file that may carry a schedule.
  void time_points() { scheduled_ = true; }
  // The columns of the course to steer, whatever the command line says, when
  // the points come from a route file that may give its legs currents; empty
  // on a leg sailed in none. Told before the first route begins, when the
  // file's root element has been read: the header waits for it.
  void steer_points() { in_currents_ = true; }

  void write_header(RouteFile*) { header_due_ = true; }

  void begin_route(const RouteBegin&, RouteFile* file) { write_header_due(file); }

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
    if (steer_columns_) {
      append_char(&line, ',');
      if (point.record.current.given) append_steer_degrees(&line, point.record);
      append_char(&line, ',');
      if (point.record.current.given) append_knots(&line, point.record.speed_made_good);
    }
    if (elapsed_column_) {
      append_char(&line, ',');
      if (point.schedule.timed) append_hours(&line, point.record.elapsed_minutes);
    }
    if (eta_column_) {
      append_char(&line, ',');
      if (point.schedule.dated && point.record.minute != kBeyondCalendar)
        append_iso_minute(&line, point.record.minute);
    }
    if (named_) {
      append_char(&line, ',');
      if (!point.record.name.empty()) append_quoted(&line, point.record.name);
    }
    append_text(&line, "\r\n");
    write_line(line, file);
  }

  // A table has no end of its own; a run of no route still has its header.
  void end_route(const RouteBegin&, RouteFile*) {}
  void write_footer(RouteFile* file) { write_header_due(file); }

 private:
  void write_header_due(RouteFile* file) {
    if (!header_due_) return;
    header_due_ = false;
    elapsed_column_ = timed() || scheduled_;
    eta_column_ = dated() || scheduled_;
    steer_columns_ = steered() || in_currents_;
    write_text(kCsvColumns, file);
    if (steer_columns_) write_text(",steer_deg,smg_kn", file);
    if (elapsed_column_) write_text(",elapsed_h", file);
    if (eta_column_) write_text(",eta", file);
    if (named_) write_text(",name", file);
    write_text("\r\n", file);
  }

  static void append_quoted(TextLine* line, std::string_view name) {
    append_char(line, '"');
    for (const char c : name) {
      if (c == '"') append_char(line, '"');
      append_char(line, c);
    }
    append_char(line, '"');
  }

  bool named_ = false;
  bool scheduled_ = false;
  bool in_currents_ = false;
  bool steer_columns_ = false;
  bool header_due_ = false;
  bool elapsed_column_ = false;
  bool eta_column_ = false;
};

}  // namespace gcnav::route_formats
