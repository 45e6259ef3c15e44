// What the command line decides for every problem of a run: the earth, the
// track's spacing and extras, the passage plan, and whether the problems are
// the legs of one voyage. Set once before the first problem and never
// changed after it; every room below the command line takes it by
// reference, none keeps a copy of its fields.
#pragma once

#include "passage.h"
#include "problem.h"

namespace gcnav {

struct RunConfig {
  bool strict = false;
  AngleNotation angles = AngleNotation::dotted;
  double table_interval = kDefaultTableInterval;  // nautical miles
  EarthModel earth = EarthModel::sphere;
  bool sailings = false;        // the rhumb line and the vertex after the headings
  double limit_degrees = 0;     // --limit: composite sailing within it; 0: none
  double meridian_degrees = 0;  // --meridians: the table by meridians; 0: none
  // --speed and --depart: with a speed, the time on passage and the time to
  // reach every point; with a departure time too, the times of day.
  PassagePlan passage;
  bool voyage = false;  // the problems are the legs of one voyage
  // --legs: how a leg the input gives no geometry is sailed.
  LegGeometry legs = LegGeometry::great_circle;
};

}  // namespace gcnav
