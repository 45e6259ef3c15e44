// CSV routes (RFC 4180): one row per point, lines ending in CR LF.
#pragma once

#include "common.h"

namespace gcnav::route_formats {

constexpr std::string_view kCsvColumns =
    "route,point,latitude,longitude,distance_nm,heading";

class CsvWriter : public PlannedWriter {
 public:
  using PlannedWriter::PlannedWriter;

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

}  // namespace gcnav::route_formats
