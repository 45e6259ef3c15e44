// gcnav as a user meets it: the manual page under groff and man, --help and
// --version, the install step, and the examples with their stored reports.
// Everything here runs the real binary or the real tool.
#include <fcntl.h>
#include <sys/wait.h>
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
#include <utility>
#include <vector>

#include "gtest/gtest.h"

namespace {

namespace fs = std::filesystem;

const fs::path kSourceDir = GCNAV_SOURCE_DIR;
const fs::path kManualPage = kSourceDir / "docs" / "gcnav.1";
const fs::path kExamplesDir = kSourceDir / "examples";

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct Outcome {
  int status = -1;  // exit status, or -1 when the program did not exit
  std::string out;
  std::string err;
};

struct Command {
  std::vector<std::string> argv;                           // argv[0] is the path
  fs::path stdin_file = "/dev/null";                       // standard input
  fs::path stdout_file{};                                  // empty: captured
  fs::path cwd{};                                          // empty: unchanged
  std::vector<std::pair<std::string, std::string>> env{};  // added to the environment
};

// Runs a command to its end with its streams on files, so that no pipe can
// fill up and the output is never a terminal.
Outcome run(const Command& command, const fs::path& scratch) {
  const fs::path out_path =
      command.stdout_file.empty() ? scratch / "stdout" : command.stdout_file;
  const fs::path err_path = scratch / "stderr";
  const pid_t pid = fork();
  if (pid == 0) {
    const int in = open(command.stdin_file.c_str(), O_RDONLY);
    const int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || err < 0) _exit(127);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    if (!command.cwd.empty() && chdir(command.cwd.c_str()) != 0) _exit(127);
    for (const auto& [name, value] : command.env) setenv(name.c_str(), value.c_str(), 1);
    std::vector<char*> argv;
    for (const std::string& arg : command.argv)
      argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  int wait_status = 0;
  waitpid(pid, &wait_status, 0);
  Outcome result;
  result.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1;
  if (command.stdout_file.empty()) result.out = read_file(out_path);
  result.err = read_file(err_path);
  return result;
}

// Words separated by single blanks: compares text whatever its line breaks,
// justification or tabs.
std::string words_of(const std::string& text) {
  std::istringstream in(text);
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

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::vector<fs::path> example_problem_files() {
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(kExamplesDir)) {
    if (entry.path().extension() == ".txt") files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

class DocsTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::path(testing::TempDir()) / "gcnav-docs-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    scratch_ = pattern;
  }
  void TearDown() override { fs::remove_all(scratch_); }

  Outcome gcnav(std::vector<std::string> args, fs::path stdin_file = "/dev/null",
                fs::path cwd = {}) {
    args.insert(args.begin(), GCNAV_BINARY);
    return run({.argv = args, .stdin_file = stdin_file, .cwd = cwd}, scratch_);
  }

  // A man command as a user at a UTF-8 terminal 80 columns wide runs it.
  Outcome man(std::vector<std::string> args) {
    args.insert(args.begin(), GCNAV_MAN);
    return run({.argv = args,
                .env = {{"LC_ALL", "C.UTF-8"},
                        {"MANWIDTH", "80"},
                        {"MANPAGER", "cat"},
                        {"PAGER", "cat"},
                        // man-db's seccomp filter fails in some containers.
                        {"MAN_DISABLE_SECCOMP", "1"}}},
               scratch_);
  }

  fs::path scratch_;
};

bool have_man() { return !std::string(GCNAV_MAN).empty(); }

constexpr const char* kManualSections[] = {"NAME",         "SYNOPSIS", "DESCRIPTION",
                                           "INPUT FORMAT", "OUTPUT",   "EXIT STATUS",
                                           "EXAMPLES"};

// --- the manual page ---------------------------------------------------------

TEST_F(DocsTest, ManualPagePassesGroffWithAllWarningsOn) {
  const Outcome groff =
      run({.argv = {GCNAV_GROFF, "-man", "-ww", "-z", kManualPage.string()}}, scratch_);
  EXPECT_EQ(groff.status, 0);
  EXPECT_EQ(groff.err, "");
}

TEST_F(DocsTest, ManualPageRendersWithManAndHasEverySection) {
  if (!have_man()) GTEST_SKIP() << "man is not installed (Debian: man-db)";
  const Outcome page = man({"-l", kManualPage.string()});
  EXPECT_EQ(page.status, 0);
  EXPECT_EQ(page.err, "");
  EXPECT_EQ(page.out.rfind("GCNAV(1)", 0), 0u) << page.out.substr(0, 200);
  const std::vector<std::string> lines = lines_of(page.out);
  for (const char* section : kManualSections) {
    EXPECT_NE(std::find(lines.begin(), lines.end(), section), lines.end())
        << "no section heading " << section;
  }
  // A request or escape that the formatter did not understand shows through
  // as a backslash or as a line that starts with a dot.
  EXPECT_EQ(page.out.find('\\'), std::string::npos);
  for (const std::string& line : lines) {
    EXPECT_NE(words_of(line).rfind('.', 0), 0u) << line;
  }
}

// --- --help and --version ----------------------------------------------------

TEST_F(DocsTest, HelpTellsHowGcnavIsUsedAndReadsNoInput) {
  const fs::path problems = kExamplesDir / "oresund.txt";
  const Outcome help = gcnav({"--help"}, problems);
  const Outcome h = gcnav({"-h"}, problems);
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.err, "");
  EXPECT_EQ(h.status, 0);
  EXPECT_EQ(h.err, "");
  EXPECT_EQ(h.out, help.out);
  EXPECT_EQ(help.out.find("Departure from"), std::string::npos) << "input was read";

  // What a user must learn from it: the command line, the problem format,
  // the two modes and the exit statuses.
  const std::string text = words_of(help.out);
  for (const char* phrase :
       {"gcnav [OPTIONS] [INPUT [OUTPUT]]", "One value per line", "departure latitude",
        "departure longitude",
        "heading at departure, or an empty line for the inverse problem", "d.m.s",
        "40.42.30 is 40 degrees 42 minutes 30 seconds", "leading minus sign",
        "the letter S on a latitude line", "W on a longitude line",
        "decimal number of nautical miles", "spare empty line after each inverse problem",
        "When the output is a terminal, gcnav prompts for every value",
        "echoes each problem before its result", "EXIT STATUS",
        "0 All problems were read",
        "1 The input ended in the middle of a problem or could not be read",
        "or the results could not be written", "--strict", "--angles=dotted|degrees"}) {
    EXPECT_NE(text.find(phrase), std::string::npos) << "help lacks: " << phrase;
  }
  for (unsigned char c : help.out) {
    EXPECT_TRUE(c == '\n' || (c >= ' ' && c <= '~')) << "not plain ASCII: " << int(c);
  }
}

// The usage text is rendered from the manual page: every section of it reads
// word for word as the same section of the page.
TEST_F(DocsTest, HelpIsTheManualPageWordForWord) {
  const Outcome page = run({.argv = {GCNAV_GROFF, "-man", "-Tascii", "-P-c", "-P-b",
                                     "-P-u", "-rHY=0", kManualPage.string()}},
                           scratch_);
  ASSERT_EQ(page.status, 0);
  const std::string manual = words_of(page.out);

  std::vector<std::string> sections;
  for (const std::string& line : lines_of(gcnav({"--help"}).out)) {
    if (!line.empty() && line[0] != ' ')
      sections.push_back(line);
    else if (!sections.empty())
      sections.back() += "\n" + line;
  }
  ASSERT_FALSE(sections.empty());
  EXPECT_EQ(sections.front().rfind("SYNOPSIS\n", 0), 0u);
  for (const std::string& section : sections) {
    EXPECT_NE(manual.find(words_of(section)), std::string::npos)
        << "not in the manual page:\n"
        << section;
  }
}

TEST_F(DocsTest, VersionIsTheProjectVersion) {
  const Outcome version = gcnav({"--version"}, kExamplesDir / "oresund.txt");
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, std::string("gcnav ") + GCNAV_PROJECT_VERSION + "\n");
  EXPECT_EQ(version.err, "");
}

TEST_F(DocsTest, HelpAndVersionFailWhenTheyCannotBeWritten) {
  for (const char* option : {"--help", "--version"}) {
    const Outcome full =
        run({.argv = {GCNAV_BINARY, option}, .stdout_file = "/dev/full"}, scratch_);
    EXPECT_EQ(full.status, 1) << option;
    EXPECT_NE(full.err, "") << option;
  }
}

// Only a first argument that is exactly --help, -h or --version is an option.
TEST_F(DocsTest, EveryOtherArgumentIsAFileName) {
  const fs::path problems = kExamplesDir / "oresund.txt";
  const std::string report = gcnav({problems.string()}).out;
  ASSERT_EQ(report.rfind("Departure from:", 0), 0u);

  // A file called -h is read as ./-h.
  fs::copy_file(problems, scratch_ / "-h");
  const Outcome dash_h = gcnav({"./-h"}, "/dev/null", scratch_);
  EXPECT_EQ(dash_h.status, 0);
  EXPECT_EQ(dash_h.out, report);
  EXPECT_EQ(dash_h.err, "");

  // Near misses of the options are usage errors: nothing is read or written.
  for (const char* word : {"-help", "--HELP", "--help=1", "-v", "-V", "-h "}) {
    const Outcome miss = gcnav({word}, problems, scratch_);
    EXPECT_EQ(miss.status, 2) << word;
    EXPECT_EQ(miss.out, "") << word;
    EXPECT_NE(miss.err.find("see 'gcnav --help'"), std::string::npos) << miss.err;
  }
  // A long option may be shortened while it stays unambiguous.
  EXPECT_EQ(gcnav({"--versio"}).out, gcnav({"--version"}).out);

  // In second place the words name the output file.
  for (const char* word : {"--help", "-h", "--version"}) {
    const Outcome second = gcnav({problems.string(), word}, "/dev/null", scratch_);
    EXPECT_EQ(second.status, 0) << word;
    EXPECT_EQ(second.out, "") << word;
    EXPECT_EQ(read_file(scratch_ / word), report) << word;
  }

  // After an option the rest of the command line plays no part.
  const Outcome help = gcnav({"--help"});
  EXPECT_EQ(gcnav({"-h", problems.string(), "out.report"}, problems, scratch_).out,
            help.out);
  EXPECT_FALSE(fs::exists(scratch_ / "out.report"));
}

// --- install -------------------------------------------------------------------

TEST_F(DocsTest, InstallPutsGcnavAndItsManualPageWhereTheyBelong) {
  const fs::path prefix = scratch_ / "prefix";
  const Outcome install = run(
      {.argv = {GCNAV_CMAKE, "--install", GCNAV_BUILD_DIR, "--prefix", prefix.string()}},
      scratch_);
  ASSERT_EQ(install.status, 0) << install.out << install.err;

  const fs::path binary = prefix / "bin" / "gcnav";
  const fs::path page = prefix / "share" / "man" / "man1" / "gcnav.1";
  ASSERT_TRUE(fs::exists(binary));
  EXPECT_EQ(access(binary.c_str(), X_OK), 0);
  EXPECT_EQ(read_file(page), read_file(kManualPage));

  const Outcome version = run({.argv = {binary.string(), "--version"}}, scratch_);
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, std::string("gcnav ") + GCNAV_PROJECT_VERSION + "\n");
  const Outcome example =
      run({.argv = {binary.string(), (kExamplesDir / "oresund.txt").string()}}, scratch_);
  EXPECT_EQ(example.status, 0);
  EXPECT_EQ(example.out, read_file(kExamplesDir / "oresund.report"));

  // man finds the page under the prefix's manual tree by name.
  if (!have_man()) GTEST_SKIP() << "man is not installed (Debian: man-db)";
  const Outcome shown = man({"-M", (prefix / "share" / "man").string(), "gcnav"});
  EXPECT_EQ(shown.status, 0) << shown.err;
  EXPECT_EQ(shown.out.rfind("GCNAV(1)", 0), 0u);
}

// --- examples ------------------------------------------------------------------

// The reports in examples/ are what gcnav writes for their problem files
// today, byte for byte.
TEST_F(DocsTest, ExampleReportsAreCurrent) {
  const std::vector<fs::path> problems = example_problem_files();
  ASSERT_FALSE(problems.empty());
  for (const fs::path& problem : problems) {
    fs::path report = problem;
    report.replace_extension(".report");
    ASSERT_TRUE(fs::exists(report)) << report;
    const Outcome result = gcnav({problem.string()});
    EXPECT_EQ(result.status, 0) << problem;
    EXPECT_EQ(result.err, "") << problem;
    EXPECT_TRUE(result.out == read_file(report))
        << report << " is stale: run gcnav " << problem << " " << report;
  }
  for (const auto& entry : fs::directory_iterator(kExamplesDir)) {
    if (entry.path().extension() != ".report") continue;
    fs::path problem = entry.path();
    EXPECT_TRUE(fs::exists(problem.replace_extension(".txt")))
        << entry.path() << " has no problem file";
  }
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
    const std::vector<std::string> lines = lines_of(text);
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
    for (const std::string& line : lines_of(echoed)) {
      departures += line.rfind("Departure from:", 0) == 0;
    }
    EXPECT_EQ(departures, problems) << file;
  }
}

// Report lines shown in the README and in the manual page are real output of
// the examples, so the documentation cannot show numbers gcnav does not give.
TEST_F(DocsTest, DocumentedReportLinesComeFromTheExamples) {
  std::set<std::string> real_lines;
  for (const fs::path& problem : example_problem_files()) {
    fs::path report = problem;
    for (const std::string& line :
         lines_of(utf8_of_report(read_file(report.replace_extension(".report"))))) {
      real_lines.insert(words_of(line));
    }
  }
  const auto is_report_line = [](const std::string& words) {
    const bool numbers = words.find("\u00B0") != std::string::npos ||
                         (words.rfind("Distance ", 0) == 0 && words.size() > 9 &&
                          words[9] >= '0' && words[9] <= '9');
    for (const char* start :
         {"Departure from:", "Arrival at", "Distance ", "Heading of ", "( "}) {
      if (numbers && words.rfind(start, 0) == 0) return true;
    }
    return false;
  };

  const Outcome manual = run({.argv = {GCNAV_GROFF, "-man", "-Tutf8", "-P-c", "-P-b",
                                       "-P-u", "-rHY=0", kManualPage.string()}},
                             scratch_);
  ASSERT_EQ(manual.status, 0);
  const std::pair<std::string, std::string> documents[] = {
      {"README.md", read_file(kSourceDir / "README.md")}, {"docs/gcnav.1", manual.out}};
  for (const auto& [name, text] : documents) {
    int shown = 0;
    for (const std::string& line : lines_of(text)) {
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
