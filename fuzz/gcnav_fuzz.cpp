// libFuzzer target: arbitrary bytes through a whole run of problems.
//
// The first byte of an input chooses how the run meets its user and which
// options it runs with (bits chosen so that the seeds "E" and "P" of
// run.sh stay plain runs):
//  - bit 0: clear prompts for every value, as at a terminal, set echoes every
//    problem, as a batch run into a file does (the program itself decides by
//    isatty on its output, which no memory stream is);
//  - bit 1: --strict;
//  - bit 3: --angles=degrees;
//  - bit 5: the input counts as typed at a terminal (a value with an error is
//    asked for again, the pause is any key);
//  - bit 7: --every=0.5 instead of 10 nautical miles.
// The rest is the input stream, read from memory with fmemopen. Messages go
// to a stream that checks each is one line "gcnav: ..." of printable text,
// and keeps none. The output stream checks every byte written to it and
// keeps none, so a run costs no memory however long its report:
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
  // Input typed at a terminal may be asked for again and again: its prompts
  // then share one line without end.
  bool unbounded_lines;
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

// Messages: whole lines, each opening with "gcnav: ", of printable bytes
// (UTF-8 degree signs and the input's own high bytes included) and tabs.
struct MessageCheck {
  char line[kLongestPromptingLine];
  std::size_t length;
};

[[noreturn]] void message_breach(const MessageCheck& check, const char* what) {
  std::fprintf(stderr, "gcnav_fuzz: %s in a message after \"%.*s\"\n", what,
               static_cast<int>(check.length), check.line);
  std::abort();
}

ssize_t check_message(void* cookie, const char* bytes, std::size_t size) {
  MessageCheck& check = *static_cast<MessageCheck*>(cookie);
  constexpr std::string_view kStart = "gcnav: ";
  for (std::size_t i = 0; i < size; ++i) {
    const unsigned char c = static_cast<unsigned char>(bytes[i]);
    if (c == '\n') {
      if (std::string_view(check.line, check.length).substr(0, kStart.size()) != kStart) {
        message_breach(check, "a message that is not gcnav's");
      }
      check.length = 0;
    } else if (c < ' ' || c == 0x7F) {
      message_breach(check, "a control character");
    } else if (check.length < kLongestPromptingLine) {
      check.line[check.length++] = static_cast<char>(c);
    }
  }
  return static_cast<ssize_t>(size);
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
      if (!check.unbounded_lines) breach(check, "an overlong line");
      check.length = 0;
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
  static MessageCheck messages_check;
  const std::uint8_t choice = data[0];
  check.mode = (choice & 1) == 0 ? gcnav::OutputMode::prompting : gcnav::OutputMode::echo;
  check.length = 0;
  check.unbounded_lines = (choice & 32) != 0;
  messages_check.length = 0;

  gcnav::Settings settings;
  settings.strict = (choice & 2) != 0;
  settings.angles =
      (choice & 8) != 0 ? gcnav::AngleNotation::degrees : gcnav::AngleNotation::dotted;
  if ((choice & 128) != 0) settings.table_interval = 0.5;

  std::FILE* in = open_input(data + 1, size - 1);
  std::FILE* out = fopencookie(&check, "w", {nullptr, check_written, nullptr, nullptr});
  std::FILE* messages =
      fopencookie(&messages_check, "w", {nullptr, check_message, nullptr, nullptr});
  if (in == nullptr || out == nullptr || messages == nullptr) std::abort();

  gcnav::Reader reader = gcnav::reader_for(settings, in, out, check.mode, nullptr);
  reader.input_is_terminal = (choice & 32) != 0;
  reader.messages = messages;
  gcnav::solve_problems_by(&reader, settings, nullptr);
  std::fclose(in);
  std::fclose(out);
  std::fclose(messages);
  if (check.mode == gcnav::OutputMode::echo && check.length != 0) {
    breach(check, "a report that ends inside a line");
  }
  if (messages_check.length != 0) message_breach(messages_check, "an unfinished message");
  return 0;
}
