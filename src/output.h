// Where output goes: the report and the route files. The rules, once:
//
// - Descriptors 0, 1 and 2 are taken before any file is opened. One that
//   is closed gets /dev/null opened against its use (write-only for
//   standard input, read-only for the others), so that a file opened later
//   can never land on it and a closed stream that is used fails as a
//   closed one does (EBADF).
// - "-" as INPUT is standard input; "-" as OUTPUT is standard output.
// - A name is followed to where it leads before anything is written:
//   symlinks are resolved, and a name that reaches a descriptor of this
//   process (/dev/stdout, /dev/stderr, /dev/fd/N, /proc/self/fd/N, or a
//   symlink to one) is that open stream. Such a name is written through the
//   stream and never renamed over.
// - Two names are one file when they lead to the same existing file
//   (device and inode, so any spelling and hard links count), or, for files
//   not yet created, to the same name in the same directory (by device and
//   inode of the directory). A terminal or a device such as /dev/null may
//   take several outputs; a regular file, a pipe or a socket may not. The
//   input and the output are one only when a regular file is both.
// - A name that exists and is not a regular file (a pipe, a terminal, a
//   device) is written directly and never replaced.
// - A regular file, or a new one, is written to a temporary file beside it
//   (same directory, so that rename(2) replaces it at once), which replaces
//   it only when the run ends as its caller decides. The replacement keeps
//   the old file's owner and group where the run may set them, and its
//   permission bits less setuid and setgid; a new file gets 0666 less the
//   umask. Other hard links of a replaced file keep its old bytes. When no
//   temporary file can be made beside the report (its directory is not
//   writable), the report goes to standard output, as for an OUTPUT that
//   cannot be created.
// - While a temporary file exists, every signal whose default action ends
//   the process removes the temporary files before it does so; a signal the
//   run was told to ignore stays ignored. The final renames run with those
//   signals blocked, so a signal never leaves some files new and some old.
// - Points that wait for the end of a route go to an unnamed file in TMPDIR
//   (or /tmp).
#pragma once

#include <signal.h>
#include <sys/types.h>

#include <cstdio>
#include <string>

#include "arguments.h"

namespace gcnav {

// Call first in main, before anything is opened.
void take_standard_descriptors();

// Whether a file name (null when none was given) is the standard stream:
// absent or "-".
bool names_standard_stream(const char* name);

// The files of a run checked before anything is read or written: INPUT
// and OUTPUT not one file, every route file creatable, named once, and
// neither the input nor the output. False with a one-line `error` (without
// "gcnav: ") on a usage error.
bool check_files(const Settings& settings, std::string* error);

// A file being written: directly (a stream or a device) or into a
// temporary file beside its target.
struct OutputFile {
  const char* name = nullptr;  // as given, for messages; null: standard output
  std::FILE* stream = nullptr;
  std::string target;     // the file the temporary one replaces
  std::string temporary;  // empty when written directly
};

// Opens `name` for writing (null or "-": standard output). False with the
// reason in `error` (errno) when it cannot be.
bool open_output_file(const char* name, OutputFile* file, int* error);

// Flushes and closes the stream (standard output is flushed and closed
// too, so that its last write error shows). Returns 0 or the first write
// error (errno).
int finish_output_file(OutputFile* file);

// Removes the temporary file, if any: the target stays as it was.
void discard_output_file(OutputFile* file);

// Puts the temporary file in place of its target; 0 or the reason (errno).
// Call between HoldSignals and its end.
int replace_with_output_file(OutputFile* file);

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
