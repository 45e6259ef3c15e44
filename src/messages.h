// What gcnav says about its input, built apart from the reading.
//
// Every message is one line on standard error:
//
//   gcnav: NAME:LINE: warning: WHAT
//   gcnav: NAME:LINE: error: WHAT
//
// NAME is the input as the user named it (escaped by shown_name, so that a
// message stays one line) or "standard input"; LINE is the line of the value
// or, at the end of the input, the line where the next value was due. WHAT
// names the value, quotes it as typed (control characters escaped), says what
// was made of it and, where one helps, how to write it. A warning says what
// the value was read as, since the run goes on with it; an error never does,
// since the value is not used. Nothing from a library is quoted: the user
// hears about their own text in their own terms.
//
// Messages are built on the stack and written in one piece, so that building
// them allocates nothing; all of them are out of line and marked cold, which
// keeps the reading of sound values free of them.
#pragma once

#include <cstdio>
#include <string_view>

#include "notation.h"

namespace gcnav {

enum class Severity { warning, error };

// Where a message goes and what it points at.
struct MessagePlace {
  std::FILE* to;
  const char* input_name;  // escaped already
  unsigned long line_number;
  Severity severity;
};

// "latitude", "longitude" or "heading", as messages name a value.
const char* name_of(AngleKind kind);

#define GCNAV_COLD [[gnu::cold, gnu::noinline]]

// A line longer than kValueLineLength: only its start is read. `what` names
// the value ("latitude", "distance"...).
GCNAV_COLD void say_line_cut(const MessagePlace& place, const char* what,
                             const ValueLine& line);

// Everything doubtful about a dotted angle in one line: what was made of it,
// then each doubt, then the cure.
GCNAV_COLD void say_dotted_angle(const MessagePlace& place, AngleKind kind,
                                 const ValueLine& line, const DottedReading& reading,
                                 const DottedGrammar& grammar, long double degrees);

// An angle in degrees that is refused, or beyond the range of its kind.
GCNAV_COLD void say_degrees_angle(const MessagePlace& place, AngleKind kind,
                                  const ValueLine& line, const DegreesReading& reading);

// A distance line that is not one plain number, or longer than once round
// the earth, or outside its grammar (a NUL byte, a unit).
GCNAV_COLD void say_distance(const MessagePlace& place, const ValueLine& line,
                             const DistanceReading& reading, DistanceDeparture departure);

// The pause from a file or a pipe took a character other than a line end.
GCNAV_COLD void say_missing_spare_line(const MessagePlace& place, int character);

// The pause at a terminal took a line holding text, which is ignored.
GCNAV_COLD void say_text_at_pause(const MessagePlace& place, const ValueLine& line);

// The input ended where `value_due` ("departure longitude"...) was due.
GCNAV_COLD void say_input_cut_short(const MessagePlace& place, const char* value_due);

// A leg of a voyage that departs `gap_nautical_miles` from where the leg
// before it arrived (legs numbered from 1 in the order of the input).
GCNAV_COLD void say_voyage_gap(const MessagePlace& place, unsigned long leg,
                               unsigned long leg_before, double gap_nautical_miles);

// A leg of a voyage whose distance would take the voyage's length beyond
// `longest_nautical_miles`, past what its totals can be written in.
GCNAV_COLD void say_voyage_too_long(const MessagePlace& place, unsigned long leg,
                                    double longest_nautical_miles);

// A problem whose track cannot be sailed in the current: where it first
// fails (degrees, and the run from the departure), the course to make good
// there (degrees), and the stream's parts across and along it against the
// speed through the water (knots). `across` says which fails: the drift
// across the track at least the speed, or else a stream setting her back
// that leaves no way made good.
struct CurrentFailureText {
  bool across;
  double latitude;
  double longitude;
  double run_nautical_miles;
  double course;
  double across_knots;
  double along_knots;
  double speed_knots;
};
// A leg of a route file as messages name it, "leg 2, Bravo to Charlie":
// its number in the route, and each end by its name in the file (UTF-8)
// or, without one, by its place (degrees).
struct RouteLegEnd {
  std::string_view name;
  double latitude;
  double longitude;
};
struct RouteLegText {
  unsigned long leg;
  RouteLegEnd from;
  RouteLegEnd to;
};

// `leg`: a route file's leg, which is left out; null for a problem of the
// input's lines, said at its first line.
GCNAV_COLD void say_current_blocks(const MessagePlace& place,
                                   const CurrentFailureText& failure,
                                   const RouteLegText* leg = nullptr);

// A route file's leg whose file gives it a current, in a route without a
// speed through the water to sail it at.
GCNAV_COLD void say_file_current_unsailed(const MessagePlace& place,
                                          const RouteLegText& leg);

// A direct problem sailed as a rhumb line (--legs=rhumb) that cannot be:
// on `course_degrees` it reaches the pole after `to_pole_nautical_miles`,
// short of the distance given, or (`from_pole`) it departs from the pole,
// round which a rhumb line on any course but due north or south winds
// without end.
struct RhumbPoleText {
  bool north;
  bool from_pole;
  double course_degrees;
  double to_pole_nautical_miles;
  double distance_nautical_miles;
};
GCNAV_COLD void say_rhumb_reaches_pole(const MessagePlace& place,
                                       const RhumbPoleText& failure);

}  // namespace gcnav
