#include "output.h"

#include <fcntl.h>
#include <limits.h>
#include <linux/capability.h>
#include <linux/fs.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "text.h"

namespace gcnav {
namespace {

// --------------------------------------------------- standard descriptors --

bool descriptor_open(int fd) { return fcntl(fd, F_GETFD) != -1 || errno != EBADF; }

// ---------------------------------------------------------------- signals --

// Names still to be removed should a signal end the run (named temporary
// files and placeholders), each as a held directory and a name in it:
// plain values, which the handler may read. The name is set before the
// directory, and the directory cleared first, so the handler never sees
// half an entry.
struct Pending {
  volatile int directory = -1;
  const char* volatile name = nullptr;
};
constexpr int kMostTemporaries = 12;
Pending pending_temporaries[kMostTemporaries];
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
  for (Pending& pending : pending_temporaries) {
    const int directory = pending.directory;
    if (directory != -1) unlinkat(directory, pending.name, 0);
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

// Call before the name exists, so that no signal can leave it behind.
void remember_temporary(int directory, const std::string& name) {
  remove_temporaries_on_signals();
  for (Pending& pending : pending_temporaries) {
    if (pending.directory == -1) {
      pending.name = name.c_str();
      pending.directory = directory;
      return;
    }
  }
}

void forget_temporary(const std::string& name) {
  for (Pending& pending : pending_temporaries) {
    if (pending.directory != -1 && pending.name == name.c_str()) {
      pending.directory = -1;
      pending.name = nullptr;
    }
  }
}

// ---------------------------------------------------- descriptors held --

// Every descriptor this module opened and still holds: a name such as
// /dev/fd/N reaches a stream of the run only when N is none of them.
constexpr int kMostHeld = 64;
std::array<int, kMostHeld> held_descriptors = [] {
  std::array<int, kMostHeld> none{};
  none.fill(-1);
  return none;
}();

int hold(int fd) {
  if (fd < 0) return fd;
  for (int& slot : held_descriptors) {
    if (slot == -1) {
      slot = fd;
      break;
    }
  }
  return fd;
}

void release(int fd) {
  if (fd < 0) return;
  for (int& slot : held_descriptors) {
    if (slot == fd) slot = -1;
  }
  close(fd);
}

bool held_here(int fd) {
  return std::find(held_descriptors.begin(), held_descriptors.end(), fd) !=
         held_descriptors.end();
}

bool same_file(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// A name for a temporary file in a directory: not predictable, and made
// exclusively, so it never is anyone else's.
std::string temporary_name() {
  static std::uint64_t state = 0;
  if (state == 0) {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    state = (static_cast<std::uint64_t>(now.tv_nsec) << 20) ^
            static_cast<std::uint64_t>(now.tv_sec) ^
            (static_cast<std::uint64_t>(getpid()) << 40) ^
            reinterpret_cast<std::uintptr_t>(&state);
  }
  static constexpr char kLetters[] =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::string name = ".gcnav-XXXXXX";
  for (std::size_t i = name.size() - 6; i < name.size(); ++i) {
    // xorshift64*: spread enough that names of other runs rarely meet.
    state ^= state >> 12;
    state ^= state << 25;
    state ^= state >> 27;
    name[i] = kLetters[(state * 0x2545F4914F6CDD1DULL >> 58) % (sizeof kLetters - 1)];
  }
  return name;
}

// Directories locked (flock) while a run checks its targets and while it
// puts its files in place: each once, in the order of (device, inode), so
// that two runs that share some never wait for each other in a circle.
// Another run thus never sees this one's placeholders, nor half its set.
class LockedDirectories {
 public:
  LockedDirectories() = default;
  ~LockedDirectories() {
    for (const Locked& directory : locked_) flock(directory.fd, LOCK_UN);
  }
  LockedDirectories(const LockedDirectories&) = delete;
  LockedDirectories& operator=(const LockedDirectories&) = delete;

  // Call once, with every directory to lock (-1 entries are skipped).
  void lock(const std::vector<int>& directories) {
    for (const int fd : directories) {
      struct stat status {};
      if (fd < 0 || fstat(fd, &status) != 0) continue;
      bool seen = false;
      for (const Locked& other : locked_) seen = seen || same_file(other.status, status);
      if (!seen) locked_.push_back({fd, status});
    }
    std::sort(locked_.begin(), locked_.end(), [](const Locked& a, const Locked& b) {
      return a.status.st_dev != b.status.st_dev ? a.status.st_dev < b.status.st_dev
                                                : a.status.st_ino < b.status.st_ino;
    });
    // A directory held for paths only cannot be locked; its files go
    // unguarded against another run, as on a file system without flock.
    for (const Locked& directory : locked_) {
      while (flock(directory.fd, LOCK_EX) != 0 && errno == EINTR) {
      }
    }
  }

 private:
  struct Locked {
    int fd;
    struct stat status;
  };
  std::vector<Locked> locked_;
};

// ------------------------------------------------------- resolving names --

// Where a name leads: a stream the run was started with, or a final name in
// a directory held (an existing file, or a name not yet taken).
struct Target {
  const char* name = nullptr;  // as given; null for a standard stream
  int stream = -1;             // the descriptor the name reaches, or -1
  int directory = -1;          // held
  std::string base;            // the final name in `directory`
  bool exists = false;
  struct stat status {};  // of the stream, the file or its placeholder
  struct stat directory_status {};
  int placeholder = -1;  // while the files are checked, for a new name
  // An existing file, held open from its check to the end of the run, so
  // that its inode number cannot pass to another file meanwhile.
  int checked = -1;
  int reason = 0;                    // why it cannot be written (errno); 0 when it can
  bool unopened_descriptor = false;  // names a descriptor the run was not given
};

constexpr int kMostSymlinks = 40;  // as the kernel follows them
constexpr long kProcSuperMagic = 0x9fa0;

// /proc/PID/fd and /proc/PID/task/TID/fd of this process: the entries are
// its open descriptors.
bool is_own_descriptor_directory(int directory) {
  struct statfs filesystem {};
  if (fstatfs(directory, &filesystem) != 0 ||
      static_cast<long>(filesystem.f_type) != kProcSuperMagic) {
    return false;
  }
  const std::string link = "/proc/self/fd/" + std::to_string(directory);
  char path[PATH_MAX];
  const ssize_t length = readlink(link.c_str(), path, sizeof path - 1);
  if (length <= 0) return false;
  const std::string_view reached(path, static_cast<std::size_t>(length));
  const std::string own = "/proc/" + std::to_string(getpid()) + "/";
  return reached.starts_with(own) && reached.ends_with("/fd");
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

// A directory to hold: readable where it may be, so that it can be locked
// and its flags read; otherwise for paths only.
int open_directory(int from, const std::string& path) {
  int fd = openat(from, path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0 && errno == EACCES) {
    fd = openat(from, path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  }
  return hold(fd);
}

// The descriptor N of a name in this process's descriptor directory: it
// counts only when it was open before the run and is none of gcnav's own.
int reach_stream(const std::string& base, Target* target) {
  int fd = -1;
  if (!descriptor_number(base, &fd) || held_here(fd) || fstat(fd, &target->status) != 0) {
    target->unopened_descriptor = true;
    return EBADF;
  }
  target->stream = fd;
  target->exists = true;
  return 0;
}

// Follows `name` to its target, holding the directory of the last step;
// 0 or the reason it leads nowhere (errno).
int resolve(const char* name, Target* target) {
  target->name = name;
  if (name[0] == '\0') return ENOENT;
  std::string path = name;
  int from = AT_FDCWD;  // where a relative path starts: the link's directory
  int error = ELOOP;
  for (int hop = 0; hop <= kMostSymlinks; ++hop) {
    std::string directory_name;
    std::string base;
    split(path, &directory_name, &base);
    if (base.empty() || base == "." || base == "..") {
      struct stat status {};
      error = fstatat(from, path.c_str(), &status, 0) != 0 ? errno
              : S_ISDIR(status.st_mode)                    ? EISDIR
                                                           : ENOTDIR;
      break;
    }
    const int directory = open_directory(from, directory_name);
    if (directory < 0) {
      error = errno;
      break;
    }
    if (from != AT_FDCWD) release(from);
    from = directory;
    if (is_own_descriptor_directory(directory)) {
      error = reach_stream(base, target);
      break;
    }
    struct stat status {};
    const bool found =
        fstatat(directory, base.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0;
    if (!found && errno != ENOENT) {
      error = errno;
      break;
    }
    if (found && S_ISLNK(status.st_mode)) {
      char link[PATH_MAX];
      const ssize_t length = readlinkat(directory, base.c_str(), link, sizeof link);
      if (length < 0) {
        error = errno;
        break;
      }
      if (static_cast<std::size_t>(length) >= sizeof link) {
        error = ENAMETOOLONG;
        break;
      }
      path.assign(link, static_cast<std::size_t>(length));
      continue;
    }
    if (fstat(directory, &target->directory_status) != 0) {
      error = errno;
      break;
    }
    target->directory = directory;
    target->base = base;
    target->exists = found;
    target->status = status;
    return 0;
  }
  if (from != AT_FDCWD) release(from);
  return error;
}

// A standard stream as a target.
Target stream_target(int fd) {
  Target target;
  target.stream = fd;
  target.exists = fstat(fd, &target.status) == 0;
  return target;
}

// --------------------------------------------- can a file be replaced --

bool writable_stream(int fd) {
  const int flags = fcntl(fd, F_GETFL);
  return flags != -1 && (flags & O_ACCMODE) != O_RDONLY;
}

// The inode flags that forbid a rename or an unlink: immutable and
// append-only. Unknown (0) where they cannot be read.
int inode_flags_error(int fd) {
  int flags = 0;
  if (ioctl(fd, FS_IOC_GETFLAGS, &flags) != 0) return 0;
  return (flags & (FS_IMMUTABLE_FL | FS_APPEND_FL)) != 0 ? EPERM : 0;
}

bool may_override_ownership() {
  __user_cap_header_struct header{};
  header.version = _LINUX_CAPABILITY_VERSION_3;
  __user_cap_data_struct data[2]{};
  if (syscall(SYS_capget, &header, data) != 0) return geteuid() == 0;
  return (data[CAP_FOWNER / 32].effective & (1u << (CAP_FOWNER % 32))) != 0;
}

// In a sticky directory only the owner of a file or of the directory may
// rename over it.
int sticky_error(const Target& target) {
  if ((target.directory_status.st_mode & S_ISVTX) == 0) return 0;
  const uid_t user = geteuid();
  if (target.status.st_uid == user || target.directory_status.st_uid == user) return 0;
  return may_override_ownership() ? 0 : EPERM;
}

// A mount point cannot be renamed over.
int mount_point_error(const Target& target) {
  struct statx status {};
  if (statx(target.directory, target.base.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS,
            &status) == 0 &&
      (status.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) != 0) {
    return (status.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0 ? EBUSY : 0;
  }
  return target.status.st_dev != target.directory_status.st_dev ? EBUSY : 0;
}

// 0, or why an existing regular file cannot be replaced by a rename in its
// directory.
// The file is opened (never followed) to read its flags: should another
// regular file have taken the name since it was resolved, that one, now
// held, is the one checked and replaced.
int replacement_error(Target* target) {
  if (faccessat(target->directory, ".", W_OK | X_OK, AT_EACCESS) != 0) return errno;
  if (faccessat(target->directory, target->base.c_str(), W_OK, AT_EACCESS) != 0) {
    return errno;
  }
  if (const int error = inode_flags_error(target->directory)) return error;
  const int file = openat(target->directory, target->base.c_str(),
                          O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
  if (file >= 0) {
    struct stat status {};
    int error = fstat(file, &status) != 0 ? errno : 0;
    if (error == 0 && !same_file(status, target->status)) {
      if (S_ISREG(status.st_mode)) {
        target->status = status;
      } else {
        error = ESTALE;
      }
    }
    if (error == 0) error = inode_flags_error(file);
    if (error != 0) {
      close(file);
      return error;
    }
    release(target->checked);
    target->checked = hold(file);
  }
  if (const int error = sticky_error(*target)) return error;
  return mount_point_error(*target);
}

void remove_placeholder(Target* target) {
  if (target->placeholder < 0) return;
  struct stat status {};
  if (fstatat(target->directory, target->base.c_str(), &status, AT_SYMLINK_NOFOLLOW) ==
          0 &&
      same_file(status, target->status)) {
    unlinkat(target->directory, target->base.c_str(), 0);
  }
  forget_temporary(target->base);
  release(target->placeholder);
  target->placeholder = -1;
}

// A new name is made now, empty and exclusively, so that it has an identity
// to compare: on a file system that folds case two names may be one.
// EEXIST when the name is taken meanwhile, by another target or anyone.
int make_placeholder(Target* target) {
  if (faccessat(target->directory, ".", W_OK | X_OK, AT_EACCESS) != 0) return errno;
  if (const int error = inode_flags_error(target->directory)) return error;
  remember_temporary(target->directory, target->base);
  const int fd =
      hold(openat(target->directory, target->base.c_str(),
                  O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0600));
  if (fd < 0) {
    const int error = errno;
    forget_temporary(target->base);
    return error;
  }
  target->placeholder = fd;
  if (fstat(fd, &target->status) != 0) {
    const int error = errno;
    remove_placeholder(target);
    return error;
  }
  return 0;
}

// 0, or why a file could never be written at `target`.
int creation_error(Target* target) {
  if (target->stream >= 0) return writable_stream(target->stream) ? 0 : EBADF;
  // A name may change hands while it is checked (another run making or
  // replacing it): it is checked again as it is now, a few times at most.
  constexpr int kLooks = 4;
  int error = 0;
  for (int look = 0; look < kLooks; ++look) {
    if (!target->exists) {
      error = make_placeholder(target);
      struct stat status {};
      if (error != EEXIST ||
          fstatat(target->directory, target->base.c_str(), &status,
                  AT_SYMLINK_NOFOLLOW) != 0 ||
          S_ISLNK(status.st_mode)) {
        return error;
      }
      // Taken since it was resolved (by another run, or by another target
      // of this one under a name that folds to it): that file is the target.
      target->exists = true;
      target->status = status;
    }
    if (S_ISDIR(target->status.st_mode)) return EISDIR;
    if (!S_ISREG(target->status.st_mode)) {
      return faccessat(target->directory, target->base.c_str(), W_OK, AT_EACCESS) == 0
                 ? 0
                 : errno;
    }
    error = replacement_error(target);
    if (error != ENOENT) return error;
    target->exists = false;  // gone since it was resolved
  }
  return error;
}

// Writing two outputs into one of these loses one of them; a terminal or a
// device takes both.
bool spoils(const struct stat& status) {
  return S_ISREG(status.st_mode) || S_ISFIFO(status.st_mode) || S_ISSOCK(status.st_mode);
}

bool known(const Target& target) { return target.exists || target.placeholder >= 0; }

// Two names in one directory that differ only in the case of ASCII letters.
bool equal_but_for_case(const std::string& a, const std::string& b) {
  if (a.size() != b.size() || a == b) return false;
  const auto lower = [](char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
  };
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// Whether a directory folds case: a name made in small letters is found in
// capitals. Asked only of names that differ only in case; it does not rest
// on inode numbers, which some file systems (FUSE ones among them) give
// per name rather than per file.
bool folds_case(int directory) {
  std::string name = temporary_name();
  for (char& c : name) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  }
  remember_temporary(directory, name);
  const int fd =
      openat(directory, name.c_str(),
             O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0600);
  bool folds = false;
  if (fd >= 0) {
    close(fd);
    std::string capitals = name;
    for (char& c : capitals) {
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    }
    struct stat status {};
    folds = fstatat(directory, capitals.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0;
    unlinkat(directory, name.c_str(), 0);
  }
  forget_temporary(name);
  return folds;
}

bool same_target(const Target& a, const Target& b) {
  if (known(a) && known(b) && same_file(a.status, b.status)) return true;
  if (a.directory < 0 || b.directory < 0 ||
      !same_file(a.directory_status, b.directory_status)) {
    return false;
  }
  return a.base == b.base ||
         (equal_but_for_case(a.base, b.base) && folds_case(a.directory));
}

bool outputs_collide(const Target& a, const Target& b) {
  return same_target(a, b) && (!a.exists || spoils(a.status));
}

// ------------------------------------------------------ the run's files --

// What check_files holds for the run: the input's descriptor (or -1 for
// standard input, with `input_error` when a named one could not be
// opened), and each file to be written.
int held_input = -1;
int input_error = 0;
constexpr std::size_t kMostTargets = 1 + kRouteFormats;
Target held_targets[kMostTargets];
std::size_t held_target_count = 0;

Target* held_target(const char* name) {
  for (std::size_t i = 0; i < held_target_count; ++i) {
    if (held_targets[i].name == name) return &held_targets[i];
  }
  for (std::size_t i = 0; i < held_target_count; ++i) {
    if (held_targets[i].name != nullptr && std::strcmp(held_targets[i].name, name) == 0) {
      return &held_targets[i];
    }
  }
  return nullptr;
}

void remove_placeholders() {
  for (std::size_t i = 0; i < held_target_count; ++i)
    remove_placeholder(&held_targets[i]);
}

// The input, opened once: its descriptor is what the run reads.
FilesCheck hold_input(const RunFiles& files, Target* input, std::string* error) {
  const char* name = files.input_file;
  if (names_standard_stream(name)) {
    *input = stream_target(STDIN_FILENO);
    return FilesCheck::usable;
  }
  // Resolved as the outputs are, and opened from its directory: its name
  // there is what outputs are compared with.
  Target reached;
  const int found = resolve(name, &reached);
  if (found != 0 && reached.unopened_descriptor) {
    // A descriptor name for a descriptor the run was not given.
    *error = "cannot open input file " + quoted_name(name) + ": " + std::strerror(EBADF);
    return FilesCheck::usage_error;
  }
  int fd = -1;
  if (found != 0) {
    input_error = found;
  } else if (!reached.exists) {
    input_error = ENOENT;
  } else {
    fd = hold(reached.stream >= 0 ? open(name, O_RDONLY | O_NOCTTY | O_CLOEXEC)
                                  : openat(reached.directory, reached.base.c_str(),
                                           O_RDONLY | O_NOCTTY | O_CLOEXEC));
    input_error = fd >= 0 ? 0 : errno;
  }
  if (fd >= 0) {
    held_input = fd;
    *input = reached;
    input->stream = -1;
    fstat(fd, &input->status);
    input->exists = true;
    return FilesCheck::usable;
  }
  release(reached.directory);
  if (!names_standard_stream(files.output_file)) {
    *error = "cannot open input file " + quoted_name(name) + ": " +
             std::strerror(input_error) + "; output file " +
             quoted_name(files.output_file) + " not written";
    return FilesCheck::no_input;
  }
  *input = stream_target(STDIN_FILENO);
  return FilesCheck::usable;
}

// OUTPUT: held, or standard output when it cannot be made (the reason is
// said as the report opens).
Target check_output(Target* held, int resolved) {
  if (held == nullptr) return stream_target(STDOUT_FILENO);
  held->reason = resolved != 0 ? resolved : creation_error(held);
  return held->reason == 0 ? *held : stream_target(STDOUT_FILENO);
}

bool check_route(const char* name, Target* route, Target* first, const Target& input,
                 const Target& output, std::string* error) {
  // Compared first as resolved, then again once checked.
  bool twice = false;
  for (Target* other = first; other != route; ++other) {
    twice = twice || outputs_collide(*route, *other);
  }
  const bool collides = outputs_collide(*route, input) || outputs_collide(*route, output);
  const int reason = twice || collides ? 0 : creation_error(route);
  // Compared as held now: its identity may have been learnt just above.
  for (Target* other = first; other != route; ++other) {
    twice = twice || outputs_collide(*route, *other);
  }
  if (twice) {
    *error = "route file " + quoted_name(name) + " is named twice";
    return false;
  }
  if (outputs_collide(*route, input) || outputs_collide(*route, output)) {
    *error = "route file " + quoted_name(name) + " is also the input or the output";
    return false;
  }
  if (reason != 0) {
    *error =
        "cannot create route file " + quoted_name(name) + ": " + std::strerror(reason);
    return false;
  }
  return true;
}

// Every name is resolved first; then, with their directories locked, each
// target is checked (placeholders made) and compared.
FilesCheck check_held_files(const RunFiles& files, LockedDirectories* locked,
                            std::string* error) {
  Target input;
  const FilesCheck input_check = hold_input(files, &input, error);
  if (input_check != FilesCheck::usable) return input_check;
  Target* held_output = nullptr;
  int output_resolved = 0;
  if (!names_standard_stream(files.output_file)) {
    held_output = &held_targets[held_target_count++];
    output_resolved = resolve(files.output_file, held_output);
    if (output_resolved != 0 && held_output->unopened_descriptor) {
      *error = "cannot create output file " + quoted_name(files.output_file) + ": " +
               std::strerror(EBADF);
      return FilesCheck::usage_error;
    }
  }
  Target* first_route = &held_targets[held_target_count];
  const char* route_names[kRouteFormats] = {};
  std::size_t routes = 0;
  for (const char* name : files.route_files) {
    if (name == nullptr) continue;
    Target* route = &held_targets[held_target_count++];
    route_names[routes++] = name;
    if (const int found = resolve(name, route)) {
      *error =
          "cannot create route file " + quoted_name(name) + ": " + std::strerror(found);
      return FilesCheck::usage_error;
    }
  }
  std::vector<int> directories;
  for (std::size_t i = 0; i < held_target_count; ++i) {
    directories.push_back(held_targets[i].directory);
  }
  locked->lock(directories);

  const Target output = check_output(held_output, output_resolved);
  if (known(input) && known(output) && S_ISREG(input.status.st_mode) &&
      same_target(input, output)) {
    *error = "the output " +
             (output.stream == STDOUT_FILENO ? std::string("(standard output)")
                                             : quoted_name(files.output_file)) +
             " is also the input";
    return FilesCheck::usage_error;
  }
  for (std::size_t i = 0; i < routes; ++i) {
    if (!check_route(route_names[i], first_route + i, first_route, input, output,
                     error)) {
      return FilesCheck::usage_error;
    }
  }
  return FilesCheck::usable;
}

// ------------------------------------------------------------------ files --

constexpr int kNameTries = 100;

// Gives an unnamed file a name: through /proc, or where that is not
// mounted, directly (which needs CAP_DAC_READ_SEARCH).
int link_unnamed(int fd, int directory, const char* name) {
  const std::string source = "/proc/self/fd/" + std::to_string(fd);
  if (linkat(AT_FDCWD, source.c_str(), directory, name, AT_SYMLINK_FOLLOW) == 0) return 0;
  if (errno != ENOENT) return errno;
  return linkat(fd, "", directory, name, AT_EMPTY_PATH) == 0 ? 0 : errno;
}

// A file linked to a fresh temporary name in the file's directory.
int name_temporary(OutputFile* file) {
  for (int attempt = 0; attempt < kNameTries; ++attempt) {
    file->temporary_name = temporary_name();
    remember_temporary(file->directory, file->temporary_name);
    const int error =
        link_unnamed(file->temporary, file->directory, file->temporary_name.c_str());
    if (error == 0) return 0;
    forget_temporary(file->temporary_name);
    file->temporary_name.clear();
    if (error != EEXIST) return error;
  }
  return EEXIST;
}

// The temporary file of a target: unnamed where the file system allows,
// otherwise under a fresh name.
int open_temporary_descriptor(OutputFile* file, mode_t mode) {
  int fd = openat(file->directory, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, mode);
  if (fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)) return fd;
  for (int attempt = 0; attempt < kNameTries; ++attempt) {
    file->temporary_name = temporary_name();
    remember_temporary(file->directory, file->temporary_name);
    fd = openat(file->directory, file->temporary_name.c_str(),
                O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, mode);
    if (fd >= 0) return fd;
    const int error = errno;
    forget_temporary(file->temporary_name);
    file->temporary_name.clear();
    if (error != EEXIST) {
      errno = error;
      return -1;
    }
  }
  errno = EEXIST;
  return -1;
}

constexpr mode_t kPermissionsKept = 01777;  // rwx for all and the sticky bit
constexpr char kAccessAcl[] = "system.posix_acl_access";

// Attributes that are never carried over: file capabilities (a report is
// no program) and the kernel's own integrity labels.
bool carried_over(std::string_view attribute) {
  return attribute != "security.capability" && attribute != "security.evm" &&
         attribute != "security.ima";
}

// Copies the extended attributes of the file at `from` (a path) to `fd`;
// ACLs among them, which set the permission bits as they did on the old
// file. Best effort, as the owner is.
void copy_attributes(const std::string& from, int fd) {
  const ssize_t size = listxattr(from.c_str(), nullptr, 0);
  if (size <= 0) return;
  std::vector<char> names(static_cast<std::size_t>(size));
  const ssize_t got = listxattr(from.c_str(), names.data(), names.size());
  if (got <= 0) return;
  std::vector<char> value;
  for (std::size_t at = 0; at < static_cast<std::size_t>(got);) {
    const char* attribute = names.data() + at;
    at += std::strlen(attribute) + 1;
    if (!carried_over(attribute)) continue;
    const ssize_t length = getxattr(from.c_str(), attribute, nullptr, 0);
    if (length < 0) continue;
    value.resize(static_cast<std::size_t>(length));
    const ssize_t read = getxattr(from.c_str(), attribute, value.data(), value.size());
    if (read < 0) continue;
    [[maybe_unused]] const int ignored =
        fsetxattr(fd, attribute, value.data(), static_cast<std::size_t>(read), 0);
  }
}

// The replacement of an existing file takes its owner and group (as far as
// the run may give them), its permissions less setuid and setgid, and its
// extended attributes. An ACL that the directory's default gave the
// temporary file goes first: the old file's own, if any, comes with the
// attributes, after the permission bits, whose group bits it sets.
void take_attributes_of(int fd, const Target& target) {
  const struct stat& old = target.status;
  if (fchown(fd, old.st_uid, old.st_gid) != 0) {
    [[maybe_unused]] const int ignored = fchown(fd, static_cast<uid_t>(-1), old.st_gid);
  }
  fremovexattr(fd, kAccessAcl);
  [[maybe_unused]] const int mode_set =
      fchmod(fd, static_cast<mode_t>(old.st_mode & kPermissionsKept));
  const int original =
      openat(target.directory, target.base.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
  if (original < 0) return;
  struct stat status {};
  if (fstat(original, &status) == 0 && same_file(status, old)) {
    copy_attributes("/proc/self/fd/" + std::to_string(original), fd);
  }
  close(original);
}

int open_temporary(const Target& target, OutputFile* file) {
  file->directory = hold(fcntl(target.directory, F_DUPFD_CLOEXEC, STDERR_FILENO + 1));
  if (file->directory < 0) return errno;
  file->target = target.base;
  file->replaces = target.exists;
  file->old = target.status;
  // A new file takes 0666 less the umask, or what the directory's default
  // ACL gives; a replacement starts private and takes the old file's.
  const int fd = hold(open_temporary_descriptor(file, target.exists ? 0600 : 0666));
  if (fd < 0) {
    const int error = errno;
    discard_output_file(file);
    return error;
  }
  file->temporary = fd;
  if (target.exists) take_attributes_of(fd, target);
  const int writer = fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
  file->stream = writer >= 0 ? fdopen(writer, "w") : nullptr;
  if (file->stream == nullptr) {
    const int error = errno;
    if (writer >= 0) close(writer);
    discard_output_file(file);
    return error;
  }
  return 0;
}

// A stream, a device or a pipe: written where it is, once it is known to be
// the file that was checked.
int open_directly(const Target& target, OutputFile* file) {
  const int fd = target.stream >= 0
                     ? fcntl(target.stream, F_DUPFD_CLOEXEC, STDERR_FILENO + 1)
                     : openat(target.directory, target.base.c_str(),
                              O_WRONLY | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return errno;
  struct stat status {};
  if (fstat(fd, &status) != 0 || !same_file(status, target.status)) {
    close(fd);
    return ESTALE;
  }
  file->stream = fdopen(fd, "w");
  if (file->stream == nullptr) {
    const int error = errno;
    close(fd);
    return error;
  }
  return 0;
}

int open_target(const Target& target, OutputFile* file) {
  if (target.reason != 0) return target.reason;
  const bool beside =
      target.stream < 0 && (!target.exists || S_ISREG(target.status.st_mode));
  return beside ? open_temporary(target, file) : open_directly(target, file);
}

// ------------------------------------------------------------ replacement --

// How a file was put in place, for undoing it.
enum class Placed { not_yet, exchanged, linked, renamed, for_good };

bool unsupported(int error) {
  return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP || error == ENOTSUP;
}

// An old file: exchanged with its replacement, and what came out must be
// the file that was checked; otherwise it goes back.
int exchange_into_place(OutputFile* file, Placed* placed) {
  const int directory = file->directory;
  const char* temporary = file->temporary_name.c_str();
  const char* target = file->target.c_str();
  if (renameat2(directory, temporary, directory, target, RENAME_EXCHANGE) == 0) {
    // Held, so that removing its name later frees nothing yet: the names
    // go quickly, the blocks when the run ends.
    file->replaced = hold(openat(directory, temporary, O_PATH | O_NOFOLLOW | O_CLOEXEC));
    struct stat status {};
    if (file->replaced >= 0 && fstat(file->replaced, &status) == 0 &&
        same_file(status, file->old)) {
      *placed = Placed::exchanged;
      return 0;
    }
    renameat2(directory, temporary, directory, target, RENAME_EXCHANGE);
    return ESTALE;  // the target changed during the run
  }
  if (!unsupported(errno)) return errno;
  // No exchange here: a plain rename, after the last look at the target.
  struct stat status {};
  if (fstatat(directory, target, &status, AT_SYMLINK_NOFOLLOW) != 0) return errno;
  if (!same_file(status, file->old)) return ESTALE;
  if (renameat(directory, temporary, directory, target) != 0) return errno;
  forget_temporary(file->temporary_name);
  file->temporary_name.clear();
  *placed = Placed::for_good;
  return 0;
}

// A new file: given the name, which must still be free.
int link_into_place(OutputFile* file, Placed* placed) {
  const int directory = file->directory;
  const char* target = file->target.c_str();
  if (file->temporary_name.empty()) {
    if (const int error = link_unnamed(file->temporary, directory, target)) return error;
    *placed = Placed::linked;
    return 0;
  }
  const char* temporary = file->temporary_name.c_str();
  if (renameat2(directory, temporary, directory, target, RENAME_NOREPLACE) == 0) {
    *placed = Placed::renamed;
    return 0;
  }
  if (!unsupported(errno)) return errno;
  struct stat status {};
  if (fstatat(directory, target, &status, AT_SYMLINK_NOFOLLOW) == 0) return EEXIST;
  if (renameat(directory, temporary, directory, target) != 0) return errno;
  *placed = Placed::for_good;
  return 0;
}

int put_in_place(OutputFile* file, Placed* placed) {
  if (file->replaces && file->temporary_name.empty()) {
    if (const int error = name_temporary(file)) return error;
  }
  return file->replaces ? exchange_into_place(file, placed)
                        : link_into_place(file, placed);
}

void undo(OutputFile* file, Placed placed) {
  const int directory = file->directory;
  const char* target = file->target.c_str();
  switch (placed) {
    case Placed::exchanged:
      renameat2(directory, file->temporary_name.c_str(), directory, target,
                RENAME_EXCHANGE);
      break;
    case Placed::linked:
      unlinkat(directory, target, 0);
      break;
    case Placed::renamed:
      renameat(directory, target, directory, file->temporary_name.c_str());
      break;
    default:
      break;
  }
}

// The name of an exchanged temporary file holds the old file: it goes.
void drop_temporary_name(OutputFile* file) {
  if (file->temporary_name.empty()) return;
  unlinkat(file->directory, file->temporary_name.c_str(), 0);
  forget_temporary(file->temporary_name);
  file->temporary_name.clear();
}

void release_file(OutputFile* file) {
  release(file->replaced);
  file->replaced = -1;
  release(file->temporary);
  file->temporary = -1;
  release(file->directory);
  file->directory = -1;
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

FilesCheck check_files(const RunFiles& files, std::string* error) {
  LockedDirectories locked;
  const FilesCheck check = check_held_files(files, &locked, error);
  if (check != FilesCheck::usable) {
    // Nothing is written: what was held for the run goes before the
    // placeholders do (a FUSE file system may not bear a file removed
    // under one name while open under another).
    for (std::size_t i = 0; i < held_target_count; ++i) {
      release(held_targets[i].checked);
      held_targets[i].checked = -1;
    }
  }
  remove_placeholders();
  return check;
}

std::FILE* open_input_file(const char* name, int* error) {
  *error = names_standard_stream(name) ? 0 : input_error;
  if (names_standard_stream(name) || held_input < 0) return stdin;
  std::FILE* in = fdopen(held_input, "r");
  if (in == nullptr) {
    *error = errno;
    return stdin;
  }
  return in;
}

bool open_output_file(const char* name, OutputFile* file, int* error) {
  file->name = names_standard_stream(name) ? nullptr : name;
  if (file->name == nullptr) {
    file->stream = stdout;
    return true;
  }
  const Target* held = held_target(name);
  if (held != nullptr) {
    *error = open_target(*held, file);
    return *error == 0;
  }
  // Not checked before (a caller without check_files): resolved now, once.
  Target target;
  *error = resolve(name, &target);
  if (*error == 0) *error = creation_error(&target);
  remove_placeholder(&target);
  if (*error == 0) {
    *error = open_target(target, file);
  }
  if (target.directory >= 0) release(target.directory);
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
  if (file->stream != nullptr) {
    std::fclose(file->stream);
    file->stream = nullptr;
  }
  if (file->directory >= 0) drop_temporary_name(file);
  release_file(file);
}

int replace_output_files(OutputFile* const* files, std::size_t count,
                         std::size_t* failed) {
  std::vector<OutputFile*> set;
  std::vector<std::size_t> index;  // of each in `files`
  for (std::size_t i = 0; i < count; ++i) {
    if (files[i]->temporary < 0) continue;
    set.push_back(files[i]);
    index.push_back(i);
  }
  int error = 0;
  std::size_t done = 0;
  {
    LockedDirectories locked;
    std::vector<int> directories;
    for (const OutputFile* file : set) directories.push_back(file->directory);
    locked.lock(directories);
    std::vector<Placed> placed(set.size(), Placed::not_yet);
    for (; done < set.size(); ++done) {
      error = put_in_place(set[done], &placed[done]);
      if (error != 0) break;
    }
    if (error != 0) {
      for (std::size_t j = done; j-- > 0;) undo(set[j], placed[j]);
    }
    for (OutputFile* file : set) drop_temporary_name(file);
  }
  if (error != 0) {
    *failed = index[done];
    return error;
  }
  for (OutputFile* file : set) release_file(file);
  return 0;
}

bool copy_output_file(const OutputFile& file, std::FILE* out) {
  if (file.temporary < 0) return false;
  char chunk[1 << 16];
  off_t at = 0;
  for (ssize_t got; (got = pread(file.temporary, chunk, sizeof chunk, at)) != 0;
       at += got) {
    if (got < 0) return false;
    if (std::fwrite(chunk, 1, static_cast<std::size_t>(got), out) !=
        static_cast<std::size_t>(got)) {
      return false;
    }
  }
  return std::fflush(out) == 0;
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
    std::string pattern = *directory + "/.gcnav-spill-XXXXXX";
    remember_temporary(AT_FDCWD, pattern);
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
