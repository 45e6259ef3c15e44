// gcnav-chart as a user runs it: the real script from the build tree, the
// real gcnav beside it and the real GMT. Where the tracks lie on the chart is
// found independently: points of the great circle from GeodSolve on gcnav's
// sphere, put on the chart by GMT's mapproject with the region and projection
// the chart reports (--frame), and the PNG's pixels read by a small Python
// reader (tests/data/png_pixels.py).
#include <algorithm>
#include <cctype>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <numbers>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "run_gcnav.h"

namespace {

namespace fs = std::filesystem;
using gcnav_test::read_file;
using gcnav_test::run_gcnav;
using gcnav_test::write_file;
using Outcome = gcnav_test::RunResult;

const fs::path kSourceDir = GCNAV_SOURCE_DIR;
const fs::path kChartCommand = GCNAV_CHART;
const fs::path kPixelReader = kSourceDir / "tests" / "data" / "png_pixels.py";
// gcnav's sphere, on which a nautical mile is one minute of arc, in metres.
const double kSphereRadius = 1852.0 * 60.0 * 180.0 / std::numbers::pi;

bool have_gmt() { return !std::string(GCNAV_GMT).empty(); }

// GMT draws a chart for seconds without a word, many more on a busy
// machine: the watchdog waits as long as for an oracle.
constexpr int kChartStallMs = gcnav_test::kOracleTimeoutMs;

struct Position {
  double latitude;
  double longitude;
};

// How the chart was drawn, as gcnav-chart --frame reports it.
struct Frame {
  std::string region, projection;
  double origin_x = 0, origin_y = 0, dpi = 0;
  int width = 0, height = 0;
  double west() const { return std::stod(region); }
};

Frame frame_of(const std::string& report) {
  Frame frame;
  std::istringstream in(report);
  for (std::string key; in >> key;) {
    if (key == "region") in >> frame.region;
    if (key == "projection") in >> frame.projection;
    if (key == "origin") in >> frame.origin_x >> frame.origin_y;
    if (key == "dpi") in >> frame.dpi;
    if (key == "size") in >> frame.width >> frame.height;
  }
  return frame;
}

Outcome shell(const std::string& command, const std::string& input = "") {
  return gcnav_test::run_shell(command, {.input = input});
}

std::vector<std::vector<double>> numbers_of(const std::string& text) {
  std::vector<std::vector<double>> rows;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::vector<double> row;
    for (double value; words >> value;) row.push_back(value);
    if (!row.empty()) rows.push_back(row);
  }
  return rows;
}

// Points at the given fractions of the great circle from a to b on gcnav's
// sphere, from GeodSolve.
std::vector<Position> great_circle(Position a, Position b,
                                   const std::vector<double>& fractions) {
  char sphere[64];
  std::snprintf(sphere, sizeof sphere, "-e %.9f 0", kSphereRadius);
  char problem[128];
  std::snprintf(problem, sizeof problem, "%.9f %.9f %.9f %.9f\n", a.latitude, a.longitude,
                b.latitude, b.longitude);
  const auto inverse =
      numbers_of(shell(std::string("GeodSolve -p 9 -i ") + sphere, problem).out);
  if (inverse.size() != 1 || inverse[0].size() != 3) return {};
  const double azimuth = inverse[0][0], distance = inverse[0][2];
  char line[128];
  std::snprintf(line, sizeof line, "GeodSolve -p 9 %s -L %.9f %.9f %.12f", sphere,
                a.latitude, a.longitude, azimuth);
  std::string distances;
  for (double f : fractions) distances += std::to_string(f * distance) + "\n";
  std::vector<Position> points;
  for (const auto& row : numbers_of(shell(line, distances).out)) {
    if (row.size() >= 2) points.push_back({row[0], row[1]});
  }
  return points;
}

struct Pixel {
  double column, row;
};

// Where GMT puts the positions on the chart, in pixels from the top left.
// GMT keeps a history in its working directory, `scratch`.
std::vector<Pixel> pixels_of(const Frame& frame, const std::vector<Position>& positions,
                             const fs::path& scratch) {
  std::string input;
  for (const Position& p : positions) {
    double longitude = p.longitude;
    while (longitude < frame.west()) longitude += 360;
    while (longitude >= frame.west() + 360) longitude -= 360;
    char line[64];
    std::snprintf(line, sizeof line, "%.9f %.9f\n", longitude, p.latitude);
    input += line;
  }
  const Outcome projected =
      run_gcnav({.args = {"mapproject", "-R" + frame.region, "-J" + frame.projection,
                          "--PROJ_LENGTH_UNIT=inch", "--FORMAT_FLOAT_OUT=%.6f"},
                 .input = input,
                 .directory = scratch.string(),
                 .program = GCNAV_GMT});
  std::vector<Pixel> pixels;
  for (const auto& row : numbers_of(projected.out)) {
    pixels.push_back({(frame.origin_x + row[0]) * frame.dpi,
                      frame.height - (frame.origin_y + row[1]) * frame.dpi});
  }
  return pixels;
}

struct Rgb {
  int r = -1, g = -1, b = -1;
};

// The colours of the 3x3 pixels around each point.
std::vector<std::vector<Rgb>> colours_around(const fs::path& png,
                                             const std::vector<Pixel>& pixels) {
  std::string input;
  for (const Pixel& p : pixels) {
    for (int dy = -1; dy <= 1; ++dy) {
      for (int dx = -1; dx <= 1; ++dx) {
        input += std::to_string(static_cast<int>(std::floor(p.column)) + dx) + " " +
                 std::to_string(static_cast<int>(std::floor(p.row)) + dy) + "\n";
      }
    }
  }
  const Outcome read = run_gcnav({.args = {kPixelReader.string(), png.string()},
                                  .input = input,
                                  .program = "/usr/bin/python3"});
  std::istringstream in(read.out);
  std::string line;
  std::getline(in, line);  // the size
  std::vector<std::vector<Rgb>> colours(pixels.size());
  for (auto& around : colours) {
    for (int i = 0; i < 9 && std::getline(in, line); ++i) {
      Rgb c;
      std::istringstream(line) >> c.r >> c.g >> c.b;
      around.push_back(c);
    }
  }
  return colours;
}

// The chart and the temporary directory are all a run may leave.
long files_in(const fs::path& directory) {
  return std::distance(fs::directory_iterator(directory), fs::directory_iterator());
}

bool red(const Rgb& c) { return c.r >= 200 && c.g <= 80 && c.b <= 80; }
bool blue(const Rgb& c) { return c.b >= 200 && c.r <= 80; }
bool green(const Rgb& c) { return c.g >= 120 && c.r <= 60 && c.b <= 60; }
bool orange(const Rgb& c) { return c.r >= 220 && c.g >= 110 && c.g <= 170 && c.b <= 60; }
bool any_of(const std::vector<Rgb>& around, bool (*kind)(const Rgb&)) {
  return std::any_of(around.begin(), around.end(), kind);
}

// The width and height in a PNG file's header.
std::pair<int, int> png_size(const fs::path& png) {
  const std::string bytes = read_file(png);
  if (bytes.size() < 24 || bytes.compare(1, 3, "PNG") != 0) return {0, 0};
  const auto word = [&](std::size_t at) {
    int value = 0;
    for (std::size_t i = at; i < at + 4; ++i)
      value = value * 256 + static_cast<unsigned char>(bytes[i]);
    return value;
  };
  return {word(16), word(20)};
}

// A passage to chart, with what its chart must show where GMT projects it:
// each leg's great circle (unless the track is a composite one) and, with
// rhumb_lines, each leg's rhumb line, straight on a Mercator chart between
// the leg's ends; more points of the track, and points of the limiting
// parallel. Land warnings are expected where the track crosses land.
struct Passage {
  const char* name;
  std::string problems;             // a file in examples/, or the problems themselves
  std::vector<Position> waypoints;  // the legs' ends, in order
  std::vector<std::string> chart_options = {}, gcnav_options = {};
  int width, height;
  bool rhumb_lines;
  bool great_circles = true;
  std::vector<Position> on_track = {}, on_limit = {};
  char projection = 'M';
  std::vector<double> region = {};  // asked for: west, east, south, north
};

const Position kYokohama{35 + 27 / 60.0, 139 + 38 / 60.0};
const Position kSanFrancisco{37 + 49 / 60.0, -(122 + 29 / 60.0)};
const Position kNewYork{40 + 42 / 60.0, -(74 + 1 / 60.0)};
const Position kSouthampton{50 + 54 / 60.0, -(1 + 24 / 60.0)};

const Passage kPassages[] = {
    // Across the 180th meridian, with --sailings given before the files.
    {.name = "Yokohama to San Francisco",
     .problems = "yokohama-san-francisco.txt",
     .waypoints = {kYokohama, kSanFrancisco},
     .chart_options = {"--size=1000x700", "--sailings"},
     .width = 1000,
     .height = 700,
     .rhumb_lines = true},
    {.name = "New York to Southampton",
     .problems = "new-york-southampton.txt",
     .waypoints = {kNewYork, kSouthampton},
     .width = 1200,
     .height = 800,
     .rhumb_lines = false},
    // A voyage by Dutch Harbor, 53°53' N 166°32' W: a rhumb line per leg.
    {.name = "Yokohama by Dutch Harbor to San Francisco",
     .problems =
         "35.27\n139.38\n\n53.53\n-166.32\n\n53.53\n-166.32\n\n37.49\n-122.29\n\n",
     .waypoints = {kYokohama, {53 + 53 / 60.0, -(166 + 32 / 60.0)}, kSanFrancisco},
     .gcnav_options = {"--voyage", "--sailings"},
     .width = 1200,
     .height = 800,
     .rhumb_lines = true},
    // Cape Town, 33°54' S 18°25' E, to Fremantle, 32°03' S 115°44' E, within
    // 40° S: the track runs along the parallel between 56° E and 73° E, and
    // the parallel is drawn where the track is far from it.
    {.name = "Cape Town to Fremantle within 40 S",
     .problems = "cape-town-fremantle.txt",
     .waypoints = {{-(33 + 54 / 60.0), 18 + 25 / 60.0},
                   {-(32 + 3 / 60.0), 115 + 44 / 60.0}},
     .gcnav_options = {"--limit=40"},
     .width = 1200,
     .height = 800,
     .rhumb_lines = false,
     .great_circles = false,
     .on_track = {{-40, 58}, {-40, 62}, {-40, 66}, {-40, 70}},
     .on_limit = {{-40, 22}, {-40, 26}, {-40, 30}, {-40, 34}, {-40, 38}}},
    // Beyond 84° N: a polar stereographic chart.
    {.name = "Over the top, Jan Mayen to the Laptev Sea",
     .problems = "70.00\n-10.00\n\n75.00\n150.00\n\n",
     .waypoints = {{70, -10}, {75, 150}},
     .width = 1200,
     .height = 800,
     .rhumb_lines = false,
     .projection = 'S'},
    // Zoomed to the American side.
    {.name = "New York to Southampton, its western part",
     .problems = "new-york-southampton.txt",
     .waypoints = {kNewYork, kSouthampton},
     .chart_options = {"--region=-75/-55/38/50"},
     .width = 1200,
     .height = 800,
     .rhumb_lines = false,
     .region = {-75, -55, 38, 50}},
};

// A passage is named by its name in the tests' names.
void PrintTo(const Passage& passage, std::ostream* out) { *out << passage.name; }

// Every line of standard error is a warning of land crossed.
void expect_only_land_warnings(const std::string& err) {
  std::istringstream lines(err);
  for (std::string line; std::getline(lines, line);) {
    EXPECT_TRUE(line.starts_with("gcnav-chart: warning: route ") &&
                line.find(") crosses land from ") != std::string::npos &&
                line.ends_with(" (GSHHG full)"))
        << line;
  }
}

class ChartTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(scratch_.path().empty());
    fs::create_directory(temporary());
  }
  fs::path temporary() const { return scratch_.path() / "tmp"; }
  fs::path oracle_directory() const { return oracle_.path(); }
  bool temporary_is_empty() const { return fs::is_empty(temporary()); }

  // The environment given may set TMPDIR over the fresh one.
  Outcome chart(std::vector<std::string> args, std::vector<std::string> environment = {},
                gcnav_test::StdoutTo stdout_to = gcnav_test::StdoutTo::pipe) {
    environment.insert(environment.begin(), "TMPDIR=" + temporary().string());
    return run_gcnav({.args = args,
                      .environment = environment,
                      .directory = scratch_.path().string(),
                      .stdout_to = stdout_to,
                      .program = kChartCommand,
                      .stall_ms = kChartStallMs});
  }

  // A /bin/sh script run in the scratch directory, with gcnav-chart as $0.
  Outcome chart_script(const std::string& script) {
    return run_gcnav({.args = {"-c", script, kChartCommand.string()},
                      .environment = {"TMPDIR=" + temporary().string()},
                      .directory = scratch_.path().string(),
                      .program = "/bin/sh",
                      .stall_ms = kChartStallMs});
  }

  // A short passage to chart, in the scratch directory: across the Sound
  // from 56°02' N 12°38' E to 56°03' N 12°40' E, clear of the land.
  fs::path passage(const std::string& name = "voyage.txt") {
    const fs::path problems = scratch_.path() / name;
    write_file(problems, kHop);
    return problems;
  }

  std::vector<std::string> entries() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(scratch_.path()))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  const std::string kHop = "56.02\n12.38\n\n56.03\n12.40\n\n";

  gcnav_test::TempDir scratch_;
  gcnav_test::TempDir oracle_;
};

// Each passage is a test of its own: a chart takes seconds to draw.
class PassageChart : public ChartTest, public testing::WithParamInterface<Passage> {};

// Each leg's great circle is drawn in its colour all along (in the colour
// of land where it crosses land), or the composite track along its
// parallel; each leg's rhumb line, when asked for, in its own beside it,
// and not when not; the limiting parallel in its own.
TEST_P(PassageChart, TracksLieWhereGmtProjectsThem) {
  if (!have_gmt()) GTEST_SKIP() << "GMT is not installed (Debian: gmt gmt-gshhg-low)";
  const Passage& passage = GetParam();
  const fs::path png = scratch_.path() / "chart.png";
  fs::path problems = kSourceDir / "examples" / passage.problems;
  if (passage.problems.find('\n') != std::string::npos) {
    problems = oracle_directory() / "passage.txt";
    write_file(problems, passage.problems);
  }
  std::vector<std::string> args = {"--frame"};
  args.insert(args.end(), passage.chart_options.begin(), passage.chart_options.end());
  args.push_back(problems.string());
  args.push_back(png.string());
  args.insert(args.end(), passage.gcnav_options.begin(), passage.gcnav_options.end());
  const Outcome drawn = chart(args);
  ASSERT_EQ(drawn.exit_code(), 0) << drawn.err;
  expect_only_land_warnings(drawn.err);
  EXPECT_TRUE(temporary_is_empty());
  EXPECT_EQ(files_in(scratch_.path()), 2) << "a file was left in the working directory";
  ASSERT_TRUE(fs::exists(png));
  EXPECT_EQ(png_size(png), std::make_pair(passage.width, passage.height));
  const Frame frame = frame_of(drawn.out);
  EXPECT_EQ(frame.width, passage.width);
  EXPECT_EQ(frame.height, passage.height);
  EXPECT_EQ(frame.projection.substr(0, 1), std::string(1, passage.projection));
  // The region asked for is all on the chart.
  const std::vector<double> region =
      numbers_of(std::regex_replace(frame.region, std::regex("/"), " "))[0];
  if (!passage.region.empty()) {
    EXPECT_LE(region[0], passage.region[0]);
    EXPECT_GE(region[1], passage.region[1]);
    EXPECT_LE(region[2], passage.region[2]);
    EXPECT_GE(region[3], passage.region[3]);
    EXPECT_LE(region[1] - region[0], 2 * (passage.region[1] - passage.region[0]));
  }
  const auto shown = [&](const Position& p) {
    return passage.region.empty() ||
           (p.longitude > passage.region[0] && p.longitude < passage.region[1] &&
            p.latitude > passage.region[2] && p.latitude < passage.region[3]);
  };

  std::vector<Position> track = passage.on_track;
  for (std::size_t leg = 0; passage.great_circles && leg + 1 < passage.waypoints.size();
       ++leg) {
    std::vector<double> fractions;
    for (int i = 1; i < 20; ++i) fractions.push_back(i / 20.0);
    const std::vector<Position> arc =
        great_circle(passage.waypoints[leg], passage.waypoints[leg + 1], fractions);
    ASSERT_EQ(arc.size(), fractions.size());
    for (const Position& p : arc) {
      if (shown(p)) track.push_back(p);
    }
  }
  const std::vector<Pixel> on_chart = pixels_of(frame, track, oracle_directory());
  ASSERT_EQ(on_chart.size(), track.size());
  const auto colours = colours_around(png, on_chart);
  for (std::size_t i = 0; i < track.size(); ++i) {
    EXPECT_TRUE(any_of(colours[i], red) || any_of(colours[i], orange))
        << "no track colour at " << track[i].latitude << " " << track[i].longitude
        << ", pixel " << on_chart[i].column << " " << on_chart[i].row;
  }

  // Each leg's rhumb line is straight on a Mercator chart: points between
  // its ends' pixels, away from the great circle.
  for (std::size_t leg = 0;
       passage.projection == 'M' && leg + 1 < passage.waypoints.size(); ++leg) {
    SCOPED_TRACE("leg " + std::to_string(leg + 1));
    const std::vector<Pixel> ends = pixels_of(
        frame, {passage.waypoints[leg], passage.waypoints[leg + 1]}, oracle_directory());
    ASSERT_EQ(ends.size(), 2u);
    std::vector<Pixel> rhumb;
    for (int i = 3; i <= 7; ++i) {
      const double t = i / 10.0;
      rhumb.push_back({ends[0].column + t * (ends[1].column - ends[0].column),
                       ends[0].row + t * (ends[1].row - ends[0].row)});
    }
    int blue_points = 0;
    for (const auto& around : colours_around(png, rhumb)) {
      blue_points += any_of(around, blue);
      if (passage.great_circles) {
        EXPECT_FALSE(any_of(around, red)) << "the great circle runs on the rhumb line";
      }
    }
    if (passage.rhumb_lines)
      EXPECT_GE(blue_points, 3) << "the dashed rhumb line is missing";
    else
      EXPECT_EQ(blue_points, 0) << "a rhumb line drawn without --sailings";
  }

  // The limiting parallel is dashed: most of its points show it.
  int green_points = 0;
  for (const auto& around :
       colours_around(png, pixels_of(frame, passage.on_limit, oracle_directory())))
    green_points += any_of(around, green);
  EXPECT_GE(2 * green_points, static_cast<int>(passage.on_limit.size()))
      << "the limiting parallel is missing";
  fs::remove(png);
}

INSTANTIATE_TEST_SUITE_P(Passages, PassageChart, testing::ValuesIn(kPassages),
                         [](const testing::TestParamInfo<Passage>& passage) {
                           std::string name = passage.param.name;
                           for (char& c : name)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });

// A stretch of land warned of: the route, and the first and the last
// position on land to the minute, in signed degrees.
struct Stretch {
  int route;
  Position from, to;
};

std::vector<Stretch> stretches_in(const std::string& err) {
  static const std::regex warning(
      "gcnav-chart: warning: route ([0-9]+) \\(.*\\) crosses land from "
      "([0-9]+)°([0-9]{2})'([NS]) ([0-9]+)°([0-9]{2})'([EW]) to "
      "([0-9]+)°([0-9]{2})'([NS]) ([0-9]+)°([0-9]{2})'([EW]) \\(GSHHG full\\)");
  std::vector<Stretch> stretches;
  std::istringstream lines(err);
  for (std::string line; std::getline(lines, line);) {
    std::smatch m;
    EXPECT_TRUE(std::regex_match(line, m, warning)) << line;
    if (m.empty()) continue;
    const auto angle = [&](int at) {
      const double value = std::stod(m[at]) + std::stod(m[at + 1]) / 60;
      return m[at + 2] == "S" || m[at + 2] == "W" ? -value : value;
    };
    stretches.push_back({std::stoi(m[1]), {angle(2), angle(5)}, {angle(8), angle(11)}});
  }
  return stretches;
}

// The land check on hand-picked passages, against the finest shorelines
// installed: along 26° N from 85° W to 78° W (a voyage of legs a degree
// long, whose great circles stay within a tenth of a minute of the
// parallel) the track crosses Florida, whose coasts there lie near 81°44' W
// (the islands south of Naples) and 80°07' W (Hollywood), and nothing else:
// not the Bahamas' Great Isaac (26°02' N 79°05' W); the open Atlantic, the
// Strait of Gibraltar along its middle (from between Cape Trafalgar and
// Cape Spartel, past Tarifa, to between Europa Point and Ceuta) and Dover
// to Calais touch nothing, and neither does a passage within Florida's
// Lake Okeechobee (26°43' N to 27°12' N, 80°37' W to 81°07' W): a lake is
// water. --check only checks; the chart warns the same
// and draws the stretch in its colour.
TEST_F(ChartTest, TheLandCheckFindsEachStretchOnLand) {
  if (!have_gmt()) GTEST_SKIP() << "GMT is not installed (Debian: gmt gmt-gshhg-low)";
  std::string florida;
  for (int west = 85; west > 78; --west)
    florida +=
        "26\n-" + std::to_string(west) + "\n\n26\n-" + std::to_string(west - 1) + "\n\n";
  struct Case {
    const char* name;
    std::string problems;
    std::vector<std::string> options;
    bool on_land;
  };
  const Case cases[] = {
      {"along 26 N across Florida", florida, {"--voyage"}, true},
      {"the open Atlantic", "20\n-50\n\n30\n-35\n\n", {}, false},
      {"the Strait of Gibraltar",
       "35.58\n-6.00\n\n35.57\n-5.36\n\n35.57\n-5.36\n\n36.00\n-5.15\n\n",
       {"--voyage"},
       false},
      {"Dover to Calais", "51.06\n1.21\n\n50.59\n1.50\n\n", {"--earth=wgs84"}, false},
      {"within Lake Okeechobee", "26.52\n-80.55\n\n27.00\n-80.45\n\n", {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write_file(scratch_.path() / "passage.txt", c.problems);
    std::vector<std::string> args = {"--check", "passage.txt"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const Outcome checked = chart(args);
    EXPECT_EQ(checked.exit_code(), c.on_land ? 1 : 0) << checked.err;
    EXPECT_EQ(checked.out, "");
    EXPECT_TRUE(temporary_is_empty());
    const std::vector<Stretch> stretches = stretches_in(checked.err);
    EXPECT_EQ(stretches.empty(), !c.on_land) << checked.err;
    if (!c.on_land) continue;
    for (const Stretch& stretch : stretches) {
      EXPECT_EQ(stretch.route, 1);
      for (const Position& p : {stretch.from, stretch.to}) {
        EXPECT_EQ(p.latitude, 26.0);
        EXPECT_GE(p.longitude, -(81 + 50 / 60.0));
        EXPECT_LE(p.longitude, -(80 + 5 / 60.0));
      }
    }
    EXPECT_LE(stretches.front().from.longitude, -(81 + 35 / 60.0));
    EXPECT_GE(stretches.back().to.longitude, -(80 + 15 / 60.0));

    const fs::path png = scratch_.path() / "chart.png";
    args = {"--frame", "passage.txt", png.string()};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const Outcome drawn = chart(args);
    EXPECT_EQ(drawn.exit_code(), 0);
    EXPECT_EQ(drawn.err, checked.err);
    const Frame frame = frame_of(drawn.out);
    for (const auto& around :
         colours_around(png, pixels_of(frame, {{26, -81.5}, {26, -80.7}, {26, -80.3}},
                                       oracle_directory())))
      EXPECT_TRUE(any_of(around, orange)) << "the stretch on land is not in its colour";
    fs::remove(png);
  }
}

// The words of a PDF chart, as pdftotext finds them, with where they lie
// on the page in inches from its lower left corner.
struct Word {
  std::string text;
  double x, y;  // the middle
};

std::vector<Word> words_of(const fs::path& pdf, double page_height) {
  const Outcome read = gcnav_test::run_shell("pdftotext -tsv '" + pdf.string() + "' -");
  std::vector<Word> words;
  std::istringstream lines(read.out);
  for (std::string line; std::getline(lines, line);) {
    std::vector<std::string> cells;
    std::istringstream row(line);
    for (std::string cell; std::getline(row, cell, '\t');) cells.push_back(cell);
    if (cells.size() != 12 || cells[0] != "5") continue;
    const double left = std::stod(cells[6]), top = std::stod(cells[7]);
    const double w = std::stod(cells[8]), h = std::stod(cells[9]);
    words.push_back({cells[11], (left + w / 2) / 72, page_height - (top + h / 2) / 72});
  }
  return words;
}

// A PDF chart keeps its words as text: the title (from where to where, the
// distance, the times), every waypoint's position and time, the legend's
// name of a composite track, the limit's label, and graticule labels that
// each name the line they sit on, to the minute or the second where the
// lines are that close (the Sound's chart spans minutes). The times are
// Python's datetime from the legs' lengths by GeodSolve at 6 knots.
TEST_F(ChartTest, APdfChartKeepsItsWords) {
  if (!have_gmt()) GTEST_SKIP() << "GMT is not installed (Debian: gmt gmt-gshhg-low)";
  const std::vector<Position> ports = {{50 + 8 / 60.0, -(5 + 2 / 60.0)},
                                       {32 + 38 / 60.0, -(16 + 54 / 60.0)},
                                       {16 + 53 / 60.0, -(24 + 59 / 60.0)},
                                       {17, -(61 + 46 / 60.0)}};
  double hours = 0, miles = 0;
  std::string times = "import datetime as d\nt = d.datetime(2027, 11, 14, 9)\n";
  for (std::size_t leg = 0; leg + 1 < ports.size(); ++leg) {
    char problem[128];
    std::snprintf(problem, sizeof problem, "%.9f %.9f %.9f %.9f\n", ports[leg].latitude,
                  ports[leg].longitude, ports[leg + 1].latitude,
                  ports[leg + 1].longitude);
    char sphere[64];
    std::snprintf(sphere, sizeof sphere, "-e %.9f 0", kSphereRadius);
    const auto inverse =
        numbers_of(shell(std::string("GeodSolve -p 9 -i ") + sphere, problem).out);
    ASSERT_EQ(inverse.size(), 1u);
    miles += inverse[0][2] / 1852;
    hours = miles / 6;
    times += "print((t + d.timedelta(hours=" + std::to_string(hours) +
             ", seconds=30)).strftime('ETA %Y-%m-%d %H:%MZ'))\n";
  }
  const Outcome etas = run_gcnav({.args = {"-c", times}, .program = "/usr/bin/python3"});
  std::vector<std::string> falmouth = {"50°08'N 5°02'W to 17°00'N 61°46'W",
                                       "ETD 2027-11-14 09:00Z", "32°38'N 16°54'W",
                                       "16°53'N 24°59'W", "waypoint"};
  char total[64];
  std::snprintf(total, sizeof total, "%.1f nautical miles, departs 2027-11-14 09:00Z",
                miles);
  falmouth.push_back(total);
  std::istringstream eta_lines(etas.out);
  for (std::string line; std::getline(eta_lines, line);) falmouth.push_back(line);
  ASSERT_EQ(falmouth.size(), 9u) << etas.err;
  falmouth.push_back("arrives " + falmouth.back().substr(4));

  struct Case {
    const char* name;
    const char* problems;
    std::vector<std::string> options, words;
    double widest = 360;  // the chart's span in longitude at most, in degrees
  };
  const Case cases[] = {
      {"Falmouth to Antigua",
       "falmouth-antigua.txt",
       {"--voyage", "--speed=6", "--depart=2027-11-14T09:00Z", "--every=100"},
       falmouth},
      {"Cape Town to Fremantle",
       "cape-town-fremantle.txt",
       {"--limit=40"},
       {"33°54'S 18°25'E to 32°03'S 115°44'E", "composite track", "limit 40°00'S",
        "limiting parallel"}},
      // A hop of 5' in longitude: a chart of a few times its size.
      {"The Sound", "oresund.txt", {}, {"56°02'N 12°37'E", "56°03'N 12°42'E"}, 0.25},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path pdf = scratch_.path() / "plan.pdf";
    std::vector<std::string> args = {
        "--frame", (kSourceDir / "examples" / c.problems).string(), "plan.pdf"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const Outcome drawn = chart(args);
    ASSERT_EQ(drawn.exit_code(), 0) << drawn.err;
    EXPECT_TRUE(read_file(pdf).starts_with("%PDF-"));
    const std::string text =
        gcnav_test::run_shell("pdftotext '" + pdf.string() + "' -").out;
    for (const std::string& words : c.words)
      EXPECT_NE(text.find(words), std::string::npos) << words << " is not in\n" << text;

    // The graticule's labels: left of the map for the parallels, below it
    // for the meridians; each at its line, which GMT's mapproject finds.
    const Frame frame = frame_of(drawn.out);
    const auto corners =
        numbers_of(std::regex_replace(frame.region, std::regex("/"), " "));
    ASSERT_EQ(corners.size(), 1u);
    EXPECT_LE(corners[0][1] - corners[0][0], c.widest) << frame.region;
    static const std::regex label("([0-9]+)°(?:([0-9]{2})'(?:([0-9]{2})\")?)?([NSEW])");
    struct Label {
      double value, at;
    };
    std::vector<Label> parallels, meridians;
    std::string inverse;
    for (const Word& word : words_of(pdf, frame.height / frame.dpi)) {
      std::smatch m;
      if (!std::regex_match(word.text, m, label)) continue;
      double value = std::stod(m[1]) + (m[2].matched ? std::stod(m[2]) / 60 : 0) +
                     (m[3].matched ? std::stod(m[3]) / 3600 : 0);
      if (m[4] == "S" || m[4] == "W") value = -value;
      const double x = word.x - frame.origin_x, y = word.y - frame.origin_y;
      if ((m[4] == "N" || m[4] == "S") && x < 0) parallels.push_back({value, y});
      if ((m[4] == "E" || m[4] == "W") && y < 0) meridians.push_back({value, x});
    }
    ASSERT_GE(parallels.size(), 3u);
    ASSERT_GE(meridians.size(), 3u);
    for (const auto& [labels, is_parallel] :
         {std::pair{parallels, true}, std::pair{meridians, false}}) {
      std::string points;
      for (const Label& l : labels)
        points += is_parallel ? "0 " + std::to_string(l.at) + "\n"
                              : std::to_string(l.at) + " 0\n";
      const auto lines = numbers_of(
          run_gcnav({.args = {"mapproject", "-R" + frame.region, "-J" + frame.projection,
                              "-I", "--PROJ_LENGTH_UNIT=inch", "--FORMAT_FLOAT_OUT=%.9f"},
                     .input = points,
                     .directory = oracle_directory().string(),
                     .program = GCNAV_GMT})
              .out);
      ASSERT_EQ(lines.size(), labels.size());
      std::vector<double> values;
      for (const Label& l : labels) values.push_back(l.value);
      std::sort(values.begin(), values.end());
      double step = 360;
      for (std::size_t i = 1; i < values.size(); ++i) {
        EXPECT_NE(values[i], values[i - 1]) << "two lines are labelled " << values[i];
        if (values[i] > values[i - 1]) step = std::min(step, values[i] - values[i - 1]);
      }
      for (std::size_t i = 0; i < labels.size(); ++i) {
        double line = lines[i][is_parallel ? 1 : 0];
        while (line - labels[i].value > 180) line -= 360;
        while (labels[i].value - line > 180) line += 360;
        EXPECT_NEAR(line, labels[i].value, step / 10)
            << "the label " << labels[i].value << " sits at the line " << line;
      }
    }
    fs::remove(pdf);
  }
}

// Waypoints are named by a `name` column of gcnav's CSV, where gcnav writes
// one (as routes read with named waypoints will): the chart labels them and
// its title and the land warning name the route by them. Here the gcnav
// beside the chart command is the real one with that column added to its
// CSV, quoted where a name holds a comma, as CSV quotes it.
TEST_F(ChartTest, WaypointsAreNamedByTheCsvsNameColumn) {
  if (!have_gmt()) GTEST_SKIP() << "GMT is not installed (Debian: gmt gmt-gshhg-low)";
  const fs::path bin = scratch_.path() / "bin";
  fs::create_directory(bin);
  fs::copy_file(kChartCommand, bin / "gcnav-chart");
  write_file(bin / "gcnav",
             "#!/bin/sh\n"
             "for a; do case $a in --csv=*) csv=${a#--csv=} ;; esac; done\n"
             "'" GCNAV_BINARY
             "' \"$@\" || exit\n"
             "name() { case $1 in 2) echo Helsingør ;; \"$2\") echo '\"Helsingborg, "
             "Sweden\"' ;; esac; }\n"
             "rows=$(wc -l < \"$csv\")\n"
             "row=0\n"
             "cr=$(printf '\\r')\n"
             "while IFS= read -r line; do\n"
             "  line=${line%\"$cr\"}\n"
             "  row=$((row + 1))\n"
             "  if [ $row -eq 1 ]; then echo \"$line,name\"; else echo \"$line,$(name "
             "$row $rows)\"; fi\n"
             "done < \"$csv\" > \"$csv.named\"\n"
             "mv \"$csv.named\" \"$csv\"\n");
  fs::permissions(bin / "gcnav", fs::perms::owner_all);
  // From Helsingør, 56°02' N 12°37' E, to Helsingborg, 56°03' N 12°42' E,
  // which lies ashore: the coast there runs near 12°41' E.
  write_file(scratch_.path() / "passage.txt", "56.02\n12.37\n\n56.03\n12.42\n\n");
  const Outcome drawn = run_gcnav({.args = {"passage.txt", "plan.pdf"},
                                   .environment = {"TMPDIR=" + temporary().string()},
                                   .directory = scratch_.path().string(),
                                   .program = bin / "gcnav-chart",
                                   .stall_ms = kChartStallMs});
  EXPECT_EQ(drawn.exit_code(), 0) << drawn.err;
  EXPECT_TRUE(std::regex_match(
      drawn.err, std::regex("gcnav-chart: warning: route 1 \\(Helsingør to Helsingborg, "
                            "Sweden\\) crosses land from 56°0[23]'N 12°4[01]'E to "
                            "56°03'N 12°42'E \\(GSHHG full\\)\n")))
      << drawn.err;
  const std::string text =
      gcnav_test::run_shell("pdftotext '" + (scratch_.path() / "plan.pdf").string() +
                            "' -")
          .out;
  EXPECT_NE(text.find("Helsingør to Helsingborg, Sweden"), std::string::npos) << text;
  EXPECT_NE(text.find("Helsingør\n"), std::string::npos) << text;
  EXPECT_NE(text.find("Helsingborg, Sweden\n"), std::string::npos) << text;
  EXPECT_TRUE(temporary_is_empty());
}

TEST_F(ChartTest, WithoutGmtFailsWithItsMessageAndLeavesNothing) {
  const fs::path png = scratch_.path() / "chart.png";
  const fs::path empty = scratch_.path() / "empty-path";
  fs::create_directory(empty);
  const Outcome run =
      chart({(kSourceDir / "examples" / "oresund.txt").string(), png.string()},
            {"PATH=" + empty.string()});
  EXPECT_EQ(run.exit_code(), 1);
  EXPECT_NE(run.err.find("gcnav-chart: GMT is not installed"), std::string::npos)
      << run.err;
  EXPECT_FALSE(fs::exists(png));
  EXPECT_TRUE(temporary_is_empty());
}

// A run that fails leaves an existing chart as it was, and no file behind.
TEST_F(ChartTest, FailuresLeaveTheChartAsItWas) {
  if (!have_gmt()) GTEST_SKIP() << "GMT is not installed (Debian: gmt gmt-gshhg-low)";
  const fs::path png = scratch_.path() / "chart.png";
  write_file(png, "an older chart");
  const std::string problems = passage().string();
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* message;
  };
  const Case cases[] = {
      {{problems, png.string(), "--every=0"},
       1,
       "gcnav-chart: gcnav failed (exit status 2)"},
      {{(scratch_.path() / "missing.txt").string(), png.string()},
       1,
       "gcnav-chart: cannot read input file"},
      {{"--size=12", problems, png.string()},
       2,
       "gcnav-chart: --size=12: give the width and the height in pixels, as "
       "--size=1200x800\nusage: gcnav-chart"},
      {{"--size=abc", problems, png.string()},
       2,
       "gcnav-chart: --size=abc: the width and the height are whole numbers of pixels, "
       "as "
       "--size=1200x800\n"},
      {{"--size=1200x9", problems, png.string()},
       2,
       "gcnav-chart: --size must be from 400x300 to 10000x10000 pixels\n"},
      {{"--region=5/4/50/60", problems, png.string()},
       2,
       "gcnav-chart: --region=5/4/50/60: give WEST/EAST/SOUTH/NORTH in degrees"},
      {{"--region=0/10/50/88", problems, png.string()}, 2, "from 84S to 84N"},
      {{problems, png.string(), "--frame"},
       2,
       "gcnav-chart: --frame is an option of gcnav-chart: give it before INPUT\n"},
      {{problems, (scratch_.path() / "chart.jpg").string()},
       2,
       "is neither .png nor .pdf: name it CHART.png for a picture or CHART.pdf to "
       "print\n"},
      {{problems, (scratch_.path() / "chart").string()}, 2, "has no extension"},
      // A chart named as the input and a newline is no PNG.
      {{problems, problems + "\n"}, 2, "is neither .png nor .pdf"},
      {{problems}, 2, "usage: gcnav-chart"},
      {{"--check"}, 2, "usage: gcnav-chart"},
      {{"--check", "--frame", problems}, 2, "--check draws no chart"},
      {{"--check", problems, "--every=0"},
       3,
       "gcnav-chart: gcnav failed (exit status 2); no route checked\n"},
      {{problems, png.string(), "--csv=mine.csv"},
       2,
       "gcnav-chart: the chart writes its own CSV to read the tracks; run gcnav itself "
       "for a CSV file\n"},
      {{problems, "no\\cdir/chart.png"},
       1,
       "gcnav-chart: cannot write the chart to 'no\\cdir/chart.png': no such "
       "directory\n"},
  };
  for (const Case& c : cases) {
    const Outcome run = chart(c.args);
    EXPECT_EQ(run.exit_code(), c.status) << c.args[0];
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_EQ(read_file(png), "an older chart");
    EXPECT_TRUE(read_file(problems) == kHop);
    EXPECT_TRUE(temporary_is_empty());
    EXPECT_EQ(files_in(scratch_.path()), 3) << "a file was left beside the chart";
  }
}

// The chart never replaces the problems' own file, under any name (another
// spelling, a symlink, a hard link, standard input), nor goes into a
// directory named as the chart.
TEST_F(ChartTest, TheInputOrADirectoryIsNeverTheChart) {
  if (!have_gmt()) GTEST_SKIP() << "GMT is not installed (Debian: gmt gmt-gshhg-low)";
  const fs::path problems = passage();
  fs::create_directory(scratch_.path() / "charts");
  fs::create_symlink("voyage.txt", scratch_.path() / "link.txt");
  fs::create_symlink("link.txt", scratch_.path() / "link-to-link.txt");
  fs::create_hard_link(problems, scratch_.path() / "hard.txt");
  const std::string quoted = "'" + problems.string() + "'";
  const std::vector<std::string> commands = {
      "\"$0\" " + quoted + " " + quoted,
      "\"$0\" voyage.txt ./voyage.txt",
      "\"$0\" voyage.txt " + (scratch_.path() / "." / "voyage.txt").string(),
      "\"$0\" voyage.txt charts",
      "\"$0\" voyage.txt charts/",
      "\"$0\" voyage.txt link.txt",
      "\"$0\" voyage.txt link-to-link.txt",
      "\"$0\" voyage.txt hard.txt",
      "\"$0\" link.txt voyage.txt",
      "\"$0\" - voyage.txt < voyage.txt",
      "\"$0\" - hard.txt < link.txt",
  };
  for (const std::string& command : commands) {
    const Outcome run = chart_script(command);
    EXPECT_EQ(run.exit_code(), 2) << command;
    EXPECT_NE(run.err.find("is the input or a directory"), std::string::npos) << run.err;
    EXPECT_TRUE(read_file(problems) == kHop) << "the input was replaced: " << command;
    EXPECT_TRUE(fs::is_symlink(scratch_.path() / "link.txt"));
    EXPECT_TRUE(fs::is_empty(scratch_.path() / "charts"));
    EXPECT_TRUE(temporary_is_empty());
  }
  EXPECT_EQ(entries(), (std::vector<std::string>{"charts", "hard.txt", "link-to-link.txt",
                                                 "link.txt", "tmp", "voyage.txt"}));
}

// Names are taken byte for byte: names with blanks, newlines, backslashes
// or a leading dash, a relative TMPDIR or an odd one, and an exported CDPATH
// that holds a directory of the chart's directory's name change nothing
// but the file that is written.
TEST_F(ChartTest, OddNamesAreTakenAsTheyAre) {
  if (!have_gmt()) GTEST_SKIP() << "GMT is not installed (Debian: gmt gmt-gshhg-low)";
  passage();
  const std::string odd_temporary = "-odd dir'\n\\c$x";
  fs::create_directory(scratch_.path() / odd_temporary);
  // What a `cd charts` would find through CDPATH instead of ./charts.
  gcnav_test::TempDir elsewhere;
  fs::create_directory(elsewhere.path() / "charts");
  const fs::path decoy = elsewhere.path() / "charts" / "chart.png";
  write_file(decoy, "not this one");
  fs::create_directory(scratch_.path() / "charts");
  struct Case {
    std::string input, chart;
    std::vector<std::string> environment;
    fs::path temporary_directory;  // relative to the scratch directory
  };
  const Case cases[] = {
      {"-in put\n.txt", "-out\\c \n.png", {"TMPDIR=" + odd_temporary}, odd_temporary},
      {"voyage.txt",
       "charts/chart.png",
       {"TMPDIR=tmp", "CDPATH=" + elsewhere.path().string()},
       "tmp"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chart);
    const fs::path problems = passage(c.input);
    const fs::path png = scratch_.path() / c.chart;
    const Outcome run = chart({"--size=400x300", "--", c.input, c.chart}, c.environment);
    EXPECT_EQ(run.exit_code(), 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_TRUE(read_file(problems) == kHop) << "the input was replaced";
    EXPECT_EQ(png_size(png), std::make_pair(400, 300));
    EXPECT_TRUE(fs::is_empty(scratch_.path() / c.temporary_directory));
    EXPECT_EQ(read_file(decoy), "not this one");
    fs::remove(png);
    if (c.input != "voyage.txt") fs::remove(problems);
    EXPECT_EQ(entries(),
              (std::vector<std::string>{odd_temporary, "charts", "tmp", "voyage.txt"}));
  }
}

// Whoever may write in the chart's directory may plant a symlink at any
// name the run could be expected to use there: none is ever written
// through, and the chart takes its own name.
TEST_F(ChartTest, APlantedNameBesideTheChartIsNeverFollowed) {
  if (!have_gmt()) GTEST_SKIP() << "GMT is not installed (Debian: gmt gmt-gshhg-low)";
  passage();
  const fs::path victim = scratch_.path() / "victim.txt";
  write_file(victim, "a file of the user's\n");
  // exec keeps the shell's process number, so $$ is the chart command's.
  const Outcome run = chart_script(
      "for name in .gcnav-chart.$$.png .gcnav-chart.$$ .gcnav-chart.png .gcnav-chart; "
      "do\n"
      "  ln -s \"$PWD/victim.txt\" \"$name\"\n"
      "done\n"
      "exec \"$0\" --size=400x300 voyage.txt chart.png");
  EXPECT_EQ(run.exit_code(), 0) << run.err;
  EXPECT_TRUE(read_file(victim) == "a file of the user's\n")
      << "the chart went through a planted link";
  EXPECT_FALSE(fs::is_symlink(scratch_.path() / "chart.png"));
  EXPECT_EQ(png_size(scratch_.path() / "chart.png"), std::make_pair(400, 300));
  int planted = 0;
  for (const std::string& name : entries()) {
    if (!name.starts_with(".gcnav-chart")) continue;
    ++planted;
    EXPECT_EQ(fs::read_symlink(scratch_.path() / name), victim) << name;
  }
  EXPECT_EQ(planted, 4) << "a staging file was left beside the chart";
  EXPECT_TRUE(temporary_is_empty());
}

// A chart named by a symlink is written through it, as gcnav writes its
// files: the link stays, its target gets the chart (keeping its permission
// bits when it exists, made when it does not).
TEST_F(ChartTest, AChartThatIsASymlinkIsWrittenThrough) {
  if (!have_gmt()) GTEST_SKIP() << "GMT is not installed (Debian: gmt gmt-gshhg-low)";
  passage();
  fs::create_directory(scratch_.path() / "charts");
  const fs::path existing = scratch_.path() / "charts" / "old.png";
  write_file(existing, "an older chart");
  fs::permissions(existing,
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  fs::create_symlink("charts/old.png", scratch_.path() / "old-link.png");
  fs::create_symlink("charts/new.png", scratch_.path() / "new-link.png");
  for (const char* link : {"old-link.png", "new-link.png"}) {
    SCOPED_TRACE(link);
    const Outcome run = chart({"--size=400x300", "voyage.txt", link});
    EXPECT_EQ(run.exit_code(), 0) << run.err;
    EXPECT_TRUE(fs::is_symlink(scratch_.path() / link));
    EXPECT_EQ(png_size(scratch_.path() / fs::read_symlink(scratch_.path() / link)),
              std::make_pair(400, 300));
    EXPECT_TRUE(temporary_is_empty());
  }
  EXPECT_EQ(fs::status(existing).permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(entries(), (std::vector<std::string>{"charts", "new-link.png", "old-link.png",
                                                 "tmp", "voyage.txt"}));
  EXPECT_EQ(std::distance(fs::directory_iterator(scratch_.path() / "charts"),
                          fs::directory_iterator()),
            2);
}

// A chart named by a pipe is written into it, never renamed over it.
TEST_F(ChartTest, AChartThatIsAPipeIsWrittenIntoIt) {
  if (!have_gmt()) GTEST_SKIP() << "GMT is not installed (Debian: gmt gmt-gshhg-low)";
  passage();
  const Outcome run = chart_script(
      "mkfifo chart_fifo\n"
      "cat chart_fifo > read.png & reader=$!\n"
      "\"$0\" --size=400x300 voyage.txt chart_fifo; status=$?\n"
      "[ -p chart_fifo ] || echo 'the pipe was replaced' >&2\n"
      "[ -p chart_fifo ] && [ $status -eq 0 ] || kill $reader\n"
      "wait $reader\n"
      "exit $status");
  EXPECT_EQ(run.exit_code(), 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(png_size(scratch_.path() / "read.png"), std::make_pair(400, 300));
  EXPECT_TRUE(temporary_is_empty());
}

// A signal that ends the run, sent while the chart is drawn, leaves no
// temporary directory, no chart and nothing beside it; so does a --frame
// written into a pipe nobody reads.
TEST_F(ChartTest, SignalsLeaveNoTemporaryFiles) {
  if (!have_gmt()) GTEST_SKIP() << "GMT is not installed (Debian: gmt gmt-gshhg-low)";
  passage();
  struct Case {
    const char* name;
    int number;
  };
  const Case signals[] = {{"PIPE", SIGPIPE}, {"USR1", SIGUSR1}, {"USR2", SIGUSR2},
                          {"ALRM", SIGALRM}, {"TERM", SIGTERM}, {"HUP", SIGHUP}};
  for (const Case& signal : signals) {
    SCOPED_TRACE(signal.name);
    // Sent once gcnav has written into the temporary directory.
    const Outcome run = chart_script(
        std::string("\"$0\" --size=400x300 voyage.txt chart.png & chart=$!\n"
                    "until ls -A \"$TMPDIR\"/gcnav-chart.*/ 2>/dev/null | grep -q .; do\n"
                    "  sleep 0.02\n"
                    "done\n"
                    "kill -") +
        signal.name + " $chart\nwait $chart");
    EXPECT_EQ(run.exit_code(), 128 + signal.number) << run.err;
    EXPECT_TRUE(temporary_is_empty());
    EXPECT_EQ(entries(), (std::vector<std::string>{"tmp", "voyage.txt"}));
  }
  const Outcome unread = chart({"--frame", "--size=400x300", "voyage.txt", "chart.png"},
                               {}, gcnav_test::StdoutTo::pipe_without_reader);
  EXPECT_EQ(unread.exit_code(), 128 + SIGPIPE) << unread.err;
  EXPECT_TRUE(temporary_is_empty());
  EXPECT_EQ(entries(), (std::vector<std::string>{"chart.png", "tmp", "voyage.txt"}));
}

}  // namespace
