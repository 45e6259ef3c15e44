// The walk along a track and the choice of earth, on tracks whose every
// point can be worked out by hand: the equator, where the longitude reached
// is the arc run (on the sphere) or the metres run over the equatorial radius
// of WGS84 (6378137 m, on the ellipsoid, whose equator is a circle), and a
// meridian, where the latitude reached is the arc run. One nautical mile is
// one minute of arc, and 1852 m on the ellipsoid.
#include "track.h"

#include <gtest/gtest.h>

#include <numbers>
#include <vector>

#include "earth.h"
#include "problem.h"

namespace {

using gcnav::EarthModel;
using gcnav::Leg;
using gcnav::LegKind;
using gcnav::NavProblem;
using gcnav::Spacing;
using gcnav::Stepping;
using gcnav::TrackPoint;

constexpr double kPi = std::numbers::pi;
constexpr double kEquatorialRadius = 6378137;  // m, WGS84
constexpr double kMetresPerNauticalMile = 1852;
constexpr double kArcPerNauticalMile = kPi / (180 * 60);

// Round-off of a few solver steps, in radians: a tenth of a millimetre (the
// sphere's triangle keeps fewer digits on short tracks), far below the
// printed second of 5e-6.
constexpr double kTolerance = 1.6e-11;

// The WGS84 row of the table of earths, as --earth=wgs84 names it.
EarthModel wgs84() {
  EarthModel earth;
  EXPECT_TRUE(gcnav::earth_named("wgs84", &earth));
  return earth;
}

NavProblem from_equator(double longitude, double heading, double arc) {
  NavProblem p{};
  p.departure_colatitude = kPi / 2;
  p.departure_longitude = longitude;
  p.departure_heading = heading;
  p.distance_arc = arc;
  p.heading_given = 1;
  return p;
}

Leg heading_leg(EarthModel earth, double longitude, double heading, double arc) {
  return Leg{earth, LegKind::on_heading, from_equator(longitude, heading, arc), arc};
}

std::vector<TrackPoint> walk(const std::vector<Leg>& legs, const Spacing& spacing) {
  std::vector<TrackPoint> points;
  gcnav::walk_track(legs, spacing,
                    [&](const TrackPoint& point) { points.push_back(point); });
  return points;
}

// The longitude reached along the equator after an arc, on each earth.
double equator_longitude(EarthModel earth, double arc) {
  if (earth == EarthModel::sphere) return arc;
  return arc / kArcPerNauticalMile * kMetresPerNauticalMile / kEquatorialRadius;
}

TEST(Earth, TheChosenModelAnswersTheDirectProblemAndLaysOutTheCourse) {
  const double arc = 600 * kArcPerNauticalMile;  // 10 degrees
  for (const EarthModel earth : {EarthModel::sphere, wgs84()}) {
    SCOPED_TRACE(earth == EarthModel::sphere ? "sphere" : "wgs84");
    const gcnav::Arrival arrival =
        gcnav::arrival_on(earth, from_equator(0, kPi / 2, arc));
    EXPECT_NEAR(arrival.colatitude, kPi / 2, kTolerance);
    EXPECT_NEAR(arrival.longitude, equator_longitude(earth, arc), kTolerance);
    const gcnav::Waypoint end = gcnav::end_of(heading_leg(earth, 0, kPi / 2, arc));
    EXPECT_NEAR(end.longitude, equator_longitude(earth, arc), kTolerance);
    EXPECT_NEAR(end.heading, kPi / 2, kTolerance);
  }
}

// Sailed backwards, the track is sailed forward with the heading reversed,
// on both earths; past half the circumference both go on along the heading,
// the whole distance, as the time on passage counts it.
TEST(Earth, DirectProblemsAreSailedForwardAsEachModelDoes) {
  struct Case {
    EarthModel earth;
    double arc;
    double sailed_arc;
    double sailed_heading;
  } const cases[] = {
      {EarthModel::sphere, -0.5, 0.5, kPi / 2 + kPi},
      {wgs84(), -0.5, 0.5, kPi / 2 + kPi},
      {EarthModel::sphere, 1.5 * kPi, 1.5 * kPi, kPi / 2},
      {wgs84(), 1.5 * kPi, 1.5 * kPi, kPi / 2},
  };
  for (const Case& c : cases) {
    const Leg leg = gcnav::direct_leg(c.earth, from_equator(0, kPi / 2, c.arc));
    EXPECT_EQ(leg.kind, LegKind::on_heading);
    EXPECT_NEAR(leg.length_arc, c.sailed_arc, 1e-15);
    EXPECT_NEAR(leg.ends.departure_heading, c.sailed_heading, 1e-15);
  }
}

// The table's interval of 10 nautical miles over 95: nine points, a running
// sum of steps; a track of 3 nautical miles, shorter than the interval: four
// fifths. Neither end is listed.
TEST(Walk, TheTableWalksEveryIntervalOrEveryFifthAlongTheEquator) {
  struct Case {
    double nautical_miles;
    double interval;
    int points;
    double step_nautical_miles;
  } const cases[] = {{95, 10, 9, 10}, {3, 10, 4, 0.6}, {20.25, 0.5, 40, 0.5}};
  for (const EarthModel earth : {EarthModel::sphere, wgs84()}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.nautical_miles);
      const double arc = c.nautical_miles * kArcPerNauticalMile;
      const Spacing spacing = gcnav::table_spacing(arc, c.interval);
      EXPECT_EQ(spacing.stepping, Stepping::running_sum);
      const std::vector<TrackPoint> points =
          walk({heading_leg(earth, 0.25, kPi / 2, arc)}, spacing);
      ASSERT_EQ(points.size(), static_cast<std::size_t>(c.points));
      for (std::size_t k = 0; k < points.size(); ++k) {
        const double run =
            static_cast<double>(k + 1) * c.step_nautical_miles * kArcPerNauticalMile;
        EXPECT_NEAR(points[k].run_arc, run, kTolerance);
        EXPECT_NEAR(points[k].waypoint.longitude, 0.25 + equator_longitude(earth, run),
                    kTolerance);
        EXPECT_NEAR(points[k].waypoint.colatitude, kPi / 2, kTolerance);
        EXPECT_NEAR(points[k].waypoint.heading, kPi / 2, kTolerance);
      }
    }
  }
}

// A direct route takes whole steps: a distance of exactly four steps gives
// three points, k times the step, and none on the arrival; a distance of
// more than kMostRouteSteps steps is cut into that many.
TEST(Walk, ADirectRouteTakesWholeStepsAndAtMostTheLargestNumber) {
  const Spacing table = gcnav::table_spacing(1, 10);
  const Spacing four = gcnav::route_spacing(4 * table.step, 10);
  EXPECT_EQ(four.stepping, Stepping::whole_steps);
  EXPECT_EQ(four.step, table.step);
  const std::vector<TrackPoint> points =
      walk({heading_leg(EarthModel::sphere, 0, kPi / 2, 4 * table.step)}, four);
  ASSERT_EQ(points.size(), 3U);
  for (std::size_t k = 0; k < 3; ++k) {
    EXPECT_EQ(points[k].run_arc, static_cast<double>(k + 1) * table.step);
  }
  const double far = 4 * gcnav::kMostRouteSteps * table.step;
  EXPECT_EQ(gcnav::route_spacing(far, 10).step, far / gcnav::kMostRouteSteps);
  EXPECT_TRUE(
      walk({heading_leg(EarthModel::sphere, 0, kPi / 2, 0)}, gcnav::route_spacing(0, 10))
          .empty());
}

// Two legs: east along the equator for 25 nautical miles, then north along
// the meridian reached. The run carries on from the first leg into the
// second, and each point lies on the leg whose stretch of the run holds it.
TEST(Walk, TheRunCarriesOnFromLegToLeg) {
  const double first = 25 * kArcPerNauticalMile;
  const double second = 40 * kArcPerNauticalMile;
  const std::vector<Leg> legs = {heading_leg(EarthModel::sphere, 0, kPi / 2, first),
                                 heading_leg(EarthModel::sphere, first, 0, second)};
  const std::vector<TrackPoint> points =
      walk(legs, gcnav::table_spacing(first + second, 10));
  ASSERT_EQ(points.size(), 6U);  // at 10, 20 | 30, 40, 50, 60
  for (std::size_t k = 0; k < points.size(); ++k) {
    const double run = static_cast<double>(k + 1) * 10 * kArcPerNauticalMile;
    EXPECT_NEAR(points[k].run_arc, run, kTolerance);
    const bool on_first = run < first;
    EXPECT_NEAR(points[k].waypoint.longitude, on_first ? run : first, kTolerance);
    EXPECT_NEAR(points[k].waypoint.colatitude,
                on_first ? kPi / 2 : kPi / 2 - (run - first), kTolerance);
    EXPECT_NEAR(points[k].waypoint.heading, on_first ? kPi / 2 : 0, kTolerance);
  }
}

}  // namespace
