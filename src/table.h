// The report's waypoint table: a sink of the point records (record.h), one
// line per point between a track's ends, "(KM PERCENT) Now at POSITION,
// Heading HEADING", the kilometres and the percentage run along the leg;
// with a current ", steer HEADING", the course to steer there; with a speed the time to
// reach the point from the voyage's departure
// ("after"), with a departure time its time of arrival ("ETA").
#pragma once

#include <cstdio>

#include "calendar.h"
#include "passage.h"
#include "record.h"
#include "run.h"
#include "text.h"

namespace gcnav {

class TableSink {
 public:
  // `plan` and `current`: the leg's (record.h's plan_of and current_of).
  TableSink(const PassagePlan& plan, const Current& current, std::FILE* out)
      : plan_(plan), current_(current.given), out_(out) {}
  // Writes a point between the ends; the ends are the report's own lines.
  void add(const PointRecord& point);

 private:
  const PassagePlan& plan_;
  bool current_;
  std::FILE* out_;
  DayPage page_;  // the date of the last time of arrival written
};

// The time a stretch of the run takes: "%4d d %2d h %2d min".
void append_time_taken(TextLine* line, double minutes);
// A minute of the calendar in UTC: "YYYY-MM-DD HH:MMZ".
void append_time_of_day(TextLine* line, std::int64_t minute, DayPage* page);

}  // namespace gcnav
