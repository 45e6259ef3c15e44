// Comparing what gcnav prints with an oracle's value, for the accuracy tests:
// a tally per printed quantity (how many values were compared, the largest
// difference and where it was seen), a checker that passes a printed value
// within half a unit of its last printed place of the oracle's plus an
// allowance, and names each failure with its problem, and the summary lines
// that the tests print.
//
// The allowance comes in two parts, as the tests derive it: a bound (the
// error the formulas may honestly make, or the oracle's own round-off) and a
// hair (the round-off of converting and printing, or nothing). A checker made
// with Skip::no_digit_left does not compare an angle whose bound reaches a
// degree, nor any value whose bound is not finite: what is printed there is
// a convention (the heading at a pole, the route between antipodes), and it
// counts such values as skipped.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "oracle_cases.h"
#include "report_lines.h"

namespace oracle {

inline constexpr double kTallySecondsPerDegree = 3600;
inline constexpr double kTallySecondsPerTurn = 360 * kTallySecondsPerDegree;
// A bound of a degree or more leaves no digit of an angle worth comparing.
inline constexpr double kNothingLeftSeconds = kTallySecondsPerDegree;
// Each compass point owns 11.25 degrees, half of it either side.
inline constexpr double kCompassPointSeconds = 11.25 * kTallySecondsPerDegree;
inline constexpr const char* kArcSeconds = "\"";

// Largest differences and counts for one printed quantity.
struct Tally {
  // `unit` is written after each value in messages (kArcSeconds for angles,
  // which are compared in seconds of arc); `place` is one unit of the last
  // printed place; values equal modulo `turn` are equal (0: none).
  Tally(std::string name_, std::string unit_, double place_, double turn_ = 0)
      : name(std::move(name_)), unit(std::move(unit_)), place(place_), turn(turn_) {}

  // The largest bound still worth comparing, under Skip::no_digit_left.
  double skip_limit() const {
    return unit == kArcSeconds ? kNothingLeftSeconds
                               : std::numeric_limits<double>::infinity();
  }

  std::string name;
  std::string unit;
  double place;
  double turn;
  long compared = 0;   // comparisons made
  long skipped = 0;    // conventions and values with no digit left
  long failed = 0;     // comparisons beyond half a unit and the allowance
  long unrounded = 0;  // printed differs from the oracle rounded as printed
  long ordinary = 0;   // comparisons whose bound is under 1/1000 of a unit
  long ordinary_unrounded = 0;
  double max_diff = 0;  // largest |printed - oracle|
  const char* max_region = "-";
  double max_ordinary = 0;
  double max_excess =
      0;                 // of the ordinary: largest |printed - oracle| beyond half a unit
  double max_bound = 0;  // largest bound used in a comparison
};

enum class Skip { never, no_digit_left };

class Checker : public FailureLog {
 public:
  explicit Checker(long reported, Skip skip = Skip::never)
      : FailureLog(reported), skip_(skip) {}

  // printed and expected in the tally's unit; passes within half a unit of
  // the last place plus bound plus hair.
  void compare(Tally& t, double printed, double expected, double bound, double hair,
               const Problem& p, const char* where = "") {
    if (skips(t, bound)) return;
    ++t.compared;
    const double diff = std::fabs(difference(t, printed, expected));
    // gcnav rounds magnitudes half up; ties between two printed values are
    // never decided by a value that is not exactly at the tie.
    const double magnitude = std::floor(std::fabs(expected) / t.place + 0.5) * t.place;
    const double rounded = expected < 0 ? -magnitude : magnitude;
    const double rounded_diff = std::fabs(difference(t, printed, rounded));
    if (rounded_diff > t.place / 4) ++t.unrounded;
    note(t, diff, bound, p);
    if (bound < 1e-3 * t.place) {
      t.max_excess = std::max(t.max_excess, diff - t.place / 2);
      if (rounded_diff > t.place / 4) ++t.ordinary_unrounded;
    }
    if (diff <= t.place / 2 + bound + hair) return;
    ++t.failed;
    if (!count()) return;
    ADD_FAILURE() << t.name << " (" << p.region << (*where ? ", " : "") << where
                  << "): printed " << text(printed) << t.unit << ", oracle "
                  << text(expected) << t.unit << ", difference " << text(diff) << " > "
                  << text(t.place / 2) << " + bound " << text(bound) << " + hair "
                  << text(hair) << "\n  problem: " << shown(p);
  }

  // The same with the whole allowance as the bound.
  void compare(Tally& t, double printed, double expected, double allowance,
               const Problem& p) {
    compare(t, printed, expected, allowance, 0, p);
  }

  // The compass point printed (an index of kCompassPointNames, -1 for a name
  // that is none of them) must own a heading within bound plus hair of the
  // oracle's, in seconds of arc.
  void compare_name(Tally& t, int point, double oracle_seconds, double bound_seconds,
                    double hair_seconds, const Problem& p, const char* where = "") {
    if (skips(t, bound_seconds)) return;
    ++t.compared;
    const double centre = point * kCompassPointSeconds;
    const double off =
        std::fabs(std::remainder(oracle_seconds - centre, kTallySecondsPerTurn));
    const double beyond = std::max(0.0, off - kCompassPointSeconds / 2);
    note(t, beyond, bound_seconds, p);
    if (point >= 0 && beyond <= bound_seconds + hair_seconds) return;
    ++t.failed;
    if (!count()) return;
    ADD_FAILURE() << t.name << " (" << p.region << (*where ? ", " : "") << where
                  << "): printed point "
                  << (point >= 0 ? gcnav_test::kCompassPointNames[point] : "(unknown)")
                  << " for oracle " << text(oracle_seconds / kTallySecondsPerDegree)
                  << " degrees\n  problem: " << shown(p);
  }

 private:
  bool skips(Tally& t, double bound) const {
    if (skip_ == Skip::never || bound < t.skip_limit()) return false;
    ++t.skipped;
    return true;
  }

  static double difference(const Tally& t, double printed, double expected) {
    return t.turn > 0 ? std::remainder(printed - expected, t.turn) : printed - expected;
  }

  static void note(Tally& t, double diff, double bound, const Problem& p) {
    if (!(diff <= t.max_diff)) {  // a NaN is kept: it shows in the summary
      t.max_diff = diff;
      t.max_region = p.region;
    }
    t.max_bound = std::max(t.max_bound, bound);
    if (bound < 1e-3 * t.place) {
      ++t.ordinary;
      t.max_ordinary = std::max(t.max_ordinary, diff);
    }
  }

  static std::string text(double value) {
    std::ostringstream out;
    out.precision(12);
    out << value;
    return out.str();
  }

  Skip skip_;
};

// One line per tally on standard output, "[tag] what name: ...", and the
// count and the largest difference as properties of the test (in the XML
// report of a run with --gtest_output).
inline void summarise(const std::string& tag, const std::string& what,
                      const std::vector<const Tally*>& tallies) {
  for (const Tally* t : tallies) {
    std::ostringstream line;
    line.precision(6);
    line << "[" << tag << "] " << what << " " << t->name << ": " << t->compared
         << " compared, " << t->skipped << " skipped (convention or no digit left), "
         << t->failed << " failed; largest |printed - oracle| " << t->max_diff << t->unit
         << " (" << t->max_diff / t->place << " units of the last place, "
         << t->max_region << "), largest bound " << t->max_bound << t->unit << "; "
         << t->ordinary << " with a bound under 1/1000 of a unit: largest "
         << t->max_ordinary << t->unit << ", beyond half a unit by " << t->max_excess
         << t->unit << ", " << t->ordinary_unrounded << " (" << t->unrounded
         << " in all) not the oracle rounded as printed\n";
    std::cout << line.str();
    std::string key = what + " " + t->name;
    std::replace(key.begin(), key.end(), ' ', '_');
    testing::Test::RecordProperty(key + "_compared", std::to_string(t->compared));
    testing::Test::RecordProperty(key + "_max_difference", std::to_string(t->max_diff));
  }
}

}  // namespace oracle
