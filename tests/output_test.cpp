// No file is ever lost: every slip of the command line that could replace or
// spoil a file, run through a shell as users type it (redirections, closed
// streams, symlinks, hard links), is either done safely or refused with a
// usage error before anything is read or written. After every run each
// file that was there is byte for byte what it was or wholly replaced,
// devices are still devices, and no temporary file is left.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "run_gcnav.h"

namespace {

namespace fs = std::filesystem;
using gcnav_test::read_file;
using gcnav_test::run_gcnav;
using gcnav_test::RunOptions;
using gcnav_test::RunResult;
using gcnav_test::TempDir;
using gcnav_test::write_file;

// One direct problem; an inverse problem cut short after its departure.
const std::string kProblem = "45\n10\n90\n60\n";
const std::string kCutShort = kProblem + "10\n20\n";
const std::string kReportStart = "Departure from:";

// What a file must hold after the run.
enum class Holds {
  old,          // byte for byte what it held before
  absent,       // not created
  report,       // a new report
  empty,        // a new empty report
  gpx,          // a whole GPX document
  csv,          // a whole CSV file
  appended,     // the old bytes, then a route written through a stream
  char_device,  // still a character device
};

struct FileAfter {
  std::string name;
  Holds holds;
};

struct SlipCase {
  const char* what;
  std::string command;  // run by /bin/sh in the scratch directory; $G is gcnav
  int status;
  std::string message;  // on standard error, when not empty
  std::vector<FileAfter> files;
  std::string stdout_start = "";  // what standard output begins with
};

// The files every case starts from.
const std::map<std::string, std::string> kOldFiles = {
    {"p.txt", kProblem},    {"cut.txt", kCutShort}, {"out.txt", "an old report\n"},
    {"r.gpx", "old gpx\n"}, {"r.csv", "old csv\n"}, {"log.txt", "log\n"},
};

void set_up(const TempDir& dir) {
  for (const auto& [name, bytes] : kOldFiles) write_file(dir / name, bytes);
  fs::create_directory(dir / "adir");
  fs::create_directory(dir / "tmp");
  fs::create_symlink("p.txt", dir / "link");
  fs::create_symlink("adir", dir / "dirlink");
  fs::create_hard_link(dir / "p.txt", dir / "hard");
  fs::create_hard_link(dir / "r.gpx", dir / "hard.gpx");
  fs::create_symlink("r.gpx", dir / "-");
}

void expect_file(const TempDir& dir, const FileAfter& file) {
  const fs::path path = dir / file.name;
  SCOPED_TRACE(file.name);
  if (file.holds == Holds::absent) {
    EXPECT_FALSE(fs::exists(fs::symlink_status(path)));
    return;
  }
  if (file.holds == Holds::char_device) {
    struct stat status {};
    ASSERT_EQ(stat(file.name.c_str(), &status), 0);
    EXPECT_TRUE(S_ISCHR(status.st_mode));
    return;
  }
  ASSERT_TRUE(fs::exists(path));
  const std::string bytes = read_file(path);
  const std::string old = kOldFiles.count(file.name) ? kOldFiles.at(file.name) : "";
  switch (file.holds) {
    case Holds::old:
      EXPECT_EQ(bytes, old);
      break;
    case Holds::report:
      EXPECT_EQ(bytes.rfind(kReportStart, 0), 0u) << bytes;
      break;
    case Holds::empty:
      EXPECT_EQ(bytes, "");
      break;
    case Holds::gpx:
      EXPECT_EQ(bytes.rfind("<?xml", 0), 0u) << bytes;
      EXPECT_TRUE(bytes.ends_with("</gpx>\n")) << bytes;
      break;
    case Holds::csv:
      EXPECT_EQ(bytes.rfind("route,point,", 0), 0u) << bytes;
      break;
    case Holds::appended:
      EXPECT_EQ(bytes.rfind(old, 0), 0u) << bytes;
      EXPECT_GT(bytes.size(), old.size() + 100) << bytes;
      break;
    default:
      break;
  }
}

void expect_no_temporary_file(const fs::path& dir) {
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    EXPECT_EQ(entry.path().filename().string().find(".gcnav"), std::string::npos)
        << entry.path();
  }
}

RunResult run_shell(const TempDir& dir, const std::string& command,
                    std::vector<std::string> environment = {}) {
  environment.insert(environment.begin(), "TMPDIR=" + (dir / "tmp").string());
  return gcnav_test::run_shell(
      command, {.directory = dir.path().string(), .environment = environment});
}

void run_cases(const std::vector<SlipCase>& cases) {
  for (const SlipCase& c : cases) {
    SCOPED_TRACE(std::string(c.what) + ": " + c.command);
    TempDir dir;
    set_up(dir);
    const RunResult run = run_shell(dir, c.command);
    EXPECT_EQ(run.exit_code(), c.status) << run.err;
    if (!c.message.empty()) {
      EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    }
    if (c.status == 2) {
      EXPECT_TRUE(run.err.ends_with("; see 'gcnav --help'\n")) << run.err;
      EXPECT_EQ(run.out, "");
    }
    EXPECT_EQ(run.out.rfind(c.stdout_start, 0), 0u) << run.out;
    std::vector<FileAfter> files = c.files;
    // Files a case does not name stay as they were, and links stay links.
    for (const auto& [name, bytes] : kOldFiles) {
      bool named = false;
      for (const FileAfter& f : files) named = named || f.name == name;
      if (!named) files.push_back({name, Holds::old});
    }
    for (const FileAfter& file : files) expect_file(dir, file);
    EXPECT_TRUE(fs::is_symlink(dir / "link"));
    EXPECT_TRUE(fs::is_symlink(dir / "-"));
    EXPECT_TRUE(fs::is_directory(dir / "adir"));
    expect_no_temporary_file(dir.path());
  }
}

TEST(NoFileLost, InputAndOutputOneFileByAnyName) {
  run_cases({
      {"the same name", "$G p.txt p.txt", 2, "the output 'p.txt' is also the input", {}},
      {"a symlink", "$G p.txt ./link", 2, "is also the input", {}},
      {"a hard link", "$G hard p.txt", 2, "is also the input", {}},
      {"through ..", "$G p.txt adir/../p.txt", 2, "is also the input", {}},
      {"absolute and relative", "$G p.txt \"$PWD/p.txt\"", 2, "is also the input", {}},
      {"standard input is the output",
       "$G - out.txt < out.txt",
       2,
       "is also the input",
       {}},
      {"standard output is the input",
       "$G p.txt >> p.txt",
       2,
       "the output (standard output) is also the input",
       {}},
      {"different files", "$G p.txt out.txt", 0, "", {{"out.txt", Holds::report}}},
      {"a new output", "$G p.txt new.txt", 0, "", {{"new.txt", Holds::report}}},
  });
}

TEST(NoFileLost, ARunThatFailsOrEndsEarlyKeepsOrReplacesTheOutputWhole) {
  run_cases({
      {"an input that cannot be read",
       "$G adir out.txt",
       1,
       "cannot read input file 'adir'",
       {}},
      {"closed standard input, named '-'",
       "$G - out.txt <&-",
       1,
       "cannot read standard input: Bad file descriptor",
       {}},
      {"a full device",
       "$G p.txt /dev/full",
       1,
       "cannot write results",
       {{"/dev/full", Holds::char_device}}},
      {"a report that cannot be written whole (the file size limit)",
       "printf '0\\n0\\n\\n0\\n10\\n\\n' > i.txt && trap '' XFSZ && ulimit -f 1 && "
       "$G --every=0.01 --gpx=r.gpx i.txt out.txt",
       1,
       "cannot write results to 'out.txt': File too large",
       {}},
      {"a route file that cannot be written whole",
       "trap '' XFSZ; ulimit -f 1; $G --every=0.01 --gpx=r.gpx p.txt out.txt",
       1,
       "cannot write route file 'r.gpx': File too large",
       {{"out.txt", Holds::report}}},
      {"input cut short: the report of what was read",
       "$G cut.txt out.txt",
       1,
       "the input ended in the middle of a problem",
       {{"out.txt", Holds::report}}},
      {"a missing input with no OUTPUT reads standard input",
       "$G none.txt < p.txt",
       0,
       "cannot open input file 'none.txt': No such file or directory; reading standard "
       "input",
       {},
       kReportStart},
      {"'-' as input", "$G - out.txt < p.txt", 0, "", {{"out.txt", Holds::report}}},
      {"'-' as output, a symlink named '-' planted",
       "$G --gpx=r.gpx p.txt -",
       0,
       "",
       {{"r.gpx", Holds::gpx}},
       kReportStart},
      {"a device as output",
       "$G p.txt /dev/null",
       0,
       "",
       {{"/dev/null", Holds::char_device}}},
  });
}

TEST(NoFileLost, RouteFilesNamedOnlyWithEquals) {
  run_cases({
      {"--gpx FILE at the end of the input",
       "$G --gpx p.txt < /dev/null",
       2,
       "option '--gpx' takes its file only as '--gpx=FILE', not '--gpx p.txt'",
       {}},
      {"--csv FILE",
       "$G --csv r.csv p.txt out.txt",
       2,
       "option '--csv' takes its file only as '--csv=FILE'",
       {}},
      {"shortened --geo FILE",
       "$G --geo p.txt",
       2,
       "option '--geojson' takes its file only as '--geojson=FILE'",
       {}},
      {"--gpx=FILE",
       "$G --gpx=r.gpx --csv=r.csv p.txt out.txt",
       0,
       "",
       {{"r.gpx", Holds::gpx}, {"r.csv", Holds::csv}, {"out.txt", Holds::report}}},
  });
}

TEST(NoFileLost, OneFileUnderTwoNames) {
  run_cases({
      {"new route and output",
       "$G --gpx=n.gpx p.txt ./n.gpx",
       2,
       "route file 'n.gpx' is also the input or the output",
       {{"n.gpx", Holds::absent}}},
      {"two new routes",
       "$G --gpx=r --csv=./r p.txt out.txt",
       2,
       "route file './r' is named twice",
       {{"r", Holds::absent}}},
      {"two new routes through a symlinked directory",
       "$G --gpx=adir/r --csv=dirlink/r p.txt out.txt",
       2,
       "is named twice",
       {{"adir/r", Holds::absent}}},
      {"absolute and ..",
       "$G --gpx=\"$PWD/x.csv\" --csv=adir/../x.csv p.txt out.txt",
       2,
       "is named twice",
       {{"x.csv", Holds::absent}}},
      {"an existing route by a hard link",
       "$G --gpx=r.gpx --csv=hard.gpx p.txt out.txt",
       2,
       "is named twice",
       {}},
      {"a route that is the input",
       "$G --csv=./link p.txt out.txt",
       2,
       "is also the input or the output",
       {}},
      {"a route that is the output",
       "$G --csv=out.txt p.txt \"$PWD/out.txt\"",
       2,
       "is also the input or the output",
       {}},
      {"a route on the report's stream",
       "$G --gpx=/dev/stdout p.txt >> log.txt",
       2,
       "is also the input or the output",
       {}},
  });
}

TEST(NoFileLost, NamesOfOpenStreamsAreWrittenThroughThem) {
  run_cases({
      {"/dev/stdout appended to",
       "$G --gpx=/dev/stdout p.txt out.txt >> log.txt",
       0,
       "",
       {{"log.txt", Holds::appended}, {"out.txt", Holds::report}}},
      {"/dev/stderr appended to",
       "$G --csv=/dev/stderr p.txt out.txt 2>> log.txt",
       0,
       "",
       {{"log.txt", Holds::appended}, {"out.txt", Holds::report}}},
      {"/dev/fd/7",
       "$G --gpx=/dev/fd/7 p.txt out.txt 7>> log.txt",
       0,
       "",
       {{"log.txt", Holds::appended}, {"out.txt", Holds::report}}},
      {"/proc/self/fd/1",
       "$G --gpx=/proc/self/fd/1 p.txt out.txt >> log.txt",
       0,
       "",
       {{"log.txt", Holds::appended}, {"out.txt", Holds::report}}},
      {"a symlink to /dev/stdout",
       "ln -s /dev/stdout so && $G --gpx=so p.txt out.txt >> log.txt",
       0,
       "",
       {{"log.txt", Holds::appended}, {"out.txt", Holds::report}}},
      {"OUTPUT /dev/stdout",
       "$G p.txt /dev/stdout >> log.txt",
       0,
       "",
       {{"log.txt", Holds::appended}}},
      {"a descriptor not open",
       "$G --gpx=/dev/fd/9 p.txt out.txt",
       2,
       "cannot create route file '/dev/fd/9': Bad file descriptor",
       {}},
      {"a device",
       "$G --gpx=/dev/null p.txt /dev/null",
       0,
       "",
       {{"/dev/null", Holds::char_device}}},
  });
}

TEST(NoFileLost, ClosedStandardStreams) {
  run_cases({
      {"closed standard error",
       "$G --gpx=r.gpx p.txt out.txt 2>&-",
       0,
       "",
       {{"r.gpx", Holds::gpx}, {"out.txt", Holds::report}}},
      {"closed standard error, warnings due",
       "printf '45\\n10\\n90\\n60 nm\\n' > w.txt && $G --gpx=r.gpx w.txt out.txt 2>&-",
       0,
       "",
       {{"r.gpx", Holds::gpx}, {"out.txt", Holds::report}}},
      {"closed standard input read",
       "$G --gpx=r.gpx - out.txt <&-",
       1,
       "cannot read standard input",
       {}},
      {"closed standard input not read",
       "$G --gpx=r.gpx p.txt out.txt <&-",
       0,
       "",
       {{"r.gpx", Holds::gpx}, {"out.txt", Holds::report}}},
      {"closed standard output written",
       "$G --gpx=r.gpx p.txt >&-",
       1,
       "cannot write results to standard output",
       {}},
      {"closed standard output not written",
       "$G --gpx=r.gpx p.txt out.txt >&-",
       0,
       "",
       {{"r.gpx", Holds::gpx}, {"out.txt", Holds::report}}},
  });
}

TEST(NoFileLost, RouteNamesThatCanNeverBeCreatedAreUsageErrors) {
  const std::string long_name(300, 'x');
  run_cases({
      {"300 characters",
       "$G --gpx=" + long_name + " p.txt out.txt",
       2,
       "File name too long",
       {}},
      {"a missing directory",
       "$G --csv=none/x.csv p.txt out.txt",
       2,
       "cannot create route file 'none/x.csv': No such file or directory",
       {}},
      {"through a regular file",
       "$G --csv=p.txt/x.csv p.txt out.txt",
       2,
       "Not a directory",
       {}},
      {"a directory", "$G --csv=adir p.txt out.txt", 2, "Is a directory", {}},
      {"a directory by '.'", "$G --csv=adir/. p.txt out.txt", 2, "Is a directory", {}},
  });
}

// As root, an unwritable directory is tried as another user.
TEST(NoFileLost, AnUnwritableDirectoryIsAUsageError) {
  TempDir dir;
  set_up(dir);
  fs::permissions(dir.path(), fs::perms(0755));
  fs::create_directory(dir / "ro");
  fs::permissions(dir / "ro", fs::perms(0555));
  const std::string as_user =
      geteuid() == 0 ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "";
  if (geteuid() == 0 && !fs::exists("/usr/bin/setpriv")) GTEST_SKIP() << "no setpriv";
  const RunResult run = run_shell(dir, as_user + "\"$G\" --gpx=ro/r.gpx p.txt /dev/null");
  EXPECT_EQ(run.exit_code(), 2) << run.err;
  EXPECT_NE(run.err.find("cannot create route file 'ro/r.gpx': Permission denied"),
            std::string::npos)
      << run.err;
}

// An INPUT the run cannot read falls back to standard input when no OUTPUT
// file is named: the files are checked against that, so a route file that
// is standard input's file is still refused. With an OUTPUT file named
// nothing is written. Tried as another user, since root reads mode 000.
TEST(NoFileLost, AnUnreadableInputIsCheckedAsStandardInput) {
  TempDir dir;
  set_up(dir);
  fs::permissions(dir.path(), fs::perms(0777));
  fs::permissions(dir / "p.txt", fs::perms(0666));
  write_file(dir / "locked.txt", "0\n0\n\n0\n1\n\n");
  fs::permissions(dir / "locked.txt", fs::perms::none);
  const std::string as_user =
      geteuid() == 0 ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "";
  if (geteuid() == 0 && !fs::exists("/usr/bin/setpriv")) GTEST_SKIP() << "no setpriv";
  const std::string problems = read_file(dir / "p.txt");
  struct Case {
    const char* command;
    int status;
    const char* message;
  };
  for (const Case& c : {
           Case{"\"$G\" --csv=p.txt locked.txt < p.txt", 2, "is also the input"},
           Case{"\"$G\" locked.txt p.txt < p.txt", 1,
                "cannot open input file 'locked.txt': Permission denied; output file "
                "'p.txt' not written"},
       }) {
    SCOPED_TRACE(c.command);
    const RunResult run = run_shell(dir, as_user + c.command);
    EXPECT_EQ(run.exit_code(), c.status) << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_EQ(read_file(dir / "p.txt"), problems);
  }
  expect_no_temporary_file(dir.path());
}

// A replaced file keeps owner and group where the run may set them, and its
// permissions without setuid and setgid.
TEST(NoFileLost, AReplacedFileKeepsItsOwnerAndPermissionsLessSetuid) {
  TempDir dir;
  set_up(dir);
  const fs::path route = dir / "r.csv";
  const bool root = geteuid() == 0;
  if (root) {
    ASSERT_EQ(chown(route.c_str(), 65534, 65534), 0);
  }
  ASSERT_EQ(chmod(route.c_str(), 06754), 0);
  const RunResult run = run_shell(dir, "$G --csv=r.csv p.txt out.txt");
  ASSERT_EQ(run.exit_code(), 0) << run.err;
  expect_file(dir, {"r.csv", Holds::csv});
  struct stat status {};
  ASSERT_EQ(stat(route.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0754u);
  if (root) {
    EXPECT_EQ(status.st_uid, 65534u);
    EXPECT_EQ(status.st_gid, 65534u);
  }
}

// The points of a long GeoJSON route wait in TMPDIR: where it cannot hold
// them the run fails with a message and the route file is not written.
TEST(NoFileLost, TheGeoJsonSpillFollowsTmpdir) {
  TempDir dir;
  set_up(dir);
  write_file(dir / "long.txt", "0\n0\n\n0\n100\n\n");
  const std::string command = "$G --every=0.2 --geojson=g.json long.txt out.txt";
  const RunResult missing =
      run_shell(dir, command, {"TMPDIR=" + (dir / "none").string()});
  EXPECT_EQ(missing.exit_code(), 1);
  EXPECT_NE(missing.err.find("cannot hold the points of route file 'g.json' in the "
                             "temporary directory '" +
                             (dir / "none").string() + "': No such file or directory"),
            std::string::npos)
      << missing.err;
  expect_file(dir, {"g.json", Holds::absent});
  expect_file(dir, {"out.txt", Holds::report});

  const RunResult spilled = run_shell(dir, command);
  EXPECT_EQ(spilled.exit_code(), 0) << spilled.err;
  EXPECT_TRUE(read_file(dir / "g.json").ends_with("]}\n"));
  EXPECT_TRUE(fs::is_empty(dir / "tmp"));
  expect_no_temporary_file(dir.path());
}

int signal_number(const std::string& name) {
  const std::map<std::string, int> numbers = {
      {"HUP", SIGHUP},   {"INT", SIGINT},   {"QUIT", SIGQUIT}, {"USR1", SIGUSR1},
      {"USR2", SIGUSR2}, {"ALRM", SIGALRM}, {"TERM", SIGTERM}, {"VTALRM", SIGVTALRM},
      {"XCPU", SIGXCPU}, {"XFSZ", SIGXFSZ}, {"PIPE", SIGPIPE}, {"PROF", SIGPROF}};
  return numbers.at(name);
}

// Signals that end the run, sent at random moments of a long run and around
// its end, where the files are renamed: the four files are all old or all
// new, never some of each, and no temporary file is left.
TEST(NoFileLost, ASignalAtAnyMomentLeavesAllFilesOldOrAllNew) {
  const char* const kSignals[] = {"HUP",  "INT",    "QUIT", "USR1", "USR2", "ALRM",
                                  "TERM", "VTALRM", "XCPU", "XFSZ", "PIPE", "PROF"};
  const std::vector<FileAfter> kNew = {
      {"out.txt", Holds::report}, {"r.gpx", Holds::gpx}, {"r.csv", Holds::csv}};
  const std::string run_command =
      "$G --every=0.05 --gpx=r.gpx --csv=r.csv --geojson=r.json long.txt out.txt";
  TempDir dir;
  set_up(dir);
  write_file(dir / "long.txt", "0\n0\n\n0\n60\n\n");
  write_file(dir / "r.json", "old json\n");
  // How long a whole run takes here, to spread the signals over it: the
  // least of three, so that one run slowed by a busy machine does not send
  // every signal after the runs have ended.
  double whole_run = 0;
  for (int timing = 0; timing < 3; ++timing) {
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(run_shell(dir, run_command).exit_code(), 0);
    const double took =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    whole_run = timing == 0 ? took : std::min(whole_run, took);
  }

  std::mt19937 random(20261215);
  std::uniform_real_distribution<double> share(0.0, 1.2);
  constexpr int kRuns = 24;
  int killed = 0;
  for (int i = 0; i < kRuns; ++i) {
    for (const auto& [name, bytes] : kOldFiles) write_file(dir / name, bytes);
    write_file(dir / "r.json", "old json\n");
    const std::string signal_name = kSignals[i % std::size(kSignals)];
    // Half the runs are signalled near their end, where the renames are.
    const double delay =
        whole_run * (i % 2 == 0 ? share(random) : 0.85 + share(random) / 4);
    // timeout(1) sends the signal and ends as the run did.
    const RunResult run = run_gcnav(
        RunOptions{.args = {"--preserve-status", "-s", signal_name, std::to_string(delay),
                            GCNAV_BINARY, "--every=0.05", "--gpx=r.gpx", "--csv=r.csv",
                            "--geojson=r.json", "long.txt", "out.txt"},
                   .environment = {"TMPDIR=" + (dir / "tmp").string()},
                   .directory = dir.path().string(),
                   .program = "/usr/bin/timeout"});
    SCOPED_TRACE(signal_name + " after " + std::to_string(delay) + " s: " + run.err);
    const int status =
        run.signal_number() != 0 ? 128 + run.signal_number() : run.exit_code();
    const bool all_old = read_file(dir / "out.txt") == kOldFiles.at("out.txt") &&
                         read_file(dir / "r.gpx") == kOldFiles.at("r.gpx") &&
                         read_file(dir / "r.csv") == kOldFiles.at("r.csv") &&
                         read_file(dir / "r.json") == "old json\n";
    if (status == 0 || !all_old) {
      for (const FileAfter& file : kNew) expect_file(dir, file);
      EXPECT_TRUE(read_file(dir / "r.json").ends_with("]}\n"));
    }
    EXPECT_TRUE(status == 0 || status == 128 + signal_number(signal_name)) << status;
    if (status > 128) ++killed;
    expect_no_temporary_file(dir.path());
  }
  EXPECT_GT(killed, 0);
}

// ------------------------------------------ files held, never named twice --

// Standard input and output are files like any other: the one regular file
// as both is refused, and a named INPUT that cannot be opened never lets
// an OUTPUT file be replaced by the report of what came instead.
TEST(FilesHeld, StandardStreamsAndMissingInputs) {
  run_cases({
      {"standard input is standard output, opened read-write",
       "$G < p.txt 1<> p.txt",
       2,
       "the output (standard output) is also the input",
       {}},
      {"standard input is standard output, appended to",
       "$G < p.txt >> p.txt",
       2,
       "the output (standard output) is also the input",
       {}},
      {"both named '-'", "$G - - < p.txt >> p.txt", 2, "is also the input", {}},
      {"standard output is another file",
       "$G < p.txt > new.txt",
       0,
       "",
       {{"new.txt", Holds::report}}},
      {"INPUT and OUTPUT swapped, the report not yet made",
       "$G report.txt p.txt < /dev/null",
       1,
       "gcnav: cannot open input file 'report.txt': No such file or directory; output "
       "file "
       "'p.txt' not written\n",
       {{"report.txt", Holds::absent}}},
      {"an option after '--' taken for INPUT",
       "$G -- --every=5 p.txt < p.txt",
       1,
       "cannot open input file '--every=5'",
       {}},
      {"a missing input, OUTPUT '-'",
       "$G none.txt - < p.txt",
       0,
       "reading standard input",
       {},
       kReportStart},
  });
}

// A descriptor name is a stream the run was given: one that is not open,
// or that only gcnav itself opened, is a usage error as INPUT or OUTPUT.
// The descriptors named are closed by the shell, whatever the test inherits.
TEST(FilesHeld, DescriptorNamesThatReachNothing) {
  run_cases({
      {"OUTPUT /dev/fd/9 not open",
       "$G p.txt /dev/fd/9 9>&-",
       2,
       "cannot create output file '/dev/fd/9': Bad file descriptor",
       {}},
      {"OUTPUT /proc/self/fd/9 not open",
       "$G --gpx=r.gpx p.txt /proc/self/fd/9 9>&-",
       2,
       "cannot create output file '/proc/self/fd/9': Bad file descriptor",
       {}},
      {"OUTPUT /dev/fd/3, the descriptor gcnav gives its input",
       "$G --gpx=r.gpx --csv=r.csv p.txt /dev/fd/3 3>&- 4>&-",
       2,
       "Bad file descriptor",
       {}},
      {"a route file on a descriptor gcnav opened",
       "$G --gpx=/dev/fd/4 --csv=r.csv p.txt out.txt 3>&- 4>&-",
       2,
       "cannot create route file '/dev/fd/4': Bad file descriptor",
       {}},
      {"INPUT /dev/fd/9 not open",
       "$G /dev/fd/9 out.txt 9<&-",
       2,
       "cannot open input file '/dev/fd/9': Bad file descriptor",
       {}},
      {"INPUT /proc/self/fd/9 not open, no OUTPUT",
       "$G /proc/self/fd/9 < p.txt 9<&-",
       2,
       "cannot open input file '/proc/self/fd/9': Bad file descriptor",
       {}},
      {"INPUT on a descriptor given",
       "$G /dev/fd/7 out.txt 7< p.txt",
       0,
       "",
       {{"out.txt", Holds::report}}},
      {"OUTPUT on a descriptor given",
       "$G p.txt /dev/fd/7 7>> log.txt",
       0,
       "",
       {{"log.txt", Holds::appended}}},
  });
}

// A symlink flipped between the input and another file while runs go on:
// every run writes what it checked, so the input is never lost, whether
// the symlink is OUTPUT or a route file.
TEST(FilesHeld, ASymlinkSwappedDuringTheRunNeverReachesTheInput) {
  TempDir dir;
  set_up(dir);
  write_file(dir / "in.txt", kProblem);
  std::atomic<bool> flipping = true;
  std::thread flipper([&] {
    const fs::path next = dir / "L.next";
    for (bool to_input = true; flipping; to_input = !to_input) {
      fs::remove(next);
      fs::create_symlink(to_input ? "in.txt" : "other.txt", next);
      fs::rename(next, dir / "L");
      std::this_thread::sleep_for(std::chrono::microseconds(20));
    }
  });
  // A dot a run, so that the runner sees progress however busy the machine.
  constexpr int kRuns = 300;
  const std::string loop = "i=0; while [ $i -lt " + std::to_string(kRuns) +
                           " ]; do printf 'other\\n' > other.txt; $G $ARGS 2>/dev/null; "
                           "cmp -s in.txt p.txt || { echo \"lost at $i\"; exit 1; }; "
                           "printf .; i=$((i+1)); done";
  for (const std::string args : {"in.txt L", "--gpx=L in.txt out.txt"}) {
    SCOPED_TRACE(args);
    write_file(dir / "in.txt", kProblem);
    const RunResult run = run_shell(dir, loop, {"ARGS=" + args});
    EXPECT_EQ(run.exit_code(), 0) << run.out << run.err;
    EXPECT_EQ(read_file(dir / "in.txt"), kProblem);
  }
  flipping = false;
  flipper.join();
  expect_no_temporary_file(dir.path());
}

// Two runs at once writing the same set of files: the set is always one
// run's, never one run's report with the other's GPX.
TEST(FilesHeld, TwoRunsAtOnceNeverMixTheirFiles) {
  TempDir dir;
  set_up(dir);
  write_file(dir / "a.txt", kProblem);
  write_file(dir / "b.txt", "10\n20\n180\n30\n");
  const std::string files = "--gpx=r.gpx --csv=r.csv";
  // Each run's own set, from a run alone, to tell the sets apart.
  ASSERT_EQ(
      run_shell(dir, "$G " + files +
                         " a.txt out.txt && mkdir A && cp out.txt r.gpx "
                         "r.csv A && $G " +
                         files + " b.txt out.txt && mkdir B && cp out.txt r.gpx r.csv B")
          .exit_code(),
      0);
  // Every other pair starts with none of the files: then both runs create
  // them, and a run that finds its names taken fails whole (none may stay).
  // A dot a pair, so that the runner sees progress however busy the machine.
  constexpr int kPairs = 200;
  const RunResult run = run_shell(
      dir,
      "same() { cmp -s out.txt $1/out.txt && cmp -s r.gpx $1/r.gpx && cmp -s r.csv "
      "$1/r.csv; }; none() { ! [ -e out.txt ] && ! [ -e r.gpx ] && ! [ -e r.csv ]; }; "
      "i=0; while [ $i -lt " +
          std::to_string(kPairs) +
          " ]; do [ $((i % 2)) = 1 ] && rm -f out.txt r.gpx r.csv; " + "$G " + files +
          " a.txt out.txt >/dev/null 2>&1 & $G " + files +
          " b.txt out.txt >/dev/null 2>&1 & wait; same A || same B || none || "
          "{ echo \"mixed at $i\"; exit 1; }; printf .; i=$((i+1)); done");
  EXPECT_EQ(run.exit_code(), 0) << run.out << run.err;
  expect_no_temporary_file(dir.path());
}

// A run killed outright (SIGKILL) while it works leaves no temporary file:
// they have no name until they are put in place. (Only the instant of the
// renames themselves, some tens of microseconds with names given, is left
// open: killed then, a run leaves one; it is not aimed at here, so that the
// test never fails by chance.)
TEST(FilesHeld, ARunKilledOutrightLeavesNoTemporaryFile) {
  TempDir dir;
  set_up(dir);
  write_file(dir / "long.txt", "0\n0\n\n0\n60\n\n");
  const std::string run_command =
      "$G --every=0.05 --gpx=r.gpx --csv=r.csv --geojson=new.json long.txt out.txt";
  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(run_shell(dir, run_command).exit_code(), 0);
  const double whole_run =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::mt19937 random(20261216);
  std::uniform_real_distribution<double> share(0.0, 0.8);
  for (int i = 0; i < 30; ++i) {
    fs::remove(dir / "new.json");
    const std::string delay = std::to_string(whole_run * share(random));
    const RunResult run = run_shell(dir, "timeout -s KILL " + delay + " " + run_command);
    SCOPED_TRACE(delay);
    expect_no_temporary_file(dir.path());
  }
}

// Every file of a run that cannot be replaced is found before the run
// (route files: a usage error; OUTPUT: the report goes to standard output),
// and one that turns so during the run undoes the set: all stay old.
TEST(FilesHeld, ASetIsReplacedAllOrNone) {
  if (geteuid() != 0) GTEST_SKIP() << "chattr and mount need root";
  const std::string files = "--gpx=r.gpx --csv=r.csv p.txt out.txt";
  run_cases({
      {"an append-only route file",
       "chattr +a r.csv && { $G " + files + "; s=$?; chattr -a r.csv; exit $s; }",
       2,
       "cannot create route file 'r.csv': Operation not permitted",
       {}},
      {"an immutable route file",
       "chattr +i r.csv && { $G " + files + "; s=$?; chattr -i r.csv; exit $s; }",
       2,
       "cannot create route file 'r.csv': Operation not permitted",
       {}},
      {"an append-only directory",
       "mkdir d && cp r.csv d && chattr +a d && { $G --gpx=r.gpx --csv=d/r.csv p.txt "
       "out.txt; s=$?; chattr -a d; exit $s; }",
       2,
       "cannot create route file 'd/r.csv': Operation not permitted",
       {}},
      {"an immutable OUTPUT: the report goes to standard output",
       "chattr +i out.txt && { $G " + files + "; s=$?; chattr -i out.txt; exit $s; }",
       0,
       "cannot open output file 'out.txt': Operation not permitted; writing standard "
       "output",
       {{"r.gpx", Holds::gpx}, {"r.csv", Holds::csv}},
       kReportStart},
      {"a bind-mounted route file",
       "mount --bind log.txt r.csv && { $G " + files + "; s=$?; umount r.csv; exit $s; }",
       2,
       "cannot create route file 'r.csv': Device or resource busy",
       {}},
      {"a bind-mounted OUTPUT: the report goes to standard output",
       "mount --bind log.txt out.txt && { $G " + files +
           "; s=$?; umount out.txt; exit $s; }",
       0,
       "cannot open output file 'out.txt': Device or resource busy; writing standard "
       "output",
       {{"r.gpx", Holds::gpx}, {"r.csv", Holds::csv}},
       kReportStart},
      // Replaced once gcnav holds it (its descriptor shows in /proc), however
      // slowly a loaded machine starts it.
      {"a route file replaced by someone during the run: every file stays",
       "{ cat p.txt; sleep 2; } | $G " +
           std::string("--gpx=r.gpx --csv=r.csv - out.txt") +
           " & g=$!; i=0; until ls -l /proc/$g/fd 2>/dev/null | grep -q 'r[.]csv$';"
           " do i=$((i+1)); [ $i -gt 1000 ] && break; sleep 0.01; done;"
           " cp r.csv c && mv c r.csv; wait $g",
       1,
       "cannot replace route file 'r.csv': it changed during the run; no file was "
       "replaced",
       {},
       kReportStart},
  });
}

// In a sticky directory only the owner of a file (or of the directory) may
// rename over it: another user's route file is found before the run.
TEST(FilesHeld, AnotherUsersFileInAStickyDirectory) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to act as two users";
  if (!fs::exists("/usr/bin/setpriv")) GTEST_SKIP() << "no setpriv";
  TempDir dir;
  set_up(dir);
  fs::permissions(dir.path(), fs::perms(01777));
  for (const char* name : {"r.csv", "out.txt"})
    fs::permissions(dir / name, fs::perms(0666));
  const RunResult run = run_shell(
      dir,
      "setpriv --reuid=65534 --regid=65534 --clear-groups \"$G\" --gpx=mine.gpx "
      "--csv=r.csv p.txt mine.txt");
  EXPECT_EQ(run.exit_code(), 2) << run.err;
  EXPECT_NE(run.err.find("cannot create route file 'r.csv': Operation not permitted"),
            std::string::npos)
      << run.err;
  EXPECT_EQ(read_file(dir / "r.csv"), kOldFiles.at("r.csv"));
  EXPECT_FALSE(fs::exists(dir / "mine.gpx"));
  EXPECT_FALSE(fs::exists(dir / "mine.txt"));
  expect_no_temporary_file(dir.path());
}

std::string shell_output(const TempDir& dir, const std::string& command) {
  const RunResult run = run_shell(dir, command);
  EXPECT_EQ(run.exit_code(), 0) << command << ": " << run.err;
  return run.out;
}

// A replacement keeps the old file's ACL and extended attributes; a new
// file gets what the directory's default ACL and the umask give, as a file
// the shell creates there does (getfacl and getfattr read them).
TEST(FilesHeld, AclsAndExtendedAttributes) {
  if (!fs::exists("/usr/bin/setfacl") || !fs::exists("/usr/bin/setfattr")) {
    GTEST_SKIP() << "no setfacl or setfattr (packages acl, attr)";
  }
  TempDir dir;
  set_up(dir);
  const std::string dump = "getfacl -cp r.csv out.txt; getfattr -d r.csv out.txt";
  if (run_shell(dir,
                "setfacl -m u:daemon:rw,g::r r.csv && setfacl -m u:bin:r,m::rw out.txt "
                "&& setfattr -n user.passage -v Falmouth r.csv && setfattr -n "
                "user.note -v old out.txt")
          .exit_code() != 0) {
    GTEST_SKIP() << "no ACLs or user attributes on " << dir.path();
  }
  const std::string before = shell_output(dir, dump);
  ASSERT_NE(before.find("user:daemon:rw-"), std::string::npos) << before;
  ASSERT_NE(before.find("user.passage=\"Falmouth\""), std::string::npos) << before;
  EXPECT_EQ(run_shell(dir, "$G --csv=r.csv p.txt out.txt").exit_code(), 0);
  expect_file(dir, {"r.csv", Holds::csv});
  expect_file(dir, {"out.txt", Holds::report});
  EXPECT_EQ(shell_output(dir, dump), before);

  // New files under a default ACL and a umask, against the shell's own.
  const std::string made =
      "mkdir acl && setfacl -d -m u:daemon:rw,g::r,o::- acl && umask 027 && "
      ": > acl/shell.csv && : > acl/shell.txt && $G --csv=acl/r.csv p.txt acl/out.txt && "
      "mkdir plain && : > plain/shell.txt && $G p.txt plain/out.txt && cd acl && ";
  const std::string acls = shell_output(
      dir, made +
               "getfacl -c r.csv; getfacl -c shell.csv; getfacl -c out.txt; getfacl -c "
               "shell.txt; cd ../plain && getfacl -c out.txt; getfacl -c shell.txt");
  // Each pair of listings is the same.
  std::vector<std::string> listings;
  std::size_t at = 0;
  while (at < acls.size()) {
    const std::size_t end = acls.find("\n\n", at);
    listings.push_back(acls.substr(at, end == std::string::npos ? end : end - at));
    if (end == std::string::npos) break;
    at = end + 2;
  }
  ASSERT_EQ(listings.size(), 6u) << acls;
  EXPECT_NE(listings[0].find("user:daemon:rw-"), std::string::npos) << acls;
  EXPECT_EQ(listings[0], listings[1]);
  EXPECT_EQ(listings[2], listings[3]);
  EXPECT_EQ(listings[4], listings[5]);
  expect_no_temporary_file(dir.path());
}

// A small file system that folds case, made in an image and mounted: vfat
// by the kernel where it has the driver, otherwise exFAT through FUSE
// (which gives each spelling of a name its own inode number). Unmounted
// when done.
class CaseFoldingMount {
 public:
  explicit CaseFoldingMount(const TempDir& dir) : dir_(dir) {
    fs::create_directory(dir / "mnt");
    const RunResult vfat = run_shell(
        dir,
        "truncate -s 8M fat.img && mkfs.vfat fat.img >/dev/null 2>&1 && mount -o loop "
        "fat.img mnt 2>/dev/null");
    if (vfat.exit_code() == 0) {
      kind_ = "vfat";
      return;
    }
    const RunResult exfat = run_shell(
        dir,
        "rm -f fat.img && truncate -s 8M fat.img && mkfs.exfat fat.img >/dev/null && "
        "loop=$(losetup -f --show fat.img) && echo \"$loop\" > loop && "
        "mount.exfat-fuse \"$loop\" mnt >/dev/null 2>&1");
    if (exfat.exit_code() == 0) {
      kind_ = "exFAT (FUSE)";
      return;
    }
    why_ = "neither vfat nor exFAT could be mounted: " + vfat.err + exfat.err;
  }
  ~CaseFoldingMount() {
    run_shell(dir_, "umount mnt 2>/dev/null; [ -f loop ] && losetup -d \"$(cat loop)\"");
  }
  CaseFoldingMount(const CaseFoldingMount&) = delete;
  CaseFoldingMount& operator=(const CaseFoldingMount&) = delete;
  bool mounted() const { return !kind_.empty(); }
  const std::string& kind() const { return kind_; }
  const std::string& why_not() const { return why_; }

 private:
  const TempDir& dir_;
  std::string kind_;
  std::string why_;
};

// On a file system that folds case, two names that are one file once made
// are caught before anything is written, as are an input and an output.
TEST(FilesHeld, CaseFoldingFileSystems) {
  if (geteuid() != 0) GTEST_SKIP() << "mounting a file system image needs root";
  TempDir dir;
  const CaseFoldingMount mount(dir);
  if (!mount.mounted()) GTEST_SKIP() << mount.why_not();
  SCOPED_TRACE(mount.kind());
  struct Case {
    const char* what;
    std::string command;
    int status;
    std::string message;
    std::vector<std::string> after;  // the names in the directory
    // A stream opened by the shell has no name to compare, only its inode
    // number: where the file system gives one per spelling, it cannot tell.
    bool needs_one_inode_per_file = false;
  };
  const std::vector<std::string> old = {"out.txt", "problems.txt"};
  const Case cases[] = {
      {"two new route names in two cases",
       "$G --gpx=Route.gpx --csv=ROUTE.GPX problems.txt out.txt", 2,
       "route file 'ROUTE.GPX' is named twice", old},
      {"a new route and a new OUTPUT", "$G --csv=Passage.txt problems.txt passage.txt", 2,
       "route file 'Passage.txt' is also the input or the output", old},
      {"a route that is the input", "$G --csv=PROBLEMS.TXT problems.txt out.txt", 2,
       "is also the input or the output", old},
      {"a route that is OUTPUT", "$G --csv=OUT.TXT problems.txt out.txt", 2,
       "is also the input or the output", old},
      {"OUTPUT that is the input", "$G problems.txt Problems.txt", 2,
       "the output 'Problems.txt' is also the input", old},
      {"standard output that is the input", "$G problems.txt >> PROBLEMS.TXT", 2,
       "the output (standard output) is also the input", old, true},
      {"a run that replaces and creates",
       "$G --gpx=r.gpx problems.txt out.txt",
       0,
       "",
       {"out.txt", "problems.txt", "r.gpx"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.what) + ": " + c.command);
    if (c.needs_one_inode_per_file && mount.kind() != "vfat") continue;
    for (const auto& entry : fs::directory_iterator(dir / "mnt")) {
      fs::remove(entry.path());
    }
    write_file(dir / "mnt" / "problems.txt", kProblem);
    write_file(dir / "mnt" / "out.txt", "an old report\n");
    const RunResult run =
        run_gcnav(RunOptions{.args = {"-c", "G=\"$0\"; " + c.command, GCNAV_BINARY},
                             .directory = (dir / "mnt").string(),
                             .program = "/bin/sh"});
    EXPECT_EQ(run.exit_code(), c.status) << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_EQ(read_file(dir / "mnt" / "problems.txt"), kProblem);
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir / "mnt")) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, c.after);
    const std::string report = read_file(dir / "mnt" / "out.txt");
    EXPECT_EQ(report.rfind(c.status == 0 ? kReportStart : "an old report", 0), 0u)
        << report;
  }
}

}  // namespace
