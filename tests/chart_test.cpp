// gcnav-chart as a user runs it: the real script from the build tree, the
// real gcnav beside it and the real GMT. Where the tracks lie on the chart is
// found independently: points of the great circle from GeodSolve on gcnav's
// sphere, put on the chart by GMT's mapproject with the region and projection
// the chart reports (--frame), and the PNG's pixels read by a small Python
// reader (tests/data/png_pixels.py).
#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <numbers>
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

struct Passage {
  const char* name;
  const char* problems;  // in examples/
  Position departure, arrival;
  std::vector<std::string> chart_options, gcnav_options;
  int width, height;
  bool sailings;
};

const Passage kPassages[] = {
    // Across the 180th meridian: 35°27' N 139°38' E to 37°49' N 122°29' W.
    {"Yokohama to San Francisco",
     "yokohama-san-francisco.txt",
     {35 + 27 / 60.0, 139 + 38 / 60.0},
     {37 + 49 / 60.0, -(122 + 29 / 60.0)},
     {"--size=1000x700"},
     {"--sailings"},
     1000,
     700,
     true},
    // The Atlantic: 40°42' N 74°01' W to 50°54' N 1°24' W.
    {"New York to Southampton",
     "new-york-southampton.txt",
     {40 + 42 / 60.0, -(74 + 1 / 60.0)},
     {50 + 54 / 60.0, -(1 + 24 / 60.0)},
     {},
     {},
     1200,
     800,
     false},
};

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
                      .program = kChartCommand});
  }

  // A /bin/sh script run in the scratch directory, with gcnav-chart as $0.
  Outcome chart_script(const std::string& script) {
    return run_gcnav({.args = {"-c", script, kChartCommand.string()},
                      .environment = {"TMPDIR=" + temporary().string()},
                      .directory = scratch_.path().string(),
                      .program = "/bin/sh"});
  }

  // A short passage to chart, in the scratch directory.
  fs::path passage(const std::string& name = "voyage.txt") {
    const fs::path problems = scratch_.path() / name;
    write_file(problems, kOresund);
    return problems;
  }

  std::vector<std::string> entries() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(scratch_.path()))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  const std::string kOresund = read_file(kSourceDir / "examples" / "oresund.txt");

  gcnav_test::TempDir scratch_;
  gcnav_test::TempDir oracle_;
};

// The great circle is drawn in its colour all along; the rhumb line, when
// asked for, in its own beside it, and not when not.
TEST_F(ChartTest, TracksLieWhereGmtProjectsThem) {
  if (!have_gmt()) GTEST_SKIP() << "GMT is not installed (Debian: gmt gmt-gshhg-low)";
  for (const Passage& passage : kPassages) {
    SCOPED_TRACE(passage.name);
    const fs::path png = scratch_.path() / "chart.png";
    std::vector<std::string> args = {"--frame"};
    args.insert(args.end(), passage.chart_options.begin(), passage.chart_options.end());
    args.push_back((kSourceDir / "examples" / passage.problems).string());
    args.push_back(png.string());
    args.insert(args.end(), passage.gcnav_options.begin(), passage.gcnav_options.end());
    const Outcome drawn = chart(args);
    ASSERT_EQ(drawn.exit_code(), 0) << drawn.err;
    EXPECT_EQ(drawn.err, "");
    EXPECT_TRUE(temporary_is_empty());
    EXPECT_EQ(files_in(scratch_.path()), 2) << "a file was left in the working directory";
    ASSERT_TRUE(fs::exists(png));
    EXPECT_EQ(png_size(png), std::make_pair(passage.width, passage.height));
    const Frame frame = frame_of(drawn.out);
    EXPECT_EQ(frame.width, passage.width);
    EXPECT_EQ(frame.height, passage.height);

    std::vector<double> fractions;
    for (int i = 1; i < 20; ++i) fractions.push_back(i / 20.0);
    const std::vector<Position> track =
        great_circle(passage.departure, passage.arrival, fractions);
    ASSERT_EQ(track.size(), fractions.size());
    const std::vector<Pixel> on_chart = pixels_of(frame, track, oracle_directory());
    ASSERT_EQ(on_chart.size(), track.size());
    const auto colours = colours_around(png, on_chart);
    for (std::size_t i = 0; i < track.size(); ++i) {
      EXPECT_TRUE(any_of(colours[i], red))
          << "no track colour at " << track[i].latitude << " " << track[i].longitude
          << ", pixel " << on_chart[i].column << " " << on_chart[i].row;
    }

    // The rhumb line is straight on the chart: points between the ends'
    // pixels, away from the great circle.
    const std::vector<Pixel> ends =
        pixels_of(frame, {passage.departure, passage.arrival}, oracle_directory());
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
      EXPECT_FALSE(any_of(around, red)) << "the great circle runs on the rhumb line";
    }
    if (passage.sailings)
      EXPECT_GE(blue_points, 3) << "the dashed rhumb line is missing";
    else
      EXPECT_EQ(blue_points, 0) << "a rhumb line drawn without --sailings";
  }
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
  const std::string problems = (kSourceDir / "examples" / "oresund.txt").string();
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
      {{"--size=12", problems, png.string()}, 2, "usage: gcnav-chart"},
      {{problems}, 2, "usage: gcnav-chart"},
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
    EXPECT_TRUE(temporary_is_empty());
    EXPECT_EQ(files_in(scratch_.path()), 2) << "a file was left beside the chart";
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
    EXPECT_TRUE(read_file(problems) == kOresund) << "the input was replaced: " << command;
    EXPECT_TRUE(fs::is_symlink(scratch_.path() / "link.txt"));
    EXPECT_TRUE(fs::is_empty(scratch_.path() / "charts"));
    EXPECT_TRUE(temporary_is_empty());
  }
  EXPECT_EQ(entries(), (std::vector<std::string>{"charts", "hard.txt", "link-to-link.txt",
                                                 "link.txt", "tmp", "voyage.txt"}));
}

// Names are taken byte for byte: a chart named as the input and a newline
// is a file of its own, and names with blanks, newlines, backslashes or a
// leading dash, a relative TMPDIR or an odd one, and an exported CDPATH
// that holds a directory of the chart's directory's name change nothing
// but the file that is written.
TEST_F(ChartTest, OddNamesAreTakenAsTheyAre) {
  if (!have_gmt()) GTEST_SKIP() << "GMT is not installed (Debian: gmt gmt-gshhg-low)";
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
      {"voyage.txt", "voyage.txt\n", {}, "tmp"},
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
    EXPECT_TRUE(read_file(problems) == kOresund) << "the input was replaced";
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
      "mkfifo chart.fifo\n"
      "cat chart.fifo > read.png & reader=$!\n"
      "\"$0\" --size=400x300 voyage.txt chart.fifo; status=$?\n"
      "[ -p chart.fifo ] || echo 'the pipe was replaced' >&2\n"
      "[ -p chart.fifo ] && [ $status -eq 0 ] || kill $reader\n"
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
