#include "output.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace gcnav {
namespace {

// --------------------------------------------------- standard descriptors --

bool descriptor_open(int fd) { return fcntl(fd, F_GETFD) != -1 || errno != EBADF; }

// ---------------------------------------------------------------- signals --

// Temporary files still to be removed should a signal end the run: plain
// pointers, which the handler may read. The report, three route files and
// the spill file while it still has a name.
constexpr int kMostTemporaries = 8;
const char* volatile pending_temporaries[kMostTemporaries] = {};
bool handlers_installed = false;

// Every signal whose default action ends the process (SIGKILL aside,
// which cannot be caught): those sent to it, and those of a fault in it.
constexpr int kEndingSignals[] = {
    SIGHUP,  SIGINT,    SIGQUIT, SIGABRT, SIGUSR1,   SIGUSR2, SIGPIPE, SIGALRM,
    SIGTERM, SIGSTKFLT, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGIO,   SIGPWR,
};
constexpr int kFaultSignals[] = {SIGILL, SIGTRAP, SIGBUS, SIGFPE, SIGSEGV, SIGSYS};

// Under the sanitizers a fault is theirs to report: their handlers stay.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

template <typename Visit>
void for_each_ending_signal(Visit visit) {
  for (const int signal_number : kEndingSignals) visit(signal_number);
  if (!kSanitized) {
    for (const int signal_number : kFaultSignals) visit(signal_number);
  }
  for (int signal_number = SIGRTMIN; signal_number <= SIGRTMAX; ++signal_number) {
    visit(signal_number);
  }
}

sigset_t ending_signals() {
  sigset_t set;
  sigemptyset(&set);
  for_each_ending_signal([&set](int signal_number) { sigaddset(&set, signal_number); });
  return set;
}

void remove_temporaries_and_die(int signal_number) {
  for (const char* volatile& path : pending_temporaries) {
    if (path != nullptr) unlink(path);
  }
  signal(signal_number, SIG_DFL);
  raise(signal_number);
}

void remove_temporaries_on_signals() {
  if (handlers_installed) return;
  handlers_installed = true;
  const sigset_t all = ending_signals();
  struct sigaction action {};
  action.sa_handler = remove_temporaries_and_die;
  action.sa_mask = all;  // one cleanup at a time
  // One call per signal: the handler is set, and taken back at once where
  // the signal was ignored (no signal can come between in that case).
  for_each_ending_signal([&action](int signal_number) {
    struct sigaction old {};
    if (sigaction(signal_number, &action, &old) == 0 && old.sa_handler == SIG_IGN) {
      sigaction(signal_number, &old, nullptr);
    }
  });
}

void remember_temporary(const std::string& path) {
  remove_temporaries_on_signals();
  for (const char* volatile& pending : pending_temporaries) {
    if (pending == nullptr) {
      pending = path.c_str();
      return;
    }
  }
}

void forget_temporary(const std::string& path) {
  for (const char* volatile& pending : pending_temporaries) {
    if (pending == path.c_str()) pending = nullptr;
  }
}

// ------------------------------------------------------------ where names --

// Where a name leads: an open descriptor of this process, an existing
// file, or a name not yet taken in an existing directory.
struct Place {
  int stream = -1;  // the descriptor the name reaches, or -1
  bool exists = false;
  struct stat status {};  // of the stream or the file, when it exists
  std::string path;       // the file, its symlinks resolved
  struct stat directory {};
  std::string base;  // the last component of `path`
};

constexpr int kMostSymlinks = 40;  // as the kernel follows them
constexpr long kProcSuperMagic = 0x9fa0;

// /proc/PID/fd and /proc/PID/task/TID/fd of this process: the entries are
// its open descriptors.
bool is_own_descriptor_directory(const std::string& directory) {
  struct statfs filesystem {};
  if (statfs(directory.c_str(), &filesystem) != 0 ||
      static_cast<long>(filesystem.f_type) != kProcSuperMagic) {
    return false;
  }
  const std::string own = "/proc/" + std::to_string(getpid()) + "/";
  return directory.starts_with(own) && directory.ends_with("/fd");
}

bool descriptor_number(const std::string& text, int* fd) {
  if (text.empty() || text.size() > 9) return false;
  int value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  *fd = value;
  return true;
}

void split(const std::string& path, std::string* directory, std::string* base) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) {
    *directory = ".";
    *base = path;
  } else {
    *directory = slash == 0 ? "/" : path.substr(0, slash);
    *base = path.substr(slash + 1);
  }
}

std::string joined(const std::string& directory, const std::string& base) {
  return directory.ends_with('/') ? directory + base : directory + "/" + base;
}

// Follows `name` to its place; 0 or the reason it leads nowhere (errno).
int find_place(const char* name, Place* place) {
  if (name[0] == '\0') return ENOENT;
  std::string path = name;
  for (int hop = 0; hop <= kMostSymlinks; ++hop) {
    std::string directory_name;
    std::string base;
    split(path, &directory_name, &base);
    if (base.empty() || base == "." || base == "..") {
      struct stat status {};
      return stat(path.c_str(), &status) != 0 ? errno
             : S_ISDIR(status.st_mode)        ? EISDIR
                                              : ENOTDIR;
    }
    char* resolved = realpath(directory_name.c_str(), nullptr);
    if (resolved == nullptr) return errno;
    const std::string directory = resolved;
    std::free(resolved);
    if (stat(directory.c_str(), &place->directory) != 0) return errno;
    if (!S_ISDIR(place->directory.st_mode)) return ENOTDIR;
    if (is_own_descriptor_directory(directory)) {
      int fd = -1;
      if (!descriptor_number(base, &fd) || fstat(fd, &place->status) != 0) return EBADF;
      place->stream = fd;
      place->exists = true;
      return 0;
    }
    const std::string full = joined(directory, base);
    struct stat status {};
    if (lstat(full.c_str(), &status) != 0) {
      if (errno != ENOENT) return errno;
      place->path = full;
      place->base = base;
      place->exists = false;
      return 0;
    }
    if (!S_ISLNK(status.st_mode)) {
      place->path = full;
      place->base = base;
      place->exists = true;
      place->status = status;
      return 0;
    }
    char target[PATH_MAX];
    const ssize_t length = readlink(full.c_str(), target, sizeof target);
    if (length < 0) return errno;
    if (static_cast<std::size_t>(length) >= sizeof target) return ENAMETOOLONG;
    const std::string link(target, static_cast<std::size_t>(length));
    path = link.starts_with('/') ? link : joined(directory, link);
  }
  return ELOOP;
}

// A standard stream as a place.
Place stream_place(int fd) {
  Place place;
  place.stream = fd;
  place.exists = fstat(fd, &place.status) == 0;
  return place;
}

// Writing two outputs into one of these loses one of them; a terminal or a
// device takes both.
bool spoils(const struct stat& status) {
  return S_ISREG(status.st_mode) || S_ISFIFO(status.st_mode) || S_ISSOCK(status.st_mode);
}

bool same_place(const Place& a, const Place& b) {
  if (a.exists && b.exists) {
    return a.status.st_dev == b.status.st_dev && a.status.st_ino == b.status.st_ino;
  }
  if (a.exists || b.exists) return false;
  return a.directory.st_dev == b.directory.st_dev &&
         a.directory.st_ino == b.directory.st_ino && a.base == b.base;
}

bool outputs_collide(const Place& a, const Place& b) {
  return same_place(a, b) && (!a.exists || spoils(a.status));
}

// The input falls back to standard input when its file cannot be opened
// (missing, or not readable by this run): the files are then checked
// against what is really read, standard input.
Place input_place(const char* name) {
  Place place;
  if (names_standard_stream(name) || find_place(name, &place) != 0 || !place.exists ||
      faccessat(AT_FDCWD, name, R_OK, AT_EACCESS) != 0) {
    return stream_place(STDIN_FILENO);
  }
  return place;
}

int creation_error(const Place& place);

// The output falls back to standard output when its file cannot be made.
Place output_place(const char* name) {
  Place place;
  if (names_standard_stream(name) || find_place(name, &place) != 0 ||
      (place.stream < 0 && creation_error(place) != 0)) {
    return stream_place(STDOUT_FILENO);
  }
  return place;
}

bool writable_stream(int fd) {
  const int flags = fcntl(fd, F_GETFL);
  return flags != -1 && (flags & O_ACCMODE) != O_RDONLY;
}

// 0, or why a route file at `place` could never be written.
int creation_error(const Place& place) {
  if (place.stream >= 0) return writable_stream(place.stream) ? 0 : EBADF;
  if (place.exists && S_ISDIR(place.status.st_mode)) return EISDIR;
  if (place.exists && !S_ISREG(place.status.st_mode)) {
    return access(place.path.c_str(), W_OK) == 0 ? 0 : errno;
  }
  std::string directory;
  std::string base;
  split(place.path, &directory, &base);
  if (access(directory.c_str(), W_OK | X_OK) != 0) return errno;
  if (place.exists) return access(place.path.c_str(), W_OK) == 0 ? 0 : errno;
  const long longest = pathconf(directory.c_str(), _PC_NAME_MAX);
  if (longest > 0 && static_cast<long>(base.size()) > longest) return ENAMETOOLONG;
  return 0;
}

std::string quoted(const char* name) { return "'" + shown_name(name) + "'"; }

// ------------------------------------------------------------------ files --

mode_t creation_mode() {
  const mode_t mask = umask(0);
  umask(mask);
  return static_cast<mode_t>(0666 & ~mask);
}

// The replacement of an existing file takes its owner and group (as far as
// the run may give them) and its permissions, but never setuid or setgid.
void take_ownership_of(int fd, const struct stat& old) {
  if (fchown(fd, old.st_uid, old.st_gid) != 0) {
    [[maybe_unused]] const int ignored = fchown(fd, static_cast<uid_t>(-1), old.st_gid);
  }
}

constexpr mode_t kPermissionsKept = 01777;  // rwx for all and the sticky bit

int open_temporary(const Place& place, OutputFile* file) {
  std::string directory;
  std::string base;
  split(place.path, &directory, &base);
  // Remembered before it exists, so that no signal can leave it behind.
  file->temporary = joined(directory, ".gcnav-XXXXXX");
  remember_temporary(file->temporary);
  const int fd = mkostemp(file->temporary.data(), O_CLOEXEC);
  if (fd < 0) {
    const int error = errno;
    forget_temporary(file->temporary);
    file->temporary.clear();
    return error;
  }
  file->target = place.path;
  if (place.exists) take_ownership_of(fd, place.status);
  const mode_t mode = place.exists
                          ? static_cast<mode_t>(place.status.st_mode & kPermissionsKept)
                          : creation_mode();
  file->stream = fchmod(fd, mode) == 0 ? fdopen(fd, "w") : nullptr;
  if (file->stream == nullptr) {
    const int error = errno;
    close(fd);
    discard_output_file(file);
    return error;
  }
  return 0;
}

int open_directly(const Place& place, OutputFile* file) {
  const int fd = place.stream >= 0
                     ? fcntl(place.stream, F_DUPFD_CLOEXEC, STDERR_FILENO + 1)
                     : open(place.path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return errno;
  file->stream = fdopen(fd, "w");
  if (file->stream == nullptr) {
    const int error = errno;
    close(fd);
    return error;
  }
  return 0;
}

}  // namespace

bool names_standard_stream(const char* name) {
  return name == nullptr || std::strcmp(name, "-") == 0;
}

void take_standard_descriptors() {
  for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    if (descriptor_open(fd)) continue;
    // Open the wrong way round: using it fails with EBADF, as a closed one.
    const int taken = open("/dev/null", fd == STDIN_FILENO ? O_WRONLY : O_RDONLY);
    if (taken >= 0 && taken != fd) {
      dup2(taken, fd);
      close(taken);
    }
  }
}

bool check_files(const Settings& settings, std::string* error) {
  const Place input = input_place(settings.input_file);
  const Place output = output_place(settings.output_file);
  const bool named = !names_standard_stream(settings.input_file) ||
                     !names_standard_stream(settings.output_file);
  if (named && same_place(input, output) && input.exists &&
      S_ISREG(input.status.st_mode)) {
    *error =
        "the output " +
        (names_standard_stream(settings.output_file) ? std::string("(standard output)")
                                                     : quoted(settings.output_file)) +
        " is also the input";
    return false;
  }
  const RouteFiles& routes = settings.route_files;
  Place places[kRouteFormats];
  for (std::size_t i = 0; i < kRouteFormats; ++i) {
    if (routes[i] == nullptr) continue;
    const int found = find_place(routes[i], &places[i]);
    const int reason = found != 0 ? found : creation_error(places[i]);
    if (reason != 0) {
      *error =
          "cannot create route file " + quoted(routes[i]) + ": " + std::strerror(reason);
      return false;
    }
    for (std::size_t j = 0; j < i; ++j) {
      if (routes[j] != nullptr && outputs_collide(places[i], places[j])) {
        *error = "route file " + quoted(routes[i]) + " is named twice";
        return false;
      }
    }
    if (outputs_collide(places[i], input) || outputs_collide(places[i], output)) {
      *error = "route file " + quoted(routes[i]) + " is also the input or the output";
      return false;
    }
  }
  return true;
}

bool open_output_file(const char* name, OutputFile* file, int* error) {
  file->name = names_standard_stream(name) ? nullptr : name;
  if (file->name == nullptr) {
    file->stream = stdout;
    return true;
  }
  Place place;
  *error = find_place(name, &place);
  if (*error == 0) {
    const bool beside = !place.exists || S_ISREG(place.status.st_mode);
    if (beside && place.stream < 0 && place.exists &&
        access(place.path.c_str(), W_OK) != 0) {
      *error = errno;
    } else {
      *error = beside && place.stream < 0 ? open_temporary(place, file)
                                          : open_directly(place, file);
    }
  }
  return *error == 0;
}

int finish_output_file(OutputFile* file) {
  if (file->stream == nullptr) return 0;
  int error = 0;
  if (std::fflush(file->stream) != 0 || std::ferror(file->stream) != 0) {
    error = errno != 0 ? errno : EIO;
  }
  if (std::fclose(file->stream) != 0 && error == 0) error = errno;
  file->stream = nullptr;
  return error;
}

void discard_output_file(OutputFile* file) {
  if (file->temporary.empty()) return;
  unlink(file->temporary.c_str());
  forget_temporary(file->temporary);
  file->temporary.clear();
}

int replace_with_output_file(OutputFile* file) {
  if (file->temporary.empty()) return 0;
  const int error =
      std::rename(file->temporary.c_str(), file->target.c_str()) == 0 ? 0 : errno;
  if (error != 0) unlink(file->temporary.c_str());
  forget_temporary(file->temporary);
  file->temporary.clear();
  return error;
}

HeldSignals::HeldSignals() {
  const sigset_t all = ending_signals();
  sigprocmask(SIG_BLOCK, &all, &old_mask_);
}

HeldSignals::~HeldSignals() { sigprocmask(SIG_SETMASK, &old_mask_, nullptr); }

std::FILE* open_spill_file(std::string* directory, int* error) {
  const char* tmpdir = std::getenv("TMPDIR");
  *directory = tmpdir != nullptr && tmpdir[0] != '\0' ? tmpdir : "/tmp";
  int fd = open(directory->c_str(), O_TMPFILE | O_RDWR | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
    // No unnamed files here: a named one, unlinked at once.
    std::string pattern = joined(*directory, ".gcnav-spill-XXXXXX");
    remember_temporary(pattern);
    fd = mkostemp(pattern.data(), O_CLOEXEC);
    const int made = errno;
    if (fd >= 0) unlink(pattern.c_str());
    forget_temporary(pattern);
    errno = made;
  }
  if (fd < 0) {
    *error = errno;
    return nullptr;
  }
  std::FILE* spill = fdopen(fd, "w+");
  if (spill == nullptr) {
    *error = errno;
    close(fd);
  }
  return spill;
}

}  // namespace gcnav
