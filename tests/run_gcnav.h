// Running the real gcnav binary as its users run it: with files, pipes and a
// pseudo-terminal, capturing every byte it writes and how it ended. The same
// runner starts the other tools a user meets (groff, man, cmake --install):
// set `program`.
//
// Every run starts from a clean locale: the LANG, LC_* and LOCPATH variables
// of the test's own environment are removed, so the child runs in the "C"
// locale unless a test sets one with `environment` ("NAME=value" entries).
// A run that makes no progress for kRunTimeoutMs (or the run's own
// `stall_ms`) is killed and reported as timed out, so a program waiting for input it will
// never get fails the test instead of hanging it. With standard input and output on files
// the only progress left to see is the end of the run, so there the watchdog bounds the
// whole run; it tells a hang from a slow machine and measures no speed.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace gcnav_test {

// Small problem files and the reports expected of them, side by side.
inline const std::filesystem::path kFixtures =
    std::filesystem::path(GCNAV_SOURCE_DIR) / "tests" / "fixtures";

inline constexpr int kRunTimeoutMs = 30000;
// An oracle may work a while before its first line (Python writes its output
// in one block at the end): it is given longer, still under ctest's timeout.
inline constexpr int kOracleTimeoutMs = 300000;
inline constexpr int kExecFailed = 127;

struct RunResult {
  std::string out;       // standard output, when it was a pipe
  std::string err;       // standard error
  std::string terminal;  // what the pseudo-terminal showed (terminal runs only)
  int status = -1;       // wait status
  bool timed_out = false;

  int exit_code() const { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }
  int signal_number() const { return WIFSIGNALED(status) ? WTERMSIG(status) : 0; }
};

// Where the child's standard output goes in a plain run.
enum class StdoutTo {
  pipe,                 // read by the test
  file,                 // RunOptions::output_file, created or truncated
  closed,               // file descriptor 1 closed, as with ">&-"
  pipe_without_reader,  // a pipe whose read end is already closed
};

struct RunOptions {
  std::vector<std::string> args{};         // after the program name
  std::string input{};                     // bytes on standard input (a pipe)
  std::filesystem::path input_file{};      // instead: standard input is this file
  std::vector<std::string> environment{};  // "NAME=value", set after the cleanup
  std::string directory{};                 // working directory; empty: unchanged
  StdoutTo stdout_to = StdoutTo::pipe;
  std::filesystem::path output_file{};           // with StdoutTo::file
  std::filesystem::path program = GCNAV_BINARY;  // the executable run
  int stall_ms = kRunTimeoutMs;                  // no progress this long: killed
};

struct TerminalOptions {
  std::vector<std::string> args{};
  std::string typed{};  // bytes typed at the terminal; "\x04" (^D) ends the input
  std::vector<std::string> environment{};
  bool stdout_to_pipe = false;  // results to a pipe while the user types
};

inline std::string read_file(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file),
                     std::istreambuf_iterator<char>());
}

inline void write_file(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Whether a line keeps its newline.
enum class Newline { kept, dropped };

// The lines of a text, by default each with its newline; the last may have
// none. The lines are views of `text`, which must outlive them (a temporary
// string is refused).
inline std::vector<std::string_view> lines_of(std::string_view text,
                                              Newline newline = Newline::kept) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    const std::size_t length = end == std::string_view::npos ? text.size() : end + 1;
    std::string_view line = text.substr(0, length);
    if (newline == Newline::dropped && line.ends_with('\n')) line.remove_suffix(1);
    lines.push_back(line);
    text.remove_prefix(length);
  }
  return lines;
}
std::vector<std::string_view> lines_of(std::string&&, Newline = Newline::kept) = delete;

// Every line of a report that begins with `start`, in order, without its
// newline.
inline std::vector<std::string> lines_starting(std::string_view report,
                                               std::string_view start) {
  std::vector<std::string> found;
  for (const std::string_view line : lines_of(report, Newline::dropped)) {
    if (line.starts_with(start)) found.emplace_back(line);
  }
  return found;
}

// A fresh directory under the system's temporary directory, removed with
// everything in it when the object goes.
class TempDir {
 public:
  TempDir() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "gcnav-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~TempDir() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

namespace detail {

// In the child, between fork and exec: the environment, the directory, and
// the default action for SIGPIPE (an ignored signal stays ignored across exec,
// and the test ignores it while it feeds the child).
[[noreturn]] inline void exec_program(const std::filesystem::path& program,
                                      const std::vector<std::string>& args,
                                      const std::vector<std::string>& environment,
                                      const std::string& directory) {
  static const char* const kLocaleVariables[] = {
      "LANG",       "LANGUAGE",    "LC_ALL",       "LC_CTYPE",       "LC_NUMERIC",
      "LC_COLLATE", "LC_MESSAGES", "LC_MONETARY",  "LC_TIME",        "LC_ADDRESS",
      "LC_NAME",    "LC_PAPER",    "LC_TELEPHONE", "LC_MEASUREMENT", "LC_IDENTIFICATION",
      "LOCPATH"};
  for (const char* name : kLocaleVariables) unsetenv(name);
  for (const std::string& entry : environment) {
    const std::size_t equals = entry.find('=');
    if (equals == std::string::npos) continue;
    setenv(entry.substr(0, equals).c_str(), entry.substr(equals + 1).c_str(), 1);
  }
  if (!directory.empty() && chdir(directory.c_str()) != 0) _exit(kExecFailed);
  signal(SIGPIPE, SIG_DFL);

  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  execv(program.c_str(), argv.data());
  _exit(kExecFailed);
}

// In the child: puts the named file on `fd`, or ends the child.
inline void redirect(int fd, const std::filesystem::path& path, int flags) {
  const int file = open(path.c_str(), flags, 0644);
  if (file < 0 || dup2(file, fd) < 0) _exit(kExecFailed);
  if (file != fd) close(file);
}

struct Sink {
  int fd;
  std::string* bytes;
};

// Feeds `input` to input_fd (when it is not -1) while collecting every sink
// until each reaches its end (end of file, or EIO on a terminal master whose
// other side is closed). A pipe for input is closed once written; a terminal
// master, which is also a sink, stays open. Returns false after a stall of
// stall_ms.
inline bool pump(int input_fd, bool input_is_sink, const std::string& input,
                 std::vector<Sink> sinks, int stall_ms = kRunTimeoutMs) {
  std::size_t written = 0;
  bool feeding = input_fd >= 0;
  if (feeding) fcntl(input_fd, F_SETFL, fcntl(input_fd, F_GETFL) | O_NONBLOCK);
  auto stop_feeding = [&] {
    feeding = false;
    if (!input_is_sink) close(input_fd);
  };
  if (feeding && input.empty()) stop_feeding();

  while (!sinks.empty() || feeding) {
    std::vector<pollfd> polled;
    for (const Sink& sink : sinks) polled.push_back(pollfd{sink.fd, POLLIN, 0});
    if (feeding && !input_is_sink) polled.push_back(pollfd{input_fd, POLLOUT, 0});
    if (feeding && input_is_sink) polled.front().events |= POLLOUT;

    const int ready = poll(polled.data(), polled.size(), stall_ms);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return false;

    for (const pollfd& p : polled) {
      if (feeding && p.fd == input_fd && (p.revents & (POLLOUT | POLLERR))) {
        const ssize_t count =
            write(input_fd, input.data() + written, input.size() - written);
        if (count > 0) written += static_cast<std::size_t>(count);
        if ((count < 0 && errno != EAGAIN && errno != EINTR) || written == input.size()) {
          stop_feeding();
        }
      }
    }
    for (const pollfd& p : polled) {
      if (!(p.revents & (POLLIN | POLLHUP | POLLERR))) continue;
      for (auto sink = sinks.begin(); sink != sinks.end(); ++sink) {
        if (sink->fd != p.fd) continue;
        char buffer[4096];
        const ssize_t count = read(sink->fd, buffer, sizeof buffer);
        if (count > 0) {
          sink->bytes->append(buffer, static_cast<std::size_t>(count));
        } else if (count == 0 || (errno != EAGAIN && errno != EINTR)) {
          if (sink->fd == input_fd) feeding = false;
          close(sink->fd);
          sinks.erase(sink);
        }
        break;
      }
    }
  }
  return true;
}

// The test must survive writing to a child that has stopped reading.
class IgnoreSigpipe {
 public:
  IgnoreSigpipe() { previous_ = signal(SIGPIPE, SIG_IGN); }
  ~IgnoreSigpipe() { signal(SIGPIPE, previous_); }
  IgnoreSigpipe(const IgnoreSigpipe&) = delete;
  IgnoreSigpipe& operator=(const IgnoreSigpipe&) = delete;

 private:
  void (*previous_)(int);
};

inline void finish(pid_t child, bool completed, RunResult* result) {
  if (!completed) {
    kill(child, SIGKILL);
    result->timed_out = true;
  }
  while (waitpid(child, &result->status, 0) < 0 && errno == EINTR) {
  }
}

}  // namespace detail

// Runs the program (gcnav unless told otherwise) with standard error on a
// pipe, and standard input and output on pipes or files as the options say.
inline RunResult run_gcnav(const RunOptions& options) {
  detail::IgnoreSigpipe ignore_sigpipe;
  RunResult result;
  const bool input_from_file = !options.input_file.empty();
  const bool output_on_pipe = options.stdout_to == StdoutTo::pipe ||
                              options.stdout_to == StdoutTo::pipe_without_reader;
  int in[2] = {-1, -1}, out[2] = {-1, -1}, err[2];
  if (pipe(err) != 0) return result;
  if (!input_from_file && pipe(in) != 0) return result;
  if (output_on_pipe && pipe(out) != 0) return result;
  if (options.stdout_to == StdoutTo::pipe_without_reader) {
    close(out[0]);
    out[0] = -1;
  }

  const pid_t child = fork();
  if (child == 0) {
    if (input_from_file) {
      detail::redirect(STDIN_FILENO, options.input_file, O_RDONLY);
    } else {
      dup2(in[0], STDIN_FILENO);
    }
    dup2(err[1], STDERR_FILENO);
    if (options.stdout_to == StdoutTo::closed) {
      close(STDOUT_FILENO);
    } else if (options.stdout_to == StdoutTo::file) {
      detail::redirect(STDOUT_FILENO, options.output_file, O_WRONLY | O_CREAT | O_TRUNC);
    } else {
      dup2(out[1], STDOUT_FILENO);
    }
    for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) {
      if (fd > STDERR_FILENO) close(fd);
    }
    detail::exec_program(options.program, options.args, options.environment,
                         options.directory);
  }
  if (in[0] >= 0) close(in[0]);
  close(err[1]);
  if (out[1] >= 0) close(out[1]);

  std::vector<detail::Sink> sinks{{err[0], &result.err}};
  if (out[0] >= 0) sinks.push_back({out[0], &result.out});
  const bool completed =
      detail::pump(in[1], false, options.input, sinks, options.stall_ms);
  detail::finish(child, completed, &result);
  return result;
}

struct ShellOptions {
  std::string input{};                     // bytes on standard input (a pipe)
  std::string directory{};                 // working directory; empty: unchanged
  std::vector<std::string> environment{};  // "NAME=value", set after the cleanup
  int stall_ms = kRunTimeoutMs;
};

// A command line run by /bin/sh as a user types it, with the runner's clean
// locale and watchdog: standard output and error captured apart, the exit
// status kept. $G in the command names the gcnav under test.
inline RunResult run_shell(const std::string& command, const ShellOptions& options = {}) {
  return run_gcnav(RunOptions{.args = {"-c", "G=\"$0\"; " + command, GCNAV_BINARY},
                              .input = options.input,
                              .environment = options.environment,
                              .directory = options.directory,
                              .program = "/bin/sh",
                              .stall_ms = options.stall_ms});
}

// An oracle's command line (GeodSolve, RhumbSolve, a Python check) on
// `input`: what it writes on standard output. What it says on standard error
// is shown with the test's output, as a shell would show it.
inline std::string oracle_output(const std::string& command,
                                 const std::string& input = {}) {
  const RunResult run =
      run_shell(command, ShellOptions{.input = input, .stall_ms = kOracleTimeoutMs});
  if (!run.err.empty()) std::fprintf(stderr, "%s: %s", command.c_str(), run.err.c_str());
  return run.out;
}

// The terminal settings of a fresh pseudo-terminal, with echo turned off (so
// that what comes back is only what gcnav writes) and output post-processing
// turned off (so that "\n" is not shown as "\r\n"). Input stays canonical:
// lines reach gcnav when Enter is typed, and ^D at the start of a line is the
// end of the input.
inline termios quiet_terminal_settings() {
  termios settings{};
  int master = -1, slave = -1;
  if (openpty(&master, &slave, nullptr, nullptr, nullptr) == 0) {
    tcgetattr(slave, &settings);
    close(master);
    close(slave);
  }
  settings.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHOE | ECHOK | ECHONL | ECHOCTL);
  settings.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  return settings;
}

// Runs gcnav on a pseudo-terminal (forkpty): the terminal is its standard
// input and, unless stdout_to_pipe, its standard output; standard error goes
// to a pipe so that it does not mix with the screen.
inline RunResult run_gcnav_on_terminal(const TerminalOptions& options) {
  detail::IgnoreSigpipe ignore_sigpipe;
  RunResult result;
  int err[2], out[2] = {-1, -1};
  if (pipe(err) != 0) return result;
  if (options.stdout_to_pipe && pipe(out) != 0) return result;

  termios settings = quiet_terminal_settings();
  winsize size{};
  size.ws_row = 24;
  size.ws_col = 80;
  int master = -1;
  const pid_t child = forkpty(&master, nullptr, &settings, &size);
  if (child < 0) return result;
  if (child == 0) {
    dup2(err[1], STDERR_FILENO);
    if (options.stdout_to_pipe) dup2(out[1], STDOUT_FILENO);
    for (int fd : {err[0], err[1], out[0], out[1]}) {
      if (fd > STDERR_FILENO) close(fd);
    }
    detail::exec_program(GCNAV_BINARY, options.args, options.environment, "");
  }
  close(err[1]);
  if (out[1] >= 0) close(out[1]);

  std::vector<detail::Sink> sinks{{master, &result.terminal}, {err[0], &result.err}};
  if (out[0] >= 0) sinks.push_back({out[0], &result.out});
  const bool completed = detail::pump(master, true, options.typed, sinks);
  detail::finish(child, completed, &result);
  return result;
}

// A locale whose decimal point is a comma, for showing that gcnav reads and
// writes numbers with a point whatever the user's locale. de_DE.UTF-8 is used
// when installed; otherwise it is compiled with localedef once into
// test-locales beside the gcnav binary, by way of a temporary directory
// renamed into place, so that test processes running at the same time never
// see half a locale. `locpath` is the directory to name in LOCPATH (empty for
// an installed locale); `name` is empty when no such locale can be had.
struct CommaLocale {
  std::string locpath;
  std::string name;
};

inline const CommaLocale& comma_locale() {
  static TempDir staging;
  static const CommaLocale locale = [] {
    const std::string name = "de_DE.UTF-8";
    auto has_comma = [&](const std::filesystem::path& locpath) {
      if (!locpath.empty()) setenv("LOCPATH", locpath.c_str(), 1);
      bool comma = false;
      if (std::setlocale(LC_NUMERIC, name.c_str()) != nullptr) {
        comma = std::strcmp(std::localeconv()->decimal_point, ",") == 0;
      }
      std::setlocale(LC_NUMERIC, "C");
      unsetenv("LOCPATH");
      return comma;
    };
    if (has_comma({})) return CommaLocale{"", name};

    const std::filesystem::path cache =
        std::filesystem::path(GCNAV_BINARY).parent_path() / "test-locales";
    if (has_comma(cache)) return CommaLocale{cache.string(), name};
    const std::string command =
        "localedef -i de_DE -f UTF-8 '" + (staging / name).string() + "' >/dev/null 2>&1";
    // localedef may exit non-zero for mere warnings; the locale decides.
    if (std::system(command.c_str()) == -1 || !has_comma(staging.path())) {
      return CommaLocale{};
    }
    std::error_code renamed;
    std::filesystem::rename(staging.path(), cache, renamed);
    return CommaLocale{(!renamed && has_comma(cache) ? cache : staging.path()).string(),
                       name};
  }();
  return locale;
}

// The environment entries that select the comma locale in a run, or an empty
// list when it cannot be had.
inline std::vector<std::string> comma_locale_environment() {
  const CommaLocale& locale = comma_locale();
  if (locale.name.empty()) return {};
  std::vector<std::string> environment{"LC_ALL=" + locale.name};
  if (!locale.locpath.empty()) environment.push_back("LOCPATH=" + locale.locpath);
  return environment;
}

}  // namespace gcnav_test
