// The report's own rules, through report_solution on memory streams: the
// waypoint table's interval and its fifths, its kilometre and percentage
// columns, the ends of the track left out, coincident points, east or west
// settled from the sign of a sine, the heading of arrival wrapped into one
// turn, the arrival longitude corrected by one turn at most, and tracks
// sailed backwards or past half the circumference.
//
// Expected values are worked out by hand (one nautical mile is one minute of
// arc, 1.852 km; a statute mile is 1.609 km) or come from GeographicLib's
// GeodSolve on a sphere of radius 1852 * 60 * 180 / pi m, flattening 0,
// rounded to whole seconds as printed. Cases sit well away from the half
// second, where the last bits would decide the printed digit.
#include "report.h"

#include <gtest/gtest.h>
#include <stdio.h>  // fmemopen, open_memstream

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "loop.h"
#include "problem.h"
#include "report_lines.h"

namespace {

using gcnav::NavProblem;
using namespace gcnav_test;

constexpr long double kPi = 3.141592653589793238462643383279502884L;

double radians(long double degrees) { return static_cast<double>(degrees * kPi / 180); }

// Latitudes, longitudes and headings in degrees, distances in nautical miles,
// as the reader would leave them in the record.
NavProblem direct(long double latitude, long double longitude, long double heading,
                  long double miles) {
  NavProblem p{};
  p.departure_colatitude = radians(90 - latitude);
  p.departure_longitude = radians(longitude);
  p.departure_heading = radians(heading);
  p.distance_arc = radians(miles / 60);
  p.heading_given = 1;
  return p;
}

NavProblem inverse(long double latitude1, long double longitude1, long double latitude2,
                   long double longitude2) {
  NavProblem p{};
  p.departure_colatitude = radians(90 - latitude1);
  p.departure_longitude = radians(longitude1);
  p.arrival_colatitude = radians(90 - latitude2);
  p.arrival_longitude = radians(longitude2);
  return p;
}

struct Report {
  std::vector<std::string> lines;  // each with its newline
  std::string input_left;          // what the report did not read
};

// Reports the problem with `input` for the pause to read from.
Report report_of(NavProblem problem, std::string input = "\n") {
  std::FILE* in = fmemopen(input.data(), input.size(), "r");
  char* bytes = nullptr;
  std::size_t size = 0;
  std::FILE* out = open_memstream(&bytes, &size);
  if (in == nullptr || out == nullptr) std::abort();
  gcnav::report_solution(&problem, in, out);
  std::fclose(out);
  Report report;
  for (int c = std::getc(in); c != EOF; c = std::getc(in)) {
    report.input_left += static_cast<char>(c);
  }
  std::fclose(in);
  const std::string text(bytes, size);
  std::free(bytes);
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t end = text.find('\n', start);
    report.lines.push_back(text.substr(start, end - start + 1));
    start = end + 1;
  }
  return report;
}

// The waypoint lines of an inverse report: those after its three lines.
std::vector<std::string> table_of(const Report& report) {
  if (report.lines.size() < 3) return {};
  return {report.lines.begin() + 3, report.lines.end()};
}

// ---------------------------------------------------------------------------
// The waypoint table: one line every 10 nm, or every fifth of a distance
// under 10 nm; neither the departure nor the arrival is listed. The tracks
// run east along the equator from 0 0E, so the distance is the longitude of
// the arrival in minutes.

struct TableCase {
  long hundredths;  // distance in hundredths of a nautical mile
  int fewest_lines;
  // More lines when the distance is a whole multiple of the step: the
  // running sum of the steps then decides in its last bits whether the
  // arrival itself gets a line at 100.0 %. A fifth of the distance always is.
  int most_lines;
};

void PrintTo(const TableCase& c, std::ostream* os) { *os << c.hundredths << "/100 nm"; }

class WaypointTable : public testing::TestWithParam<TableCase> {};

TEST_P(WaypointTable, LinesStandOneStepApartAndLeaveOutBothEnds) {
  const TableCase& c = GetParam();
  const bool fifths = c.hundredths < 1000;
  const Report report = report_of(inverse(0, 0, 0, c.hundredths / 6000.0L));
  const std::vector<std::string> table = table_of(report);
  const int count = static_cast<int>(table.size());
  EXPECT_GE(count, c.fewest_lines);
  EXPECT_LE(count, c.most_lines);
  for (int k = 1; k <= count; ++k) {
    // Line k stands k steps out: k x 10 nm, or k fifths of the distance.
    // Kilometres = nm x 1.852 and the share in tenths of a percent, both
    // rounded to the nearest by integer arithmetic (no case is a tie).
    const long km_hundred_thousandths =
        fifths ? c.hundredths * k * 1852 / 5 : 1000L * k * 1852;
    const int km = static_cast<int>((km_hundred_thousandths + 50000) / 100000);
    const int tenths =
        fifths ? 200 * k
               : static_cast<int>((2000000L * k + c.hundredths) / (2 * c.hundredths));
    const std::string start = waypoint_line_start(km, tenths);
    EXPECT_EQ(table[k - 1].substr(0, start.size()), start) << "line " << k;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Distances, WaypointTable,
    testing::Values(
        // Under 10 nm: fifths, four lines, a fifth at the arrival left open.
        TableCase{50, 4, 5}, TableCase{300, 4, 5}, TableCase{990, 4, 5},
        // Just over one step: one line at 10 nm, and none at the arrival.
        TableCase{1010, 1, 1}, TableCase{1990, 1, 1}, TableCase{2010, 2, 2},
        TableCase{9500, 9, 9}, TableCase{10050, 10, 10},
        // Whole multiples of the step.
        TableCase{2000, 1, 2}, TableCase{10000, 9, 10},
        // Half the circumference, the longest distance there is.
        TableCase{1080000, 1079, 1080}));

TEST(WaypointTable, CoincidentPointsGiveNoTable) {
  // On the equator the spherical law gives cos c = 1 exactly: distance 0,
  // and the solver's right angles at both ends make both headings 90 (E).
  for (const long double longitude : {0.0L, 45.0L, -179.5L}) {
    const Report report = report_of(inverse(0, longitude, 0, longitude));
    ASSERT_EQ(report.lines.size(), 3u) << longitude;
    EXPECT_EQ(report.lines[0], distance_line(0, 0, 0)) << longitude;
    EXPECT_EQ(report.lines[1], departure_heading_line(heading_field(90, 0, 0, "E")));
    EXPECT_EQ(report.lines[2], arrival_heading_line(heading_field(90, 0, 0, "E")));
  }
}

// ---------------------------------------------------------------------------
// The inverse report in every quadrant: 0N 0E to 10 degrees of latitude and
// longitude each way. The distance is the same for all four; the headings
// are mirrored, east or west from the sign of the sine of the difference of
// longitude, and the heading of arrival is wrapped into 0 to 360 degrees.
// GeodSolve -i -e 6366707.019493707 0 gives for 0 0 10 10: azi1
// 44.5614514133, azi2 45.4385485867, s12 14.1060442606 degrees =
// 846.362656 nm (1567.463638 km, 974.184983 miles); along that line
// (GeodSolve -L 0 0 44.5614514133) at 10 nm: 0.1187496331, 0.1169458080,
// azi 44.5615726027; at 840 nm: 9.9255827554, 9.9232955897, azi
// 45.4252780598. The other quadrants mirror the signs.

struct Quadrant {
  const char* name;
  char north_south;
  char east_west;
  std::string departure_heading;
  std::string arrival_heading;
  std::string first_heading;  // at the first waypoint, 10 nm out
  std::string last_heading;   // at the 84th and last, 840 nm out
};

void PrintTo(const Quadrant& q, std::ostream* os) { *os << q.name; }

class InverseReport : public testing::TestWithParam<Quadrant> {};

TEST_P(InverseReport, HeadingsFollowTheSidesOfTheTrack) {
  const Quadrant& q = GetParam();
  const long double north = q.north_south == 'N' ? 1 : -1;
  const long double east = q.east_west == 'E' ? 1 : -1;
  const Report report = report_of(inverse(0, 0, 10 * north, 10 * east), "\nrest");
  EXPECT_EQ(report.input_left, "rest") << "the pause reads one character";
  ASSERT_EQ(report.lines.size(), 3u + 84u);
  EXPECT_EQ(report.lines[0], distance_line(846363, 1567464, 974185));
  EXPECT_EQ(report.lines[1], departure_heading_line(q.departure_heading));
  EXPECT_EQ(report.lines[2], arrival_heading_line(q.arrival_heading));
  // 10 nm: 18.52 km, 10 / 846.363 = 1.18 %; 840 nm: 1555.68 km, 99.25 %.
  EXPECT_EQ(report.lines[3],
            waypoint_line(19, 12, position_field(0, 7, 7, q.north_south),
                          position_field(0, 7, 1, q.east_west), q.first_heading));
  EXPECT_EQ(report.lines.back(),
            waypoint_line(1556, 992, position_field(9, 55, 32, q.north_south),
                          position_field(9, 55, 24, q.east_west), q.last_heading));
}

INSTANTIATE_TEST_SUITE_P(
    Quadrants, InverseReport,
    testing::Values(
        Quadrant{"NorthEast", 'N', 'E', heading_field(44, 33, 41, "NE"),
                 heading_field(45, 26, 19, "NE"), heading_field(44, 33, 42, "NE"),
                 heading_field(45, 25, 31, "NE")},
        // 360 - 44.5615 and 360 - 45.4385: the arrival heading 180 - A comes
        // out negative and is wrapped.
        Quadrant{"NorthWest", 'N', 'W', heading_field(315, 26, 19, "NW"),
                 heading_field(314, 33, 41, "NW"), heading_field(315, 26, 18, "NW"),
                 heading_field(314, 34, 29, "NW")},
        Quadrant{"SouthWest", 'S', 'W', heading_field(224, 33, 41, "SW"),
                 heading_field(225, 26, 19, "SW"), heading_field(224, 33, 42, "SW"),
                 heading_field(225, 25, 31, "SW")},
        Quadrant{"SouthEast", 'S', 'E', heading_field(135, 26, 19, "SE"),
                 heading_field(134, 33, 41, "SE"), heading_field(135, 26, 18, "SE"),
                 heading_field(134, 34, 29, "SE")}),
    [](const testing::TestParamInfo<Quadrant>& named) {
      return std::string(named.param.name);
    });

// ---------------------------------------------------------------------------
// The direct report: two lines, the arrival latitude and longitude.

struct DirectCase {
  const char* what;
  NavProblem problem;
  std::string latitude;
  std::string longitude;
};

TEST(DirectReport, ArrivalFollowsTheRulesOfSideAndRange) {
  const std::string equator = position_field(0, 0, 0, 'N');
  const DirectCase cases[] = {
      // East or west from the sign of the sine of the heading.
      {"due east", direct(0, 0, 90, 60), equator, position_field(1, 0, 0, 'E')},
      {"due west", direct(0, 0, 270, 60), equator, position_field(1, 0, 0, 'W')},
      {"west as a negative heading", direct(0, 0, -90, 60), equator,
       position_field(1, 0, 0, 'W')},
      // Over the pole the angle at the pole is 180 degrees. A heading of 0
      // has a sine of exactly 0, which is not east: 0 - 180 = 180 W. The
      // double nearest 2 pi has a negative sine: 180 W again. The double
      // nearest pi has a positive sine: 0 + 180 = 180 E, left as it is.
      {"north over the pole", direct(80, 0, 0, 1200), position_field(80, 0, 0, 'N'),
       position_field(180, 0, 0, 'W')},
      {"a full turn over the pole", direct(80, 0, 360, 1200),
       position_field(80, 0, 0, 'N'), position_field(180, 0, 0, 'W')},
      {"south over the pole", direct(-80, 0, 180, 1200), position_field(80, 0, 0, 'S'),
       position_field(180, 0, 0, 'E')},
      // The arrival longitude is brought within 180 degrees by one turn, and
      // by one turn only: entered longitudes are never reduced.
      {"east over 180", direct(0, 179 + 50 / 60.0L, 90, 30), equator,
       position_field(179, 40, 0, 'W')},
      {"west over 180", direct(0, -(179 + 50 / 60.0L), 270, 30), equator,
       position_field(179, 40, 0, 'E')},
      {"entered 500 E", direct(0, 500, 90, 30), equator, position_field(140, 30, 0, 'E')},
      {"entered 500 W", direct(0, -500, 270, 30), equator,
       position_field(140, 30, 0, 'W')},
      {"entered 900 E, one turn taken off", direct(0, 900, 90, 30), equator,
       position_field(540, 30, 0, 'E')},
      // A negative distance is sailed backwards.
      {"backwards on 090", direct(0, 0, 90, -30), equator, position_field(0, 30, 0, 'W')},
      {"backwards on 000", direct(0, 0, 0, -60), position_field(1, 0, 0, 'S'),
       position_field(0, 0, 0, 'E')},
      // Past half the circumference: 190 degrees east is 170 W; 210 degrees
      // north from 10E runs over the pole and 30 degrees past the equator on
      // the far meridian, 10 - 180 = 170 W (whichever way the half turn is
      // counted); 361 degrees is one degree.
      {"190 degrees east", direct(0, 0, 90, 190 * 60), equator,
       position_field(170, 0, 0, 'W')},
      {"210 degrees north", direct(0, 10, 0, 210 * 60), position_field(30, 0, 0, 'S'),
       position_field(170, 0, 0, 'W')},
      {"361 degrees east", direct(0, 0, 90, 361 * 60), equator,
       position_field(1, 0, 0, 'E')},
  };
  for (const DirectCase& c : cases) {
    const Report report = report_of(c.problem, "unread");
    EXPECT_EQ(report.input_left, "unread")
        << c.what << ": the direct report has no pause";
    ASSERT_EQ(report.lines.size(), 2u) << c.what;
    EXPECT_EQ(report.lines[0], arrival_latitude_line(c.latitude)) << c.what;
    EXPECT_EQ(report.lines[1], arrival_longitude_line(c.longitude)) << c.what;
  }
}

}  // namespace
