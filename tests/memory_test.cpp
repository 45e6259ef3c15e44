// gcnav runs in flat memory: a batch of 100,000 problems, with value lines of
// megabytes among them, takes the same peak memory and the same number of
// heap allocations as a batch of 10.
//
// The real binary runs with the allocation counter (alloc_counter.cpp) loaded
// by LD_PRELOAD; the counter reports the calls of the allocator and the peak
// resident set size when gcnav exits. The few allocations of a run are made
// once, by the runtime at start-up and by the input stream at its first read;
// a problem, a line or a waypoint allocates nothing.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <utility>

#include "run_gcnav.h"
#include "warnings.h"

namespace {

#ifdef GCNAV_SANITIZED
constexpr const char* kCounterLibrary = "";  // not built: the test skips itself
#else
constexpr const char* kCounterLibrary = GCNAV_ALLOC_COUNTER;
#endif

constexpr int kSmallBatch = 10;
constexpr int kLargeBatch = 100000;
// Every kLongLineInterval-th problem of the large batch carries one value line
// of kLongLineBytes (beyond the 80 characters kept, the reader skips the rest).
constexpr int kLongLineInterval = 20000;
constexpr std::size_t kLongLineBytes = 4 << 20;

// The peak resident size may differ by the pages that a long run touches and a
// short one does not: the 64 KiB output buffer of a batch run and a few pages
// of stack and of the C library. Anything that grows with the input exceeds
// this at once: three bytes per problem are 300 kB. The resident size of one
// and the same run varies by some 100 kB with the placement of the mappings,
// so each batch runs a few times and the least peak counts.
constexpr std::uint64_t kResidentMarginKb = 256;
constexpr int kRunsPerBatch = 3;

struct AllocationReport {
  std::uint64_t mallocs = 0;
  std::uint64_t callocs = 0;
  std::uint64_t reallocs = 0;
  std::uint64_t aligned = 0;
  std::uint64_t frees = 0;
  std::uint64_t peak_bytes = 0;
  std::uint64_t vm_hwm_kb = 0;

  std::uint64_t allocations() const { return mallocs + callocs + reallocs + aligned; }
};

struct RunResult {
  int exit_status = -1;
  std::string error_output;
  AllocationReport report;
  bool report_read = false;
  std::uint64_t problems_echoed = 0;
};

using gcnav_test::read_file;

// Counts the echo lines that open a problem, reading the report in chunks.
std::uint64_t count_departures(const std::string& path) {
  static constexpr char kDeparture[] = "\nDeparture from:\t";
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return 0;
  std::uint64_t count = 0;
  std::string window = "\n";  // the report's first line follows no newline
  char chunk[1 << 16];
  std::size_t read_count = 0;
  const std::size_t key_length = sizeof kDeparture - 1;
  while ((read_count = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
    window.append(chunk, read_count);
    for (std::size_t at = window.find(kDeparture); at != std::string::npos;
         at = window.find(kDeparture, at + 1)) {
      ++count;
    }
    // Keep a tail shorter than the key, so no match is counted twice.
    window.erase(0, window.size() - std::min(window.size(), key_length - 1));
  }
  std::fclose(file);
  return count;
}

// Problems of short tracks (under 10 nautical miles, so an inverse problem
// has a table of five lines or fewer), alternating direct and inverse, every
// inverse problem followed by the spare line that its pause takes.
void write_batch(const std::string& path, int problems, bool long_lines) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr) << path;
  const std::string blanks(kLongLineBytes, ' ');
  const std::string digits(kLongLineBytes, '7');
  for (int i = 0; i < problems; ++i) {
    const int latitude = i % 150 - 75;
    const int longitude = (i * 7) % 360 - 180;
    const int minutes = i % 60;
    const bool long_line = long_lines && i % kLongLineInterval == kLongLineInterval / 2;
    std::fprintf(file, "%d.%02d.%02d\n", latitude, minutes, (i * 13) % 60);
    if (long_line) {
      // A longitude of 12 30 00 followed by megabytes of blanks.
      std::fprintf(file, "12.30.00");
      std::fwrite(blanks.data(), 1, blanks.size(), file);
      std::fputc('\n', file);
    } else {
      std::fprintf(file, "%d.%02d.30\n", longitude, minutes);
    }
    if (i % 2 == 0) {
      std::fprintf(file, "%d.%02d.00\n", (i * 37) % 360, minutes);
      if (long_line) {
        // Megabytes of digits after a distance of 7.5 nautical miles: only
        // the first 80 characters are the number.
        std::fprintf(file, "7.5");
        std::fwrite(digits.data(), 1, digits.size(), file);
        std::fputc('\n', file);
      } else {
        std::fprintf(file, "%d.%d\n", 1 + i % 9, i % 10);
      }
    } else {
      std::fprintf(file, "\n%d.%02d.%02d\n%d.%02d.00\n\n", latitude, (minutes + 3) % 60,
                   (i * 13) % 60, longitude, (minutes + 4) % 60);
    }
  }
  ASSERT_EQ(std::fclose(file), 0) << path;
}

// Runs gcnav on the batch with the counter loaded: standard input from the
// batch file, standard output to a report file, as a batch run is used.
RunResult run_counted(const std::string& directory, const std::string& input) {
  RunResult result;
  const std::string output = directory + "/report.txt";
  const std::string errors = directory + "/errors.txt";
  const std::string counts = directory + "/counts.txt";
  std::remove(counts.c_str());

  const std::string preload = std::string("LD_PRELOAD=") + kCounterLibrary;
  const std::string counts_variable = "GCNAV_ALLOC_COUNTS=" + counts;
  char* const environment[] = {const_cast<char*>(preload.c_str()),
                               const_cast<char*>(counts_variable.c_str()),
                               const_cast<char*>("LC_ALL=C"), nullptr};
  char* const arguments[] = {const_cast<char*>(GCNAV_BINARY), nullptr};

  const pid_t child = fork();
  if (child == 0) {
    const int in = open(input.c_str(), O_RDONLY);
    const int out = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || err < 0) _exit(126);
    dup2(in, STDIN_FILENO);
    dup2(out, STDOUT_FILENO);
    dup2(err, STDERR_FILENO);
    execve(GCNAV_BINARY, arguments, environment);
    _exit(127);
  }
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child) return result;
  result.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  result.error_output = read_file(errors);
  result.problems_echoed = count_departures(output);

  AllocationReport& r = result.report;
  const std::string line = read_file(counts);
  unsigned long long values[7] = {};
  result.report_read =
      std::sscanf(line.c_str(),
                  "mallocs %llu callocs %llu reallocs %llu aligned %llu frees %llu "
                  "peak_bytes %llu vm_hwm_kb %llu",
                  &values[0], &values[1], &values[2], &values[3], &values[4], &values[5],
                  &values[6]) == 7;
  r = AllocationReport{values[0], values[1], values[2], values[3],
                       values[4], values[5], values[6]};
  std::remove(output.c_str());
  return result;
}

void print_report(const char* name, int problems, const std::string& input,
                  const RunResult& run) {
  const AllocationReport& r = run.report;
  struct stat input_status {};
  stat(input.c_str(), &input_status);
  std::cout << name << ": " << problems << " problems, " << input_status.st_size
            << " bytes of input: " << r.allocations() << " allocations (malloc "
            << r.mallocs << ", calloc " << r.callocs << ", realloc " << r.reallocs
            << ", aligned " << r.aligned << "), " << r.frees << " frees, peak heap "
            << r.peak_bytes << " bytes, peak resident " << r.vm_hwm_kb << " kB\n";
}

class FlatMemory : public testing::Test {
 protected:
  void SetUp() override {
#ifdef GCNAV_SANITIZED
    GTEST_SKIP() << "gcnav is built with the sanitizers, whose allocator cannot be "
                    "counted from in front; the memory test runs in the plain build";
#else
    char pattern[] = "/tmp/gcnav-memory-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    directory_ = pattern;
#endif
  }
  void TearDown() override {
    if (directory_.empty()) return;
    std::remove((directory_ + "/small.txt").c_str());
    std::remove((directory_ + "/large.txt").c_str());
    std::remove((directory_ + "/errors.txt").c_str());
    std::remove((directory_ + "/counts.txt").c_str());
    rmdir(directory_.c_str());
  }
  std::string directory_;
};

TEST_F(FlatMemory, LargeBatchTakesTheMemoryAndAllocationsOfASmallOne) {
  const std::string small_input = directory_ + "/small.txt";
  const std::string large_input = directory_ + "/large.txt";
  ASSERT_NO_FATAL_FAILURE(write_batch(small_input, kSmallBatch, false));
  ASSERT_NO_FATAL_FAILURE(write_batch(large_input, kLargeBatch, true));

  RunResult small;
  RunResult large;
  for (int attempt = 0; attempt < kRunsPerBatch; ++attempt) {
    for (auto [input, best] : {std::pair{&small_input, &small}, {&large_input, &large}}) {
      const RunResult run = run_counted(directory_, *input);
      ASSERT_EQ(run.exit_status, 0) << run.error_output;
      // The large batch holds doubtful values on purpose: their warnings must
      // cost no memory either.
      EXPECT_TRUE(gcnav_test::only_warnings(run.error_output));
      ASSERT_TRUE(run.report_read) << "the counter library wrote no counts";
      if (attempt == 0 || run.report.vm_hwm_kb < best->report.vm_hwm_kb) *best = run;
    }
  }
  // Every problem was read and answered, the long lines included.
  EXPECT_EQ(small.problems_echoed, static_cast<std::uint64_t>(kSmallBatch));
  EXPECT_EQ(large.problems_echoed, static_cast<std::uint64_t>(kLargeBatch));

  print_report("small batch", kSmallBatch, small_input, small);
  print_report("large batch", kLargeBatch, large_input, large);

  EXPECT_EQ(large.report.allocations(), small.report.allocations());
  EXPECT_EQ(large.report.frees, small.report.frees);
  EXPECT_EQ(large.report.peak_bytes, small.report.peak_bytes);
  EXPECT_GT(small.report.vm_hwm_kb, 0u) << "VmHWM not readable";
  EXPECT_LE(large.report.vm_hwm_kb, small.report.vm_hwm_kb + kResidentMarginKb);
  EXPECT_LE(small.report.vm_hwm_kb, large.report.vm_hwm_kb + kResidentMarginKb);
}

}  // namespace
