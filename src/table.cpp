/*
 * Turns point records into table lines, each built in a stack TextLine and written in one call.
 * The sink appends place and heading first, then a time that depends on the plan: a calendar
 * minute if it is dated, otherwise the minutes elapsed.
 */
#include "table.h"

#include "constants.h"
#include "notation.h"

namespace gcnav {
namespace {

constexpr double kPercent = 100.0;

// "(KM PERCENT) Now at POSITION, Heading HEADING", without its line end. The
// kilometres come from the arc run in extended precision, as the table has
// always printed them.
void append_waypoint(TextLine* line, const PointRecord& point) {
  const double kilometres =
      static_cast<double>(radians_to_degrees(point.leg_run_arc) *
                          kNauticalMilesPerDegree * kKilometresPerNauticalMile);
  const double percentage = kPercent * point.leg_run_arc / point.leg_arc;
  append_char(line, '(');
  // Widths are minimums: 12 km prints as "   12", while a number longer than its field widens the
  // line and is not cut.
  append_fixed(line, kilometres, 5, 0);
  append_text(line, " km ");
  append_fixed(line, percentage, 4, 1);
  append_text(line, "%) Now at ");
  append_place(line, point.waypoint.colatitude, point.waypoint.longitude);
  append_text(line, ", Heading ");
  append_heading_of(line, point.waypoint.heading);
}

}  // namespace

void TableSink::add(const PointRecord& point) {
  if (point.kind != PointKind::along) return;
  TextLine line;
  append_waypoint(&line, point);
  // Without a positive speed the line ends after the heading.
  if (plan_.speed_knots > 0) {
    if (plan_.dated) {
      append_text(&line, ", ETA ");
      append_time_of_day(&line, point.minute, &page_);
    } else {
      append_text(&line, ", after ");
      append_time_taken(&line, point.elapsed_minutes);
    }
  }
  append_char(&line, '\n');
  write_line(line, out_);
}

void append_time_taken(TextLine* line, double minutes) {
  const std::int64_t whole = whole_minutes(minutes);
  // Tested before the split below, which would print this marker as if it were a duration.
  if (whole == kBeyondCalendar) {
    append_text(line, "more than 9999 years");
    return;
  }
  // For example, 1563 minutes leave 123 after 1 day, giving "   1 d  2 h  3 min".
  append_int(line, static_cast<int>(whole / kMinutesPerDay), 4);
  append_text(line, " d ");
  append_int(line, static_cast<int>(whole % kMinutesPerDay / kMinutesPerHour), 2);
  append_text(line, " h ");
  append_int(line, static_cast<int>(whole % kMinutesPerHour), 2);
  append_text(line, " min");
}

void append_time_of_day(TextLine* line, std::int64_t minute, DayPage* page) {
  // The marker is no calendar minute, so it returns early and leaves the page untouched.
  if (minute == kBeyondCalendar) {
    append_text(line, "after 9999-12-31 23:59Z");
    return;
  }
  append_minute(line, minute, page);
  append_char(line, 'Z');
}

}  // namespace gcnav
