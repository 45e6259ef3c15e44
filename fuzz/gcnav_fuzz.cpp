// libFuzzer target: arbitrary bytes through a whole run of problems.
//
// The first byte of an input chooses how the run meets its user: an even byte
// prompts for every value, as at a terminal, an odd one echoes every problem,
// as a batch run into a file does (the program itself decides by isatty on
// its output, which no memory stream is). The rest is the input stream, read
// from memory with fmemopen. The output stream checks every byte written to
// it and keeps none, so a run costs no memory however long its report:
//  - every byte is printable ASCII, a tab, a newline or the degree sign 0xF8,
//    whatever NULs, control bytes or high bytes the input holds;
//  - no line grows beyond the longest line of the reports;
//  - in echo mode every line opens like one of the report's lines, and the
//    report ends with a whole line.
// A breach aborts, and libFuzzer keeps the input that caused it. Crashes,
// leaks, hangs and undefined behaviour are the sanitizers' and libFuzzer's.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "loop.h"

namespace {

// Longest line of a batch report: a waypoint line with five-figure degrees
// is under 100 bytes. At a terminal the prompts, which end in a tab and not
// a newline, share a line with the prompts and results after them: at most
// the four prompts of an inverse problem and a distance line, about 250.
constexpr std::size_t kLongestEchoLine = 160;
constexpr std::size_t kLongestPromptingLine = 512;

constexpr std::string_view kEchoLineStarts[] = {
    "Departure from:\t",     "Heading of departure ",
    "Arrival at:\t",         "Arrival at latitude  ",
    "Arrival at longitude ", "Distance ",
    "Heading of arrival   ", "("};

struct OutputCheck {
  gcnav::OutputMode mode;
  char line[kLongestPromptingLine];
  std::size_t length;
};

[[noreturn]] void breach(const OutputCheck& check, const char* what) {
  std::fprintf(stderr, "gcnav_fuzz: %s in %s mode after \"%.*s\"\n", what,
               check.mode == gcnav::OutputMode::echo ? "echo" : "prompting",
               static_cast<int>(check.length), check.line);
  std::abort();
}

bool is_report_byte(unsigned char c) {
  return (c >= ' ' && c <= '~') || c == '\t' || c == '\n' || c == 0xF8;
}

void check_echo_line(const OutputCheck& check) {
  const std::string_view line(check.line, check.length);
  for (const std::string_view start : kEchoLineStarts) {
    if (line.substr(0, start.size()) == start) return;
  }
  breach(check, "a line of no form");
}

ssize_t check_written(void* cookie, const char* bytes, std::size_t size) {
  OutputCheck& check = *static_cast<OutputCheck*>(cookie);
  const std::size_t longest =
      check.mode == gcnav::OutputMode::echo ? kLongestEchoLine : kLongestPromptingLine;
  for (std::size_t i = 0; i < size; ++i) {
    const unsigned char c = static_cast<unsigned char>(bytes[i]);
    if (!is_report_byte(c)) breach(check, "a byte that is no report's");
    if (c == '\n') {
      if (check.mode == gcnav::OutputMode::echo) check_echo_line(check);
      check.length = 0;
    } else if (check.length >= longest) {
      breach(check, "an overlong line");
    } else {
      check.line[check.length++] = static_cast<char>(c);
    }
  }
  return static_cast<ssize_t>(size);
}

// An input without bytes is read from an empty file; fmemopen wants at least
// one byte.
std::FILE* open_input(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return std::fopen("/dev/null", "r");
  return fmemopen(const_cast<std::uint8_t*>(data), size, "r");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  static OutputCheck check;
  check.mode = data[0] % 2 == 0 ? gcnav::OutputMode::prompting : gcnav::OutputMode::echo;
  check.length = 0;

  std::FILE* in = open_input(data + 1, size - 1);
  std::FILE* out = fopencookie(&check, "w", {nullptr, check_written, nullptr, nullptr});
  if (in == nullptr || out == nullptr) std::abort();

  gcnav::solve_problems_in_mode(in, out, check.mode);
  std::fclose(in);
  std::fclose(out);
  if (check.mode == gcnav::OutputMode::echo && check.length != 0) {
    breach(check, "a report that ends inside a line");
  }
  return 0;
}
