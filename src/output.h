// Where input comes from and output goes: the report and the route files.
// The rules, once:
//
// - Descriptors 0, 1 and 2 are taken before any file is opened. One that
//   is closed gets /dev/null opened against its use (write-only for
//   standard input, read-only for the others), so that a file opened later
//   can never land on it and a closed stream that is used fails as a
//   closed one does (EBADF).
// - "-" as INPUT is standard input; "-" as OUTPUT is standard output.
// - Every name is resolved once, before anything is written, and what it
//   leads to is held: INPUT is opened and its descriptor kept; each file to
//   be written is held as the descriptor of its directory and its final
//   name there (symlinks followed one by one, each relative to the
//   directory held). Every later judgement and the final rename work on
//   those (fstat, openat, renameat, linkat): a name swapped while the run
//   goes on changes nothing of what was checked.
// - A name that reaches a descriptor the process was started with
//   (/dev/stdout, /dev/stderr, /dev/fd/N, /proc/self/fd/N, or a symlink to
//   one) is that open stream: it is written through and never renamed over.
//   Such a name for a descriptor that was not open when the run began (or
//   that gcnav opened itself) is a usage error.
// - Two names are one file when they hold the same file (device and inode:
//   any spelling, hard links, and on a file system that folds case, any
//   case). Two names in one directory that differ only in the case of
//   ASCII letters are one where the directory folds case (a name made in
//   small letters is found in capitals): this does not rest on inode
//   numbers, which some file systems give per name. A name not yet taken
//   is made, empty and exclusively, while the files are checked, so that
//   it has an identity to compare; these placeholders are removed before
//   the run begins (and by any signal that ends it), and a name that turns
//   out to be taken already by another target is refused. Standard input
//   and output are files like any other: a regular file that is both the
//   input and an output is refused ("the output is also the input"), as is
//   one file taken by two outputs, unless it is a terminal or a device,
//   which take several.
// - A named INPUT that cannot be opened is a failure (exit 1, nothing
//   written) when an OUTPUT file is named; with no OUTPUT file the run
//   reads standard input instead, and says so.
// - A name that exists and is not a regular file (a pipe, a terminal, a
//   device) is opened directly, checked to be the file that was held, and
//   never replaced.
// - A regular file, or a new one, is written to a temporary file in its
//   directory: unnamed (O_TMPFILE) where the file system allows, so that a
//   run killed outright leaves nothing behind; named ".gcnav-XXXXXX" (and
//   removed by any signal that ends the run) only where it does not. A new
//   file is made with mode 0666, for the umask or the directory's default
//   ACL to shape; a replacement takes the old file's owner and group where
//   the run may set them, its permission bits less setuid and setgid, and
//   its extended attributes, ACLs among them (file capabilities and the
//   kernel's integrity labels excepted). Other hard links of a replaced file
//   keep its old bytes.
// - Whether each existing file can be replaced is checked before the run:
//   the directory writable and neither immutable nor append-only, the file
//   writable and neither immutable nor append-only, not another user's file
//   in a sticky directory, not a mount point. A route file that fails is a
//   usage error; an OUTPUT that fails (or cannot be created) gives way to
//   standard output, with a message.
// - The files of a run are checked, and later replaced all or none, under
//   an advisory lock (flock) on each directory held, taken in the order of
//   (device, inode): two gcnav runs writing the same files never see each
//   other's placeholders and never mix their sets. An existing target is
//   held open from its check to the end, so its inode number cannot pass
//   to another file meanwhile. Each old
//   file is exchanged with its replacement (renameat2 RENAME_EXCHANGE), and
//   a new file is linked to a name not yet taken; what comes out of the
//   exchange must be the file that was checked. Should any step fail, the
//   steps already taken are undone, so every file stays as it was. Where
//   the file system cannot exchange, a plain rename is the last resort.
//   The renames run with the ending signals blocked.
// - While a named temporary file exists, every signal whose default action
//   ends the process removes it before it does so; a signal the run was
//   told to ignore stays ignored.
// - Points that wait for the end of a route go to an unnamed file in TMPDIR
//   (or /tmp).
// - What this cannot know: a run killed outright (SIGKILL, a power cut)
//   during the renames themselves, some microseconds, may leave some files
//   new and a named temporary behind; where the file system cannot exchange
//   (renameat2), a rename cannot be undone; the lock binds gcnav runs only;
//   on a file system that gives each spelling of a name its own inode
//   number (some FUSE ones), a standard stream opened under another case of
//   the input's name cannot be told from another file.
#pragma once

#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdio>
#include <string>

#include "problem.h"

namespace gcnav {

// Call first in main, before anything is opened.
void take_standard_descriptors();

// Whether a file name (null when none was given) is the standard stream:
// absent or "-".
bool names_standard_stream(const char* name);

enum class FilesCheck {
  usable,
  usage_error,  // a slip of the command line: nothing is read or written
  no_input,     // a named INPUT cannot be opened and an OUTPUT file is named
};

// Resolves and holds the files of a run before anything is read or written,
// and checks them: INPUT and OUTPUT not one file, every route file
// creatable and replaceable, named once, and neither the input nor the
// output. Anything else than `usable` comes with a one-line `error`
// (without "gcnav: ").
// The names come from the command line; null or "-" is a standard stream.
struct RunFiles {
  const char* input_file = nullptr;
  const char* output_file = nullptr;
  RouteFiles route_files{};  // by RouteFormat; null for none
};
FilesCheck check_files(const RunFiles& files, std::string* error);

// The input held by check_files (null or "-": standard input). Standard
// input too when the named file could not be opened: `error` then holds
// why (errno), and 0 otherwise.
std::FILE* open_input_file(const char* name, int* error);

// A file being written: directly (a stream or a device) or into a
// temporary file in the directory of its target.
struct OutputFile {
  const char* name = nullptr;  // as given, for messages; null: standard output
  std::FILE* stream = nullptr;
  // The temporary file and where it goes; `directory` is -1 when the file
  // is written directly.
  int directory = -1;          // held directory of the target
  std::string target;          // the target's name in it
  int temporary = -1;          // the temporary file, kept until it is in place
  std::string temporary_name;  // its name in `directory`, while it has one
  bool replaces = false;       // an existing file is replaced
  int replaced = -1;           // the old file, held while its name goes
  struct stat old {};          // what was checked, when it is
};

// Opens `name` for writing (null or "-": standard output), as check_files
// held it. False with the reason in `error` (errno) when it cannot be.
bool open_output_file(const char* name, OutputFile* file, int* error);

// Flushes and closes the stream (standard output is flushed and closed
// too, so that its last write error shows). Returns 0 or the first write
// error (errno).
int finish_output_file(OutputFile* file);

// Removes the temporary file, if any: the target stays as it was.
void discard_output_file(OutputFile* file);

// Puts each file's temporary file in place of its target, all or none.
// Returns 0, or the reason (errno) with `*failed` the index of the file
// that could not be replaced; every target is then as it was and the
// temporary files are still there to be read or discarded. Call between
// HeldSignals and its end.
int replace_output_files(OutputFile* const* files, std::size_t count,
                         std::size_t* failed);

// Writes what a temporary file holds to `out`; false when it cannot.
bool copy_output_file(const OutputFile& file, std::FILE* out);

// While one lives, the signals that would end the run wait, so that the
// renames of a run are all done or none.
class HeldSignals {
 public:
  HeldSignals();
  ~HeldSignals();
  HeldSignals(const HeldSignals&) = delete;
  HeldSignals& operator=(const HeldSignals&) = delete;

 private:
  sigset_t old_mask_;
};

// An unnamed file for read and write in TMPDIR (or /tmp). Null with the
// reason in `error` (errno); `directory` names where it was sought.
std::FILE* open_spill_file(std::string* directory, int* error);

}  // namespace gcnav
