// Accuracy of gcnav against an independent oracle: GeographicLib's geodesics on
// a sphere whose radius makes one nautical mile one minute of arc (flattening
// 0). Many thousands of seeded random problems, with the hard regions mixed in
// on purpose (oracle_cases.h), go through the program's own path: the text is
// read by read_problem_in_mode from a memory stream, report_solution writes
// the direct report, or the inverse report and its waypoint table, into
// another memory stream, and the printed values are parsed back. Each must lie
// within half a unit of its last printed place of the oracle's value, plus the
// error bound derived in oracle_bounds.h from the conditioning of the formulas
// gcnav uses (a hair on ordinary tracks). The summary lines give, per printed
// quantity, the number of comparisons and the largest difference seen.
#include <gtest/gtest.h>

#include <GeographicLib/Geodesic.hpp>
#include <GeographicLib/GeodesicLine.hpp>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "input.h"
#include "loop.h"
#include "oracle_bounds.h"
#include "oracle_cases.h"
#include "oracle_tally.h"
#include "problem.h"
#include "report.h"
#include "report_lines.h"
#include "report_parse.h"

namespace {

using gcnav_test::kCompassPointNames;
using oracle::Checker;
using oracle::kArcSecondsPerRadian;
using oracle::kExactPi;
using oracle::kUnitRoundoff;
using oracle::Problem;
using oracle::Tally;

// One nautical mile (1852 m) is one minute of arc.
constexpr double kMetresPerNauticalMile = 1852;
constexpr double kRadius = kMetresPerNauticalMile * 60 * 180 / kExactPi;
constexpr double kKilometresPerStatuteMile = 1.609;
constexpr double kSecondsPerTurn = 1296000;
constexpr double kSecondsPerDegree = 3600;
constexpr double kTenNauticalMiles = kExactPi / 1080;  // radians
constexpr int kReportedFailures = 20;

const GeographicLib::Geodesic& sphere() {
  static const GeographicLib::Geodesic geodesic(kRadius, 0);
  return geodesic;
}

double radians(double degrees) { return degrees * kExactPi / 180; }
double seconds_of(double radians_value) { return radians_value * kArcSecondsPerRadian; }
double colatitude_of_seconds(long latitude) {
  return static_cast<double>(oracle::kSecondsToPole - latitude) *
         oracle::kRadiansPerSecond;
}
// Degrees into (-180, 180].
double within_half_turn(double degrees) {
  double d = std::remainder(degrees, 360.0);
  if (d <= -180) d += 360;
  return d;
}

// ------------------------------------------------------------- the run

// Reads the problems from one memory stream as the program does and reports
// each into another; hands over the bytes written for each problem (its echo
// included).
template <typename Each>
void run_gcnav(const std::vector<Problem>& problems, Each each) {
  std::string input;
  for (const Problem& p : problems) input += oracle::problem_text(p);
  std::FILE* in = fmemopen(input.data(), input.size(), "r");
  std::vector<char> output(1 << 22);
  std::FILE* out = fmemopen(output.data(), output.size(), "w");
  ASSERT_NE(in, nullptr);
  ASSERT_NE(out, nullptr);
  gcnav::NavProblem record{};
  std::size_t index = 0;
  while (gcnav::read_problem_in_mode(&record, in, out, gcnav::OutputMode::echo) ==
         gcnav::ReadStatus::problem_read) {
    gcnav::report_solution(&record, in, out);
    std::fflush(out);
    const long written = std::ftell(out);
    ASSERT_LT(index, problems.size());
    ASSERT_LT(written, static_cast<long>(output.size()));
    each(problems[index++],
         std::string_view(output.data(), static_cast<std::size_t>(written)));
    std::fseek(out, 0, SEEK_SET);
  }
  EXPECT_EQ(index, problems.size());
  std::fclose(out);
  std::fclose(in);
}

double nautical_miles_typed(const Problem& p) {
  double nm = std::strtod(p.distance.c_str(), nullptr);
  // The reader takes anything under one second of arc as one second.
  if (!(std::fabs(nm) >= 1.0 / 60)) nm = 1.0 / 60;
  return nm;
}

// ---------------------------------------------------------------- direct

struct DirectTallies {
  long problems = 0;
  long planar = 0;  // solved by the planar law
  Tally latitude{"arrival latitude", "\"", 1};
  Tally longitude{"arrival longitude", "\"", 1, kSecondsPerTurn};
};

void check_direct(const Problem& p, std::string_view text, Checker& check,
                  DirectTallies& t) {
  const std::vector<std::string_view> lines = gcnav_test::lines_of(text);
  if (lines.size() != 4) {
    check.fail(p, "direct report is not two echo lines and two result lines");
    return;
  }
  const gcnav_test::Arrival arrival = gcnav_test::arrival_of(lines[2], lines[3]);
  if (!arrival.ok) {
    check.fail(p, "direct report lines do not parse: " + std::string(text));
    return;
  }

  const double lat1 = static_cast<double>(p.lat1) / kSecondsPerDegree;
  const double lon1 = static_cast<double>(p.lon1) / kSecondsPerDegree;
  const double azi1 = static_cast<double>(p.heading) / kSecondsPerDegree;
  const double nm = nautical_miles_typed(p);
  double lat2 = 0, lon2 = 0, azi2 = 0;
  sphere().Direct(lat1, lon1, azi1, nm * kMetresPerNauticalMile, lat2, lon2, azi2);

  // The triangle gcnav solves: the arc brought into one half circle, sailed
  // the other way round (heading turned) when the rest of the turn is shorter.
  const double arc = nm / oracle::kNauticalMilesPerRadian;
  double b = std::fmod(arc, 2 * kExactPi);
  if (b < 0) b += 2 * kExactPi;
  double C = radians(azi1);
  if (b > kExactPi) {
    b = 2 * kExactPi - b;
    C += kExactPi;
  }
  oracle::Triangle triangle{colatitude_of_seconds(p.lat1),
                            b,
                            C,
                            radians(90 - lat2),
                            kExactPi - std::fabs(radians(within_half_turn(azi2))),
                            std::fabs(radians(within_half_turn(lon2 - lon1)))};
  // The reader's conversions, the fmod by the double 2 pi and the turn by the
  // double pi each leave a few units of the last place.
  const double input_error =
      4 * kUnitRoundoff * (kExactPi + std::fabs(arc) + std::fabs(C)) +
      2.5e-16 * (std::fabs(arc) / (2 * kExactPi) + 1);
  const oracle::TriangleError e = oracle::solver_error(triangle, input_error);
  ++t.problems;
  if (!oracle::law_may_be(false, triangle)) ++t.planar;
  check.compare(t.latitude, arrival.latitude, lat2 * kSecondsPerDegree, seconds_of(e.c),
                oracle::kHairArcSeconds, p, "direct");
  check.compare(t.longitude, arrival.longitude, lon2 * kSecondsPerDegree,
                seconds_of(e.B + 4 * kUnitRoundoff * kExactPi), oracle::kHairArcSeconds,
                p, "direct");
}

// --------------------------------------------------------------- inverse

struct InverseTallies {
  long problems = 0;
  long planar = 0;  // solved by the planar law
  Tally distance{"distance", " nm", 0.001};
  Tally kilometres{"distance in km", " km", 0.001};
  Tally statute{"distance in statute miles", " mi", 0.001};
  Tally departure{"heading of departure", "\"", 1, kSecondsPerTurn};
  Tally arrival{"heading of arrival", "\"", 1, kSecondsPerTurn};
  Tally names{"compass point names", "\"", 1};
  Tally lines{"waypoint line counts", "", 1};
  Tally latitude{"waypoint latitude", "\"", 1};
  Tally longitude{"waypoint longitude", "\"", 1, kSecondsPerTurn};
  Tally heading{"waypoint heading", "\"", 1, kSecondsPerTurn};
  Tally km_run{"waypoint km run", " km", 1};
  Tally percentage{"waypoint percentage", " %", 0.1};
  std::vector<const Tally*> all() const {
    return {&distance, &kilometres, &statute, &departure, &arrival,   &names,
            &latitude, &longitude,  &heading, &km_run,    &percentage};
  }
};

// Which lines of a long table to compare: all of a short one, else both ends
// and some two dozen spread along it.
bool sampled(std::size_t k, std::size_t count) {
  if (count <= 40) return true;
  return k <= 3 || k + 3 > count || k % (count / 24) == 0;
}

// Bound of the colatitude change of a point at arc s from a departure at
// colatitude a when the heading is off: the pole lies within a of the
// departure, so any heading keeps the colatitude between |s - a| and s + a (and
// likewise for the South Pole).
double colatitude_swing(double a, double s) { return 2 * std::min({a, kExactPi - a, s}); }

void check_table(const Problem& p, const std::vector<std::string_view>& table,
                 const oracle::Triangle& inverse,
                 const oracle::TriangleError& inverse_error, double azi1, Checker& check,
                 InverseTallies& t) {
  const double D = inverse.c;
  const double count = static_cast<double>(table.size());
  // Lines at k steps for every k with k step < distance; gcnav's step is 10 nm,
  // or a fifth of its distance when that is shorter than 10 nm; the running
  // sum and gcnav's distance decide the last line within their errors.
  const double tolerance =
      inverse_error.c + 4 * kUnitRoundoff * D * (D / kTenNauticalMiles + 4);
  bool fifths = false;
  const double low = std::max(0.0, std::ceil((D - tolerance) / kTenNauticalMiles) - 1);
  const double high = std::ceil((D + tolerance) / kTenNauticalMiles) - 1;
  const bool ten_possible = D + tolerance >= kTenNauticalMiles;
  const bool fifths_possible = D - tolerance < kTenNauticalMiles;
  ++t.lines.compared;
  if (ten_possible && count >= low && count <= high) {
    fifths = false;
  } else if (fifths_possible &&
             (count == 4 || count == 5 || (count == 0 && D <= tolerance))) {
    fifths = true;
  } else {
    ++t.lines.failed;
    check.fail(p, "waypoint table has " + std::to_string(table.size()) + " lines for " +
                      std::to_string(D * oracle::kNauticalMilesPerRadian) + " nm");
    return;
  }
  const double step = fifths ? 0.2 * D : kTenNauticalMiles;
  const GeographicLib::GeodesicLine line =
      sphere().InverseLine(static_cast<double>(p.lat1) / kSecondsPerDegree,
                           static_cast<double>(p.lon1) / kSecondsPerDegree,
                           static_cast<double>(p.lat2) / kSecondsPerDegree,
                           static_cast<double>(p.lon2) / kSecondsPerDegree);
  const double heading_error = std::min(inverse_error.B, kExactPi);
  const double a = inverse.a;

  for (std::size_t k = 1; k <= table.size(); ++k) {
    if (!sampled(k, table.size())) continue;
    const gcnav_test::Waypoint waypoint = gcnav_test::waypoint_of(table[k - 1]);
    if (!waypoint.ok) {
      check.fail(p, "waypoint line does not parse: " + std::string(table[k - 1]));
      return;
    }

    const double kd = static_cast<double>(k);
    const double s = kd * step;
    double lat = 0, lon = 0, azi = 0;
    line.Position(s * kRadius, lat, lon, azi);
    // The running sum of steps, and for fifths gcnav's own distance.
    const double along =
        kUnitRoundoff * s * (kd + 4) + (fifths ? kd * 0.2 * inverse_error.c : 0);
    // The departure heading's error carries the waypoint sideways.
    const double lateral = oracle::lateral_offset(s, heading_error);
    const double displacement = lateral + along;
    const double c = radians(90 - lat);
    const double pole_angle =
        std::fabs(radians(within_half_turn(lon - line.Longitude())));
    oracle::Triangle here{a,
                          s,
                          radians(azi1 < 0 ? azi1 + 360 : azi1),
                          c,
                          kExactPi - std::fabs(radians(within_half_turn(azi))),
                          pole_angle};
    const oracle::TriangleError e =
        oracle::solver_error(here, 8 * kUnitRoundoff * kExactPi);
    const double lat_bound = e.c + std::min(lateral, colatitude_swing(a, s)) + along;
    // A point moved by d from colatitude c changes its longitude by at most
    // asin(sin d / sin c), and by anything once d reaches the pole.
    const double swing =
        displacement < std::min(c, kExactPi - c)
            ? std::asin(std::min(1.0, oracle::over(std::sin(displacement), std::sin(c))))
            : kExactPi;
    const double lon_bound = e.B + swing + 4 * kUnitRoundoff * kExactPi;
    // The heading there turns with the departure heading, and a sideways step
    // turns the meridian by the step times cot(colatitude). A great circle
    // through a point at pole distance q moves away from that pole from arc q
    // to arc pi - q at least, heading within asin(sin a / sin c) of the
    // meridian whatever its departure heading (Clairaut: sin c sin h is fixed).
    double turn =
        heading_error + displacement * std::fabs(oracle::over(std::cos(c), std::sin(c)));
    const double pole_distance = std::min(a, kExactPi - a);
    if (s > pole_distance && s < kExactPi - pole_distance) {
      turn = std::min(
          turn, 2 * std::asin(std::min(1.0, oracle::over(std::sin(a), std::sin(c)))));
    }
    // East or west of the departure meridian is settled from the sign of the
    // longitude difference; a pole angle below the half-angle formula's
    // resolution comes out 0 (or pi) and leaves the heading unreflected, that
    // is mirrored in the meridian: off by twice its angle from the meridian.
    // Seen at the first waypoints of long tracks that leave within seconds of
    // due N or S (0 0' 1" printed for 359 59' 59.45", up to 4" off).
    const double resolution = e.B + 1e-14;
    const double meridian_offset = std::fabs(std::remainder(radians(azi), kExactPi));
    const double mirror = pole_angle <= resolution || kExactPi - pole_angle <= resolution
                              ? 2 * meridian_offset
                              : 0;
    const double heading_bound = e.A + turn + mirror;

    check.compare(t.latitude, waypoint.latitude, lat * kSecondsPerDegree,
                  seconds_of(lat_bound), oracle::kHairArcSeconds, p, "waypoint");
    check.compare(t.longitude, waypoint.longitude, lon * kSecondsPerDegree,
                  seconds_of(lon_bound), oracle::kHairArcSeconds, p, "waypoint");
    check.compare(t.heading, waypoint.heading.seconds, azi * kSecondsPerDegree,
                  seconds_of(heading_bound), oracle::kHairArcSeconds, p, "waypoint");
    check.compare_name(t.names, waypoint.heading.point, azi * kSecondsPerDegree,
                       seconds_of(heading_bound), oracle::kHairArcSeconds, p,
                       "waypoint heading");
    check.compare(t.km_run, waypoint.km, s * kRadius / 1000, along * kRadius / 1000, 1e-9,
                  p, "waypoint");
    const double share = fifths ? 20 * kd : 100 * s / D;
    const double share_bound =
        fifths ? 0 : 100 * (along / D + s * inverse_error.c / (D * D));
    check.compare(t.percentage, waypoint.percentage, share, share_bound, 1e-9, p,
                  "waypoint");
  }
}

void check_inverse(const Problem& p, std::string_view text, Checker& check,
                   InverseTallies& t) {
  const std::vector<std::string_view> lines = gcnav_test::lines_of(text);
  if (lines.size() < 5) {
    check.fail(p, "inverse report has fewer than five lines");
    return;
  }
  const gcnav_test::Track track = gcnav_test::track_of(lines[2], lines[3], lines[4]);
  if (!track.ok) {
    check.fail(p, "inverse report lines do not parse: " + std::string(text));
    return;
  }

  const double lat1 = static_cast<double>(p.lat1) / kSecondsPerDegree;
  const double lon1 = static_cast<double>(p.lon1) / kSecondsPerDegree;
  const double lat2 = static_cast<double>(p.lat2) / kSecondsPerDegree;
  const double lon2 = static_cast<double>(p.lon2) / kSecondsPerDegree;
  double s12 = 0, azi1 = 0, azi2 = 0;
  sphere().Inverse(lat1, lon1, lat2, lon2, s12, azi1, azi2);

  const double C = static_cast<double>(p.lon2 - p.lon1) * oracle::kRadiansPerSecond;
  const oracle::Triangle triangle{colatitude_of_seconds(p.lat1),
                                  colatitude_of_seconds(p.lat2),
                                  C,
                                  s12 / kRadius,
                                  kExactPi - std::fabs(radians(within_half_turn(azi2))),
                                  std::fabs(radians(within_half_turn(azi1)))};
  const double input_error = 4 * kUnitRoundoff * (kExactPi + std::fabs(C));
  const oracle::TriangleError e = oracle::solver_error(triangle, input_error);
  ++t.problems;
  if (!oracle::law_may_be(false, triangle)) ++t.planar;

  const double nm_bound = e.c * oracle::kNauticalMilesPerRadian;
  const double oracle_nm = s12 / kMetresPerNauticalMile;
  check.compare(t.distance, track.nautical_miles, oracle_nm, nm_bound,
                oracle::kHairNauticalMiles, p, "inverse");
  check.compare(t.kilometres, track.kilometres, s12 / 1000,
                nm_bound * kMetresPerNauticalMile / 1000, oracle::kHairNauticalMiles, p,
                "inverse");
  check.compare(t.statute, track.statute_miles, s12 / 1000 / kKilometresPerStatuteMile,
                nm_bound * kMetresPerNauticalMile / 1000 / kKilometresPerStatuteMile,
                oracle::kHairNauticalMiles, p, "inverse");
  check.compare(t.departure, track.departure.seconds, azi1 * kSecondsPerDegree,
                seconds_of(e.B), oracle::kHairArcSeconds, p, "inverse");
  check.compare_name(t.names, track.departure.point, azi1 * kSecondsPerDegree,
                     seconds_of(e.B), oracle::kHairArcSeconds, p, "heading of departure");
  check.compare(t.arrival, track.arrival.seconds, azi2 * kSecondsPerDegree,
                seconds_of(e.A), oracle::kHairArcSeconds, p, "inverse");
  check.compare_name(t.names, track.arrival.point, azi2 * kSecondsPerDegree,
                     seconds_of(e.A), oracle::kHairArcSeconds, p, "heading of arrival");

  const std::vector<std::string_view> table(lines.begin() + 5, lines.end());
  check_table(p, table, triangle, e, azi1, check, t);
}

TEST(OracleTest, DirectArrivalsAgreeWithGeographicLib) {
  oracle::Cases cases(0x6763'6e61'7601);
  std::vector<Problem> problems;
  oracle::add_direct_cases(cases, &problems);
  Checker check(kReportedFailures, oracle::Skip::no_digit_left);
  DirectTallies tallies;
  run_gcnav(problems, [&](const Problem& p, std::string_view text) {
    check_direct(p, text, check, tallies);
  });
  std::cout << "[oracle] direct: " << tallies.problems << " problems, " << tallies.planar
            << " of them on the planar law\n";
  oracle::summarise("oracle", "direct", {&tallies.latitude, &tallies.longitude});
  EXPECT_EQ(check.failures(), 0);
}

TEST(OracleTest, InverseReportsAndTablesAgreeWithGeographicLib) {
  oracle::Cases cases(0x6763'6e61'7602);
  std::vector<Problem> problems;
  oracle::add_inverse_cases(cases, &problems);
  Checker check(kReportedFailures, oracle::Skip::no_digit_left);
  InverseTallies tallies;
  run_gcnav(problems, [&](const Problem& p, std::string_view text) {
    check_inverse(p, text, check, tallies);
  });
  std::cout << "[oracle] inverse: " << tallies.problems << " problems, " << tallies.planar
            << " of them on the planar law\n";
  oracle::summarise("oracle", "inverse", tallies.all());
  std::cout << "[oracle] inverse waypoint tables: " << tallies.lines.compared
            << " line counts checked, " << tallies.lines.failed << " wrong\n";
  EXPECT_EQ(check.failures(), 0);
}

}  // namespace
