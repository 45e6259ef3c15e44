// gcnav runs in flat memory: a batch of 100,000 problems, with value lines of
// megabytes among them, takes the same peak memory and the same number of
// heap allocations as a batch of 10.
//
// The real binary runs with the allocation counter (alloc_counter.cpp) loaded
// by LD_PRELOAD; the counter reports the calls of the allocator and the peak
// resident set size when gcnav exits. The few allocations of a run are made
// once, by the runtime at start-up and by the input stream at its first read;
// a problem, a line or a waypoint allocates nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

#include "report_lines.h"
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
// so each batch runs a few times and the least peak counts: five runs, since
// on a loaded machine three left the least peaks some 260 kB apart.
constexpr std::uint64_t kResidentMarginKb = 256;
constexpr int kRunsPerBatch = 5;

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
std::uint64_t count_departures(const std::filesystem::path& path) {
  const std::string key = "\n" + gcnav_test::kDepartureLabel;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return 0;
  std::uint64_t count = 0;
  std::string window = "\n";  // the report's first line follows no newline
  char chunk[1 << 16];
  std::size_t read_count = 0;
  const std::size_t key_length = key.size();
  while ((read_count = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
    window.append(chunk, read_count);
    for (std::size_t at = window.find(key); at != std::string::npos;
         at = window.find(key, at + 1)) {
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
void write_batch(const std::filesystem::path& path, int problems, bool long_lines) {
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
RunResult run_counted(const std::filesystem::path& directory,
                      const std::filesystem::path& input,
                      const std::vector<std::string>& args = {}) {
  RunResult result;
  const std::filesystem::path output = directory / "report.txt";
  const std::filesystem::path counts = directory / "counts.txt";
  std::filesystem::remove(counts);

  const gcnav_test::RunResult run =
      gcnav_test::run_gcnav({.args = args,
                             .input_file = input,
                             .environment = {std::string("LD_PRELOAD=") + kCounterLibrary,
                                             "GCNAV_ALLOC_COUNTS=" + counts.string()},
                             .stdout_to = gcnav_test::StdoutTo::file,
                             .output_file = output});
  if (run.timed_out) return result;
  result.exit_status =
      run.signal_number() != 0 ? 128 + run.signal_number() : run.exit_code();
  result.error_output = run.err;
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
  std::filesystem::remove(output);
  return result;
}

void print_report(const char* name, int problems, const std::filesystem::path& input,
                  const RunResult& run) {
  const AllocationReport& r = run.report;
  std::error_code unknown;
  std::cout << name << ": " << problems << " problems, "
            << std::filesystem::file_size(input, unknown)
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
    ASSERT_FALSE(directory_.path().empty());
#endif
  }
  gcnav_test::TempDir directory_;
};

TEST_F(FlatMemory, LargeBatchTakesTheMemoryAndAllocationsOfASmallOne) {
  const std::filesystem::path small_input = directory_ / "small.txt";
  const std::filesystem::path large_input = directory_ / "large.txt";
  ASSERT_NO_FATAL_FAILURE(write_batch(small_input, kSmallBatch, false));
  ASSERT_NO_FATAL_FAILURE(write_batch(large_input, kLargeBatch, true));

  RunResult small;
  RunResult large;
  for (int attempt = 0; attempt < kRunsPerBatch; ++attempt) {
    for (auto [input, best] : {std::pair{&small_input, &small}, {&large_input, &large}}) {
      const RunResult run = run_counted(directory_.path(), *input);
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

// A voyage of 100,000 legs with a time on every line keeps no leg in hand:
// its memory and allocations are those of a voyage of 10. (The batch's legs
// do not join, and each says so on standard error: that costs nothing
// either.)
TEST_F(FlatMemory, VoyageOfManyLegsTakesTheMemoryOfAFewLegs) {
  const std::filesystem::path small_input = directory_ / "small.txt";
  const std::filesystem::path large_input = directory_ / "large.txt";
  ASSERT_NO_FATAL_FAILURE(write_batch(small_input, kSmallBatch, false));
  ASSERT_NO_FATAL_FAILURE(write_batch(large_input, kLargeBatch, true));
  const std::vector<std::string> voyage = {"--voyage", "--speed=6.5",
                                           "--depart=2027-01-05T08:00Z"};
  RunResult small;
  RunResult large;
  for (int attempt = 0; attempt < kRunsPerBatch; ++attempt) {
    for (auto [input, best] : {std::pair{&small_input, &small}, {&large_input, &large}}) {
      const RunResult run = run_counted(directory_.path(), *input, voyage);
      ASSERT_EQ(run.exit_status, 0) << run.error_output.substr(0, 2000);
      ASSERT_TRUE(run.report_read) << "the counter library wrote no counts";
      if (attempt == 0 || run.report.vm_hwm_kb < best->report.vm_hwm_kb) *best = run;
    }
  }
  EXPECT_EQ(large.problems_echoed, static_cast<std::uint64_t>(kLargeBatch));
  print_report("small voyage", kSmallBatch, small_input, small);
  print_report("large voyage", kLargeBatch, large_input, large);
  EXPECT_EQ(large.report.allocations(), small.report.allocations());
  EXPECT_EQ(large.report.peak_bytes, small.report.peak_bytes);
  EXPECT_LE(large.report.vm_hwm_kb, small.report.vm_hwm_kb + kResidentMarginKb);
}

}  // namespace

// Route files as INPUT: a GPX route and an RTZ route of a million waypoints
// take the memory of routes of a hundred thousand. GPX is read as it comes;
// RTZ waits for its schedule in temporary files, its ids (in no order, so
// that they are sorted there, in runs of a fixed size, to find one given
// twice) among them. Both sizes are past a run of the sort. The heap may
// differ by a few bytes that expat's buffers take, the size of the last
// tokens read. The reports, some 400 MB, go to /dev/null.
void write_route(const std::filesystem::path& path, int points, bool rtz) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr) << path;
  std::fputs(
      rtz ? "<?xml version=\"1.0\"?>\n<route xmlns=\"http://www.cirm.org/RTZ/1/1\" "
            "version=\"1.1\"><routeInfo routeName=\"M\"/><waypoints>\n"
          : "<?xml version=\"1.0\"?>\n<gpx version=\"1.1\" creator=\"t\" "
            "xmlns=\"http://www.topografix.com/GPX/1/1\"><rte>\n",
      file);
  for (int i = 0; i < points; ++i) {
    // Legs of some 12 nautical miles, zigzagging east along the equator.
    const double latitude = i % 2 == 0 ? 0 : 0.2;
    const double longitude = std::fmod(i * 0.01, 360.0) - 180;
    if (rtz) {
      // Ids from a permutation of 0 .. points-1 (a step coprime to it).
      const long long id = (static_cast<long long>(i) * 7919) % points;
      std::fprintf(file,
                   "<waypoint id=\"%lld\" name=\"W%d\"><position lat=\"%.7f\" "
                   "lon=\"%.7f\"/></waypoint>\n",
                   id, i, latitude, longitude);
    } else {
      std::fprintf(file, "<rtept lat=\"%.7f\" lon=\"%.7f\"><name>W%d</name></rtept>\n",
                   latitude, longitude, i);
    }
  }
  std::fputs(rtz ? "</waypoints><schedules><schedule id=\"1\"><manual>"
                   "<scheduleElement waypointId=\"0\" etd=\"2027-01-05T08:00:00Z\" "
                   "speed=\"12\"/></manual></schedule></schedules></route>\n"
                 : "</rte></gpx>\n",
             file);
  ASSERT_EQ(std::fclose(file), 0) << path;
}

RunResult run_route_counted(const std::filesystem::path& directory,
                            const std::filesystem::path& input,
                            std::vector<std::string> options = {}) {
  RunResult result;
  const std::filesystem::path counts = directory / "counts.txt";
  std::filesystem::remove(counts);
  options.push_back(input.string());
  const gcnav_test::RunResult run =
      gcnav_test::run_gcnav({.args = options,
                             .environment = {std::string("LD_PRELOAD=") + kCounterLibrary,
                                             "GCNAV_ALLOC_COUNTS=" + counts.string()},
                             .stdout_to = gcnav_test::StdoutTo::file,
                             .output_file = "/dev/null",
                             .stall_ms = 120000});
  if (run.timed_out) return result;
  result.exit_status = run.exit_code();
  result.error_output = run.err;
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
  return result;
}

TEST_F(FlatMemory, RouteOfAMillionWaypointsTakesTheMemoryOfATenth) {
  constexpr int kFewPoints = 100000;
  constexpr std::uint64_t kHeapMarginBytes = 1024;
  constexpr int kManyPoints = 1000000;
  for (const bool rtz : {false, true}) {
    SCOPED_TRACE(rtz ? "RTZ" : "GPX");
    const std::filesystem::path few = directory_ / (rtz ? "few.rtz" : "few.gpx");
    const std::filesystem::path many = directory_ / (rtz ? "many.rtz" : "many.gpx");
    ASSERT_NO_FATAL_FAILURE(write_route(few, kFewPoints, rtz));
    ASSERT_NO_FATAL_FAILURE(write_route(many, kManyPoints, rtz));
    const RunResult small = run_route_counted(directory_.path(), few);
    const RunResult large = run_route_counted(directory_.path(), many);
    for (const RunResult* run : {&small, &large}) {
      ASSERT_EQ(run->exit_status, 0) << run->error_output;
      ASSERT_TRUE(run->report_read) << "the counter library wrote no counts";
    }
    print_report(rtz ? "RTZ of 100,000 points" : "GPX of 100,000 points", kFewPoints, few,
                 small);
    print_report(rtz ? "RTZ of 1,000,000 points" : "GPX of 1,000,000 points", kManyPoints,
                 many, large);
    std::filesystem::remove(many);
    EXPECT_LE(large.report.peak_bytes, small.report.peak_bytes + kHeapMarginBytes);
    EXPECT_LE(large.report.vm_hwm_kb, small.report.vm_hwm_kb + kResidentMarginKb);
  }
}

// The same GPX routes written as NMEA, whose every waypoint is named in the
// file: the names kept unique are a table of fixed size, and the names the
// route's $GPRTE sentences wait for go to the spill file past the first
// 1,024. The heap of the run stays that of the route of a tenth. (The
// resident size is left to the test above: with the writers' large blocks
// placed anew in each run it varies by some 250 kB between runs of one
// input.)
TEST_F(FlatMemory, NmeaOfAMillionNamedWaypointsTakesTheHeapOfATenth) {
  constexpr int kFewPoints = 100000;
  constexpr std::uint64_t kHeapMarginBytes = 1024;
  constexpr int kManyPoints = 1000000;
  const std::filesystem::path few = directory_ / "few.gpx";
  const std::filesystem::path many = directory_ / "many.gpx";
  ASSERT_NO_FATAL_FAILURE(write_route(few, kFewPoints, false));
  ASSERT_NO_FATAL_FAILURE(write_route(many, kManyPoints, false));
  const std::vector<std::string> nmea = {"--nmea=" +
                                         (directory_ / "route.nmea").string()};
  const RunResult small = run_route_counted(directory_.path(), few, nmea);
  const RunResult large = run_route_counted(directory_.path(), many, nmea);
  for (const RunResult* run : {&small, &large}) {
    ASSERT_EQ(run->exit_status, 0) << run->error_output;
    ASSERT_TRUE(run->report_read) << "the counter library wrote no counts";
  }
  print_report("NMEA of 100,000 points", kFewPoints, few, small);
  print_report("NMEA of 1,000,000 points", kManyPoints, many, large);
  std::filesystem::remove(many);
  EXPECT_LE(large.report.peak_bytes, small.report.peak_bytes + kHeapMarginBytes);
}
