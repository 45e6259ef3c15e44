// gcnav as a user meets it: the manual page under groff and man, --help and
// --version, the install step, and the examples with their stored reports.
// Everything here runs the real binary or the real tool.
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "arguments.h"
#include "gtest/gtest.h"
#include "report_lines.h"
#include "route_formats.h"
#include "run_gcnav.h"

namespace {

namespace fs = std::filesystem;

const fs::path kSourceDir = GCNAV_SOURCE_DIR;
const fs::path kManualPage = kSourceDir / "docs" / "gcnav.1";
const fs::path kChartManualPage = kSourceDir / "docs" / "gcnav-chart.1";
const fs::path kExamplesDir = kSourceDir / "examples";

using gcnav_test::lines_of;
using gcnav_test::Newline;
using gcnav_test::read_file;
using gcnav_test::run_gcnav;
using gcnav_test::RunOptions;
using Outcome = gcnav_test::RunResult;

// Words separated by single blanks: compares text whatever its line breaks,
// justification or tabs.
std::string words_of(std::string_view text) {
  std::istringstream in{std::string(text)};
  std::string word, words;
  while (in >> word) words += (words.empty() ? "" : " ") + word;
  return words;
}

// Reports keep the degree sign of code page 437; documentation shows U+00B0.
std::string utf8_of_report(const std::string& report) {
  std::string text;
  for (char c : report) {
    if (static_cast<unsigned char>(c) == 0xF8)
      text += "\u00B0";
    else
      text += c;
  }
  return text;
}

std::vector<fs::path> example_problem_files() {
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(kExamplesDir)) {
    if (entry.path().extension() == ".txt") files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

// The route files in examples/ (route files as INPUT), each with its report.
constexpr const char* kRouteExtensions[] = {".rtz", ".gpx", ".csv"};
bool is_route_file(const fs::path& path) {
  return std::any_of(
      std::begin(kRouteExtensions), std::end(kRouteExtensions),
      [&](const char* extension) { return path.extension() == extension; });
}
std::vector<fs::path> example_route_files() {
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(kExamplesDir)) {
    if (is_route_file(entry.path())) files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

// A report of an example run with options: NAME.KIND.report is the report of
// NAME.txt with the options of its kind.
struct OptionReport {
  const char* kind;
  std::vector<std::string> options;
};
const OptionReport kOptionReports[] = {
    {"sailings", {"--sailings"}},
    {"wgs84", {"--earth=wgs84", "--sailings"}},
    {"limit", {"--limit=40"}},
    {"meridians", {"--meridians=5"}},
    {"passage", {"--voyage", "--speed=6", "--depart=2027-11-14T09:00Z", "--every=100"}},
    {"rhumb", {"--legs=rhumb", "--every=500"}},
    {"current", {"--speed=6", "--current=250/2", "--depart=2027-06-12T06:00Z"}},
};

// Every report in examples/: of the plain runs and of the runs with options.
std::vector<fs::path> example_reports() {
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(kExamplesDir)) {
    if (entry.path().extension() == ".report") files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

class DocsTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(scratch_.path().empty()); }

  Outcome gcnav(std::vector<std::string> args, fs::path stdin_file = "/dev/null",
                fs::path cwd = {}) {
    return run_gcnav({.args = args, .input_file = stdin_file, .directory = cwd.string()});
  }

  // A man command as a user at a UTF-8 terminal 80 columns wide runs it.
  Outcome man(std::vector<std::string> args) {
    return run_gcnav(
        {.args = args,
         .environment = {"LC_ALL=C.UTF-8", "MANWIDTH=80", "MANPAGER=cat", "PAGER=cat",
                         // man-db's seccomp filter fails in some containers.
                         "MAN_DISABLE_SECCOMP=1"},
         .program = GCNAV_MAN});
  }

  // Another tool, run plainly.
  static Outcome tool(const fs::path& program, std::vector<std::string> args) {
    return run_gcnav({.args = args, .program = program});
  }

  gcnav_test::TempDir scratch_;
};

bool have_man() { return !std::string(GCNAV_MAN).empty(); }

constexpr const char* kManualSections[] = {"NAME",         "SYNOPSIS", "DESCRIPTION",
                                           "INPUT FORMAT", "OUTPUT",   "EXIT STATUS",
                                           "EXAMPLES"};

// The OPTIONS section of the manual page, as its source has it.
std::string manual_options_source() {
  const std::string page = read_file(kManualPage);
  const std::size_t start = page.find("\n.SH OPTIONS\n");
  const std::size_t end = page.find("\n.SH ", start + 1);
  return start == std::string::npos ? "" : page.substr(start, end - start);
}

// Every long option the command line knows is an item of the manual page's
// OPTIONS (a tag after .TP or .TQ), and every item is one it knows: an option
// or a route format added without its page fails here, and --help (made from
// the page) would not mention it.
TEST(OptionTable, IsTheManualPagesOptions) {
  const std::string source = manual_options_source();
  std::vector<std::string> lines;
  for (const std::string_view line : lines_of(source, Newline::dropped)) {
    lines.emplace_back(line);
  }
  ASSERT_FALSE(lines.empty());
  std::set<std::string> documented;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    if (lines[i - 1] != ".TP" && lines[i - 1] != ".TQ") continue;
    for (std::size_t at = lines[i].find("\\-\\-"); at != std::string::npos;
         at = lines[i].find("\\-\\-", at + 1)) {
      const std::size_t from = at + 4;
      const std::size_t to = lines[i].find_first_of("= \"", from);
      documented.insert(lines[i].substr(from, to - from));
    }
  }
  std::set<std::string> known;
  for (std::string_view name : gcnav::long_option_names()) known.emplace(name);
  EXPECT_EQ(documented, known);
}

// Each route format's row: its option is one of the command line's, and the
// manual page describes the format with the row's own sentence.
TEST(OptionTable, EveryRouteFormatIsDescribedByItsRow) {
  const std::string options = words_of(manual_options_source());
  const std::vector<std::string_view> known = gcnav::long_option_names();
  for (const gcnav::RouteFormatRow& row : gcnav::kRouteFormatRows) {
    SCOPED_TRACE(row.option);
    EXPECT_NE(std::find(known.begin(), known.end(), row.option), known.end());
    EXPECT_NE(options.find(words_of(std::string(row.help))), std::string::npos);
    EXPECT_NE(options.find("\\-\\-" + std::string(row.option) + "="), std::string::npos);
  }
}

// --- the manual page ---------------------------------------------------------

TEST_F(DocsTest, ManualPagesPassGroffWithAllWarningsOn) {
  for (const fs::path& page : {kManualPage, kChartManualPage}) {
    const Outcome groff = tool(GCNAV_GROFF, {"-man", "-ww", "-z", page.string()});
    EXPECT_EQ(groff.exit_code(), 0) << page;
    EXPECT_EQ(groff.err, "") << page;
  }
}

// SEE ALSO names the tools gcnav works with: GeographicLib's for geodesics
// and rhumb lines, gpsbabel for route files, GMT and gcnav-chart for charts.
TEST_F(DocsTest, ManualPageNamesTheToolsGcnavWorksWith) {
  const Outcome page = tool(GCNAV_GROFF, {"-man", "-Tascii", "-P-c", "-P-b", "-P-u",
                                          "-rHY=0", kManualPage.string()});
  ASSERT_EQ(page.exit_code(), 0);
  const std::string text = words_of(page.out);
  const std::size_t see_also = text.find("SEE ALSO ");
  ASSERT_NE(see_also, std::string::npos);
  for (const char* tool : {"gcnav-chart(1)", "GeodSolve(1)", "RhumbSolve(1)",
                           "gpsbabel(1)", "gmt(1)", "iconv(1)"}) {
    EXPECT_NE(text.find(tool, see_also), std::string::npos) << "SEE ALSO lacks " << tool;
  }
}

TEST_F(DocsTest, ManualPageRendersWithManAndHasEverySection) {
  if (!have_man()) GTEST_SKIP() << "man is not installed (Debian: man-db)";
  const Outcome page = man({"-l", kManualPage.string()});
  EXPECT_EQ(page.exit_code(), 0);
  EXPECT_EQ(page.err, "");
  EXPECT_EQ(page.out.rfind("GCNAV(1)", 0), 0u) << page.out.substr(0, 200);
  const std::vector<std::string_view> lines = lines_of(page.out, Newline::dropped);
  for (const char* section : kManualSections) {
    EXPECT_NE(std::find(lines.begin(), lines.end(), section), lines.end())
        << "no section heading " << section;
  }
  // A request or escape that the formatter did not understand shows through
  // as a backslash or as a line that starts with a dot.
  EXPECT_EQ(page.out.find('\\'), std::string::npos);
  for (const std::string_view line : lines) {
    EXPECT_NE(words_of(line).rfind('.', 0), 0u) << line;
  }
}

// --- --help and --version ----------------------------------------------------

// Every option gcnav takes, as the quick reference names it.
constexpr const char* kOptions[] = {"-h, --help",
                                    "--version",
                                    "--every=NM",
                                    "--strict",
                                    "--angles=dotted|degrees",
                                    "--earth=sphere|wgs84",
                                    "--sailings",
                                    "--limit=LAT",
                                    "--meridians=DEG",
                                    "--speed=KNOTS",
                                    "--depart=TIME",
                                    "--voyage",
                                    "--legs=great-circle|rhumb",
                                    "--current=SET/DRIFT",
                                    "--from=line|gpx|rtz|csv",
                                    "--gpx=FILE",
                                    "--geojson=FILE",
                                    "--csv=FILE",
                                    "--rtz=FILE",
                                    "--nmea=FILE"};
constexpr std::size_t kMostHelpLines = 40;
constexpr std::size_t kTerminalColumns = 80;

// The tags of the items of the manual page's OPTIONS section as groff shows
// them: lines indented as a tag that start an item (after an empty line) or
// follow another tag, up to the next section.
std::vector<std::string> manual_option_tags(const std::string& page) {
  std::vector<std::string> tags;
  bool in_options = false, after_tag = false;
  std::string previous;
  for (const std::string_view line : lines_of(page, Newline::dropped)) {
    if (!line.empty() && line[0] != ' ') in_options = line == "OPTIONS";
    const bool tag = in_options && line.rfind("       -", 0) == 0 &&
                     (words_of(previous).empty() || after_tag);
    if (tag) tags.push_back(words_of(line.substr(0, line.find("  ", 7))));
    after_tag = tag;
    previous = line;
  }
  return tags;
}

TEST_F(DocsTest, HelpIsAQuickReferenceAndReadsNoInput) {
  const fs::path problems = kExamplesDir / "oresund.txt";
  const Outcome help = gcnav({"--help"}, problems);
  const Outcome h = gcnav({"-h"}, problems);
  EXPECT_EQ(help.exit_code(), 0);
  EXPECT_EQ(help.err, "");
  EXPECT_EQ(h.exit_code(), 0);
  EXPECT_EQ(h.err, "");
  EXPECT_EQ(h.out, help.out);
  EXPECT_EQ(help.out.find("Departure from"), std::string::npos) << "input was read";

  const std::vector<std::string_view> lines = lines_of(help.out, Newline::dropped);
  EXPECT_LE(lines.size(), kMostHelpLines) << help.out;
  for (const std::string_view line : lines) {
    EXPECT_LE(line.size(), kTerminalColumns) << line;
  }
  for (unsigned char c : help.out) {
    EXPECT_TRUE(c == '\n' || (c >= ' ' && c <= '~')) << "not plain ASCII: " << int(c);
  }

  // The synopsis, then every option at the start of a line of its own,
  // followed by what it does on the same line when it has its own
  // description, then six commands to copy, and where the rest is.
  const std::string text = words_of(help.out);
  EXPECT_EQ(text.rfind(
                "SYNOPSIS gcnav [OPTIONS] [INPUT [OUTPUT]] gcnav --help|-h|--version", 0),
            0u)
      << help.out;
  for (const char* option : kOptions) {
    const auto line = std::find_if(lines.begin(), lines.end(), [&](std::string_view l) {
      return l.rfind(std::string("  ") + option, 0) == 0;
    });
    EXPECT_NE(line, lines.end()) << "help lacks a line for " << option;
  }
  for (const char* phrase :
       {"--every=NM Write the waypoint table every NM nautical miles.",
        "--sailings Add the rhumb line and the vertex of the track.",
        "--csv=FILE Write the routes to a GPX, GeoJSON or CSV file.",
        "The manual page (man gcnav) has the rest"}) {
    EXPECT_NE(text.find(phrase), std::string::npos) << "help lacks: " << phrase;
  }
  const auto examples = std::count_if(lines.begin(), lines.end(), [](std::string_view l) {
    return l.rfind("  $ gcnav ", 0) == 0;
  });
  EXPECT_EQ(examples, 6) << help.out;

  // Every option of the manual page is in the quick reference.
  const Outcome page = tool(GCNAV_GROFF, {"-man", "-Tascii", "-P-c", "-P-b", "-P-u",
                                          "-rHY=0", "-rLL=78n", kManualPage.string()});
  ASSERT_EQ(page.exit_code(), 0);
  const std::vector<std::string> tags = manual_option_tags(page.out);
  EXPECT_EQ(tags.size(), std::size(kOptions));
  for (const std::string& tag : tags) {
    EXPECT_NE(std::find(std::begin(kOptions), std::end(kOptions), tag),
              std::end(kOptions))
        << "the manual page has an option the help test does not know: " << tag;
  }
}

// The quick reference is rendered from the manual page: each of its lines
// reads word for word as in the page, but for the last paragraph, which
// sends the reader there.
TEST_F(DocsTest, HelpIsTheManualPageWordForWord) {
  const Outcome page = tool(GCNAV_GROFF, {"-man", "-Tascii", "-P-c", "-P-b", "-P-u",
                                          "-rHY=0", kManualPage.string()});
  ASSERT_EQ(page.exit_code(), 0);
  const std::string manual = words_of(page.out);

  const std::string help = gcnav({"--help"}).out;
  const std::string rest = "The manual page (man gcnav) has the rest";
  const std::size_t rest_at = help.find(rest);
  ASSERT_NE(rest_at, std::string::npos);
  const std::string synopsis_and_options = help.substr(0, rest_at);
  const std::vector<std::string_view> lines =
      lines_of(synopsis_and_options, Newline::dropped);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front(), "SYNOPSIS");
  for (const std::string_view line : lines) {
    EXPECT_NE(manual.find(words_of(line)), std::string::npos)
        << "not in the manual page:\n"
        << line;
  }
}

// --version names three things: gcnav's version, the GeographicLib it was
// built with (the same Debian release as GeodSolve's), and the licence of
// LICENSE.
std::string expected_version_text() {
  const Outcome geodsolve =
      run_gcnav({.args = {"--version"}, .program = "/usr/bin/GeodSolve"});
  const std::string marker = "GeographicLib version ";
  const std::size_t at = geodsolve.out.find(marker);
  if (at == std::string::npos) return {};
  const std::string geographiclib = words_of(geodsolve.out.substr(at + marker.size()));
  const std::string licence_text = read_file(kSourceDir / "LICENSE");
  const std::string licence{lines_of(licence_text, Newline::dropped).at(0)};
  return std::string("gcnav ") + GCNAV_PROJECT_VERSION + "\nBuilt with GeographicLib " +
         geographiclib + "\nLicence: " + licence + "\n";
}

TEST_F(DocsTest, VersionNamesGcnavGeographicLibAndTheLicence) {
  const Outcome version = gcnav({"--version"}, kExamplesDir / "oresund.txt");
  EXPECT_EQ(version.exit_code(), 0);
  EXPECT_EQ(version.err, "");
  EXPECT_EQ(lines_of(version.out, Newline::dropped).at(0),
            std::string("gcnav ") + GCNAV_PROJECT_VERSION);
  const std::string licence = read_file(kSourceDir / "LICENSE");
  EXPECT_EQ(lines_of(licence, Newline::dropped).at(0), "MIT License");
  if (!fs::exists("/usr/bin/GeodSolve"))
    GTEST_SKIP() << "GeodSolve is not installed (Debian: geographiclib-tools)";
  EXPECT_EQ(version.out, expected_version_text());
}

// The newest release in the changelog is the version gcnav says it is; an
// Unreleased section may stand above it.
TEST_F(DocsTest, ChangelogsNewestReleaseIsTheProjectVersion) {
  std::istringstream changelog(read_file(kSourceDir / "CHANGELOG.md"));
  std::string newest;
  for (std::string line; newest.empty() && std::getline(changelog, line);) {
    if (line.starts_with("## [") && !line.starts_with("## [Unreleased]")) {
      newest = line.substr(4, line.find(']') - 4);
    }
  }
  EXPECT_EQ(newest, GCNAV_PROJECT_VERSION);
}

// The Debian package the README names is the one the package preset builds:
// CPack's default name, gcnav_VERSION_ARCH.deb, carries the project version,
// so a release that forgets the README fails here. A name with a wildcard
// (gcnav_*.deb, as apt-get is given it) stays right from one release to the
// next.
TEST_F(DocsTest, ReadmesPackageFileIsTheProjectVersion) {
  const std::string readme = read_file(kSourceDir / "README.md");
  const std::string expected =
      std::string("gcnav_") + GCNAV_PROJECT_VERSION + "_amd64.deb";
  int named = 0;
  for (std::size_t at = readme.find("gcnav_"); at != std::string::npos;
       at = readme.find("gcnav_", at + 1)) {
    const std::size_t end = readme.find(".deb", at);
    if (end == std::string::npos) break;
    const std::string name = readme.substr(at, end + 4 - at);
    if (name.find_first_of(" \n`") != std::string::npos ||
        name.find('*') != std::string::npos)
      continue;
    ++named;
    EXPECT_EQ(name, expected) << "the README names the package " << name;
  }
  EXPECT_GT(named, 0) << "the README names no package file with its version";
}

TEST_F(DocsTest, HelpAndVersionFailWhenTheyCannotBeWritten) {
  for (const char* option : {"--help", "--version"}) {
    const Outcome full = run_gcnav({.args = {option},
                                    .stdout_to = gcnav_test::StdoutTo::file,
                                    .output_file = "/dev/full"});
    EXPECT_EQ(full.exit_code(), 1) << option;
    EXPECT_NE(full.err, "") << option;
  }
}

// Only a first argument that is exactly --help, -h or --version is an option.
TEST_F(DocsTest, EveryOtherArgumentIsAFileName) {
  const fs::path problems = kExamplesDir / "oresund.txt";
  const std::string report = gcnav({problems.string()}).out;
  ASSERT_EQ(report.rfind(gcnav_test::kDepartureLabel, 0), 0u);

  // A file called -h is read as ./-h.
  fs::copy_file(problems, scratch_.path() / "-h");
  const Outcome dash_h = gcnav({"./-h"}, "/dev/null", scratch_.path());
  EXPECT_EQ(dash_h.exit_code(), 0);
  EXPECT_EQ(dash_h.out, report);
  EXPECT_EQ(dash_h.err, "");

  // Near misses of the options are usage errors: nothing is read or written.
  for (const char* word : {"-help", "--HELP", "--help=1", "-v", "-V", "-h "}) {
    const Outcome miss = gcnav({word}, problems, scratch_.path());
    EXPECT_EQ(miss.exit_code(), 2) << word;
    EXPECT_EQ(miss.out, "") << word;
    EXPECT_NE(miss.err.find("see 'gcnav --help'"), std::string::npos) << miss.err;
  }
  // A long option may be shortened while it stays unambiguous.
  EXPECT_EQ(gcnav({"--versio"}).out, gcnav({"--version"}).out);

  // In second place the words name the output file.
  for (const char* word : {"--help", "-h", "--version"}) {
    const Outcome second = gcnav({problems.string(), word}, "/dev/null", scratch_.path());
    EXPECT_EQ(second.exit_code(), 0) << word;
    EXPECT_EQ(second.out, "") << word;
    EXPECT_EQ(read_file(scratch_.path() / word), report) << word;
  }

  // After an option the rest of the command line plays no part.
  const Outcome help = gcnav({"--help"});
  EXPECT_EQ(gcnav({"-h", problems.string(), "out.report"}, problems, scratch_.path()).out,
            help.out);
  EXPECT_FALSE(fs::exists(scratch_.path() / "out.report"));
}

// --- install -------------------------------------------------------------------

TEST_F(DocsTest, InstallPutsGcnavAndItsManualPageWhereTheyBelong) {
  const fs::path prefix = scratch_.path() / "prefix";
  const Outcome install =
      tool(GCNAV_CMAKE, {"--install", GCNAV_BUILD_DIR, "--prefix", prefix.string()});
  ASSERT_EQ(install.exit_code(), 0) << install.out << install.err;

  const fs::path binary = prefix / "bin" / "gcnav";
  const fs::path page = prefix / "share" / "man" / "man1" / "gcnav.1";
  ASSERT_TRUE(fs::exists(binary));
  EXPECT_EQ(access(binary.c_str(), X_OK), 0);
  EXPECT_EQ(read_file(page), read_file(kManualPage));
  const fs::path chart = prefix / "bin" / "gcnav-chart";
  EXPECT_EQ(access(chart.c_str(), X_OK), 0);
  EXPECT_EQ(read_file(chart), read_file(kSourceDir / "tools" / "gcnav-chart"));
  EXPECT_EQ(read_file(prefix / "share" / "man" / "man1" / "gcnav-chart.1"),
            read_file(kChartManualPage));
  EXPECT_EQ(read_file(prefix / "share" / "doc" / "gcnav" / "copyright"),
            read_file(kSourceDir / "LICENSE"));

  const Outcome version = tool(binary, {"--version"});
  EXPECT_EQ(version.exit_code(), 0);
  EXPECT_EQ(version.out, gcnav({"--version"}).out);
  const Outcome example = tool(binary, {(kExamplesDir / "oresund.txt").string()});
  EXPECT_EQ(example.exit_code(), 0);
  EXPECT_EQ(example.out, read_file(kExamplesDir / "oresund.report"));

  // man finds the page under the prefix's manual tree by name.
  if (!have_man()) GTEST_SKIP() << "man is not installed (Debian: man-db)";
  const Outcome shown = man({"-M", (prefix / "share" / "man").string(), "gcnav"});
  EXPECT_EQ(shown.exit_code(), 0) << shown.err;
  EXPECT_EQ(shown.out.rfind("GCNAV(1)", 0), 0u);
}

// --- the packages a fresh machine needs ---------------------------------------

// scripts/install-packages installs only what is missing of a set, each set
// holding the one before it. Shown without installing anything: the dry run
// prints the apt-get commands, and packages can be taken as missing.
TEST_F(DocsTest, InstallPackagesAsksForWhatIsMissingOnly) {
  const fs::path script = kSourceDir / "scripts" / "install-packages";
  const auto install = [&](const std::string& set, const std::string& missing) {
    return run_gcnav({.args = {set},
                      .environment = {"GCNAV_PACKAGES_DRY_RUN=1",
                                      "GCNAV_PACKAGES_ASSUME_MISSING=" + missing},
                      .program = script});
  };
  // What this build needed is installed, so nothing is done.
  const Outcome nothing = install("build", "gmt gpsbabel");
  EXPECT_EQ(nothing.exit_code(), 0);
  EXPECT_EQ(nothing.out, "");
  EXPECT_EQ(nothing.err, "");

  // The packages taken as missing are asked for in the order of the sets,
  // and those of a later set not at all; what else is missing depends on the
  // machine.
  struct Case {
    const char* set;
    const char* missing;
    std::vector<std::string> asked, not_asked;
  };
  const Case cases[] = {
      {"build",
       "libgeographiclib-dev gmt libbenchmark-dev",
       {"libgeographiclib-dev"},
       {"gmt", "libbenchmark-dev"}},
      {"tests",
       "gmt libbenchmark-dev libgtest-dev libgeographiclib-dev",
       {"libgeographiclib-dev", "libgtest-dev", "gmt"},
       {"libbenchmark-dev"}},
      {"ci",
       "libbenchmark-dev gpsbabel g++",
       {"g++", "gpsbabel", "libbenchmark-dev"},
       {}},
  };
  const std::string install_command = "apt-get install -y -qq --no-install-recommends ";
  for (const Case& c : cases) {
    const Outcome dry = install(c.set, c.missing);
    EXPECT_EQ(dry.exit_code(), 0) << c.set;
    const std::vector<std::string_view> commands = lines_of(dry.out, Newline::dropped);
    ASSERT_EQ(commands.size(), 2u) << dry.out;
    EXPECT_NE(commands[0].find("apt-get update"), std::string::npos) << commands[0];
    const std::size_t at = commands[1].find(install_command);
    ASSERT_NE(at, std::string::npos) << commands[1];
    std::vector<std::string> packages;
    std::istringstream words{
        std::string(commands[1].substr(at + install_command.size()))};
    for (std::string word; words >> word;) packages.push_back(word);
    auto next = packages.begin();
    for (const std::string& package : c.asked) {
      next = std::find(next, packages.end(), package);
      EXPECT_NE(next, packages.end())
          << package << " not asked for, in order: " << commands[1];
    }
    for (const std::string& package : c.not_asked) {
      EXPECT_EQ(std::find(packages.begin(), packages.end(), package), packages.end())
          << package << " is not of the set " << c.set;
    }
  }
  for (const char* bad : {"", "release", "--help"}) {
    EXPECT_EQ(install(bad, "").exit_code(), 2) << bad;
  }
}

// --- examples ------------------------------------------------------------------

// The reports in examples/ are what gcnav writes for their problem files
// today, byte for byte.
TEST_F(DocsTest, ExampleReportsAreCurrent) {
  std::vector<fs::path> problems = example_problem_files();
  ASSERT_FALSE(problems.empty());
  const std::vector<fs::path> routes = example_route_files();
  problems.insert(problems.end(), routes.begin(), routes.end());
  for (const fs::path& problem : problems) {
    fs::path report = problem;
    report.replace_extension(".report");
    ASSERT_TRUE(fs::exists(report)) << report;
    const Outcome result = gcnav({problem.string()});
    EXPECT_EQ(result.exit_code(), 0) << problem;
    EXPECT_EQ(result.err, "") << problem;
    EXPECT_TRUE(result.out == read_file(report))
        << report << " is stale: run gcnav " << problem << " " << report;
  }
  for (const auto& entry : fs::directory_iterator(kExamplesDir)) {
    if (entry.path().extension() != ".report") continue;
    fs::path problem = entry.path();
    problem.replace_extension();
    const std::string kind = problem.extension().string();
    const bool with_options = std::any_of(
        std::begin(kOptionReports), std::end(kOptionReports),
        [&](const OptionReport& r) { return kind == std::string(".") + r.kind; });
    if (with_options) problem.replace_extension();
    const bool route =
        std::any_of(std::begin(kRouteExtensions), std::end(kRouteExtensions),
                    [&](const char* extension) {
                      return fs::exists(fs::path(problem).replace_extension(extension));
                    });
    EXPECT_TRUE(route || fs::exists(problem.replace_extension(".txt")))
        << entry.path() << " has no problem file";
  }
}

TEST_F(DocsTest, ExampleReportsWithOptionsAreCurrent) {
  int found = 0;
  for (const fs::path& problem : example_problem_files()) {
    for (const OptionReport& kind : kOptionReports) {
      fs::path report = problem;
      report.replace_extension(std::string(".") + kind.kind + ".report");
      if (!fs::exists(report)) continue;
      ++found;
      std::vector<std::string> args = kind.options;
      args.push_back(problem.string());
      const Outcome result = gcnav(args);
      EXPECT_EQ(result.status, 0) << report;
      EXPECT_TRUE(result.out == read_file(report))
          << report << " is stale: run gcnav with its options on " << problem;
    }
  }
  EXPECT_GT(found, 0);
}

// Each example file is a sequence of whole problems, with the spare empty
// line that the pause before the waypoint table takes after each inverse
// problem, and nothing else: a missing spare line would let the pause eat
// the first character of the next problem.
TEST_F(DocsTest, ExampleFilesHoldWholeProblemsWithTheirSpareLines) {
  for (const fs::path& file : example_problem_files()) {
    const std::string text = read_file(file);
    ASSERT_FALSE(text.empty()) << file;
    ASSERT_EQ(text.back(), '\n') << file;
    const std::vector<std::string_view> lines = lines_of(text, Newline::dropped);
    std::size_t next = 0, problems = 0;
    while (next < lines.size()) {
      ASSERT_LE(next + 4, lines.size()) << file << ": problem cut short";
      EXPECT_FALSE(lines[next].empty()) << file << " line " << next + 1;
      EXPECT_FALSE(lines[next + 1].empty()) << file << " line " << next + 2;
      if (lines[next + 2].empty()) {  // inverse: arrival, then the spare line
        ASSERT_LE(next + 6, lines.size()) << file << ": inverse problem cut short";
        EXPECT_FALSE(lines[next + 3].empty() || lines[next + 4].empty()) << file;
        EXPECT_EQ(lines[next + 5], "") << file << ": no spare line at " << next + 6;
        next += 6;
      } else {  // direct: the distance
        EXPECT_FALSE(lines[next + 3].empty()) << file << " line " << next + 4;
        next += 4;
      }
      ++problems;
    }
    fs::path report = file;
    const std::string echoed = read_file(report.replace_extension(".report"));
    std::size_t departures = 0;
    for (const std::string_view line : lines_of(echoed, Newline::dropped)) {
      departures += line.rfind(gcnav_test::kDepartureLabel, 0) == 0;
    }
    EXPECT_EQ(departures, problems) << file;
  }
}

// Report lines shown in the README and in the manual page are real output of
// the examples, so the documentation cannot show numbers gcnav does not give.
TEST_F(DocsTest, DocumentedReportLinesComeFromTheExamples) {
  std::set<std::string> real_lines;
  for (const fs::path& report : example_reports()) {
    const std::string text = utf8_of_report(read_file(report));
    for (const std::string_view line : lines_of(text, Newline::dropped)) {
      real_lines.insert(words_of(line));
    }
  }
  // Every label, as words followed by the first number; a waypoint line
  // starts with its parenthesis and the kilometres.
  std::vector<std::string> starts = {"( ",         "Rhumb line ",       "Vertex ",
                                     "Composite ", "Limit reached at ", "Limit left at "};
  for (const std::string& label :
       {gcnav_test::kDepartureLabel, gcnav_test::kArrivalLabel,
        gcnav_test::kDistanceLabel, gcnav_test::kDepartureHeadingLabel,
        gcnav_test::kArrivalHeadingLabel, gcnav_test::kArrivalLatitudeLabel,
        gcnav_test::kArrivalLongitudeLabel}) {
    starts.push_back(words_of(label) + " ");
  }
  // The passage plan's lines hold digits but no degree sign.
  const std::string passage_starts[] = {"Time on passage ", "Departure time ",
                                        "Arrival time ", "Voyage of "};
  starts.push_back("Current ");
  const auto is_report_line = [&](const std::string& words) {
    for (const std::string& start : passage_starts) {
      if (words.rfind(start, 0) == 0 &&
          std::isdigit(static_cast<unsigned char>(words[start.size()]))) {
        return true;
      }
    }
    const bool numbers = words.find("\u00B0") != std::string::npos ||
                         (words.rfind(gcnav_test::kDistanceLabel, 0) == 0 &&
                          words.size() > gcnav_test::kDistanceLabel.size() &&
                          std::isdigit(static_cast<unsigned char>(
                              words[gcnav_test::kDistanceLabel.size()])));
    for (const std::string& start : starts) {
      if (numbers && words.rfind(start, 0) == 0) return true;
    }
    return false;
  };

  const Outcome manual = tool(GCNAV_GROFF, {"-man", "-Tutf8", "-P-c", "-P-b", "-P-u",
                                            "-rHY=0", kManualPage.string()});
  ASSERT_EQ(manual.exit_code(), 0);
  const std::pair<std::string, std::string> documents[] = {
      {"README.md", read_file(kSourceDir / "README.md")}, {"docs/gcnav.1", manual.out}};
  for (const auto& [name, text] : documents) {
    int shown = 0;
    for (const std::string_view line : lines_of(text, Newline::dropped)) {
      const std::string words = words_of(line);
      if (!is_report_line(words)) continue;
      ++shown;
      EXPECT_TRUE(real_lines.count(words) == 1)
          << name << " shows a line no example gives:\n"
          << line;
    }
    EXPECT_GT(shown, 0) << name << " shows no report";
  }
}

// The README's commands name example files that exist.
TEST_F(DocsTest, ReadmeNamesExistingExamples) {
  const std::string readme = read_file(kSourceDir / "README.md");
  int named = 0;
  for (std::size_t at = readme.find("examples/"); at != std::string::npos;
       at = readme.find("examples/", at + 1)) {
    std::size_t end = at + 9;
    while (end < readme.size() &&
           (std::isalnum(static_cast<unsigned char>(readme[end])) || readme[end] == '-' ||
            readme[end] == '_' || readme[end] == '.')) {
      ++end;
    }
    std::string name = readme.substr(at, end - at);
    while (!name.empty() && name.back() == '.') name.pop_back();  // end of a sentence
    if (name == "examples/") continue;
    ++named;
    EXPECT_TRUE(fs::exists(kSourceDir / name)) << "README names " << name;
  }
  EXPECT_GT(named, 0);
}

}  // namespace
