// Micro-benchmarks of the operations that a batch run spends its time in:
// the solver, the sexagesimal split, the compass name, reading one problem,
// and writing one antipodal inverse report with its whole waypoint table.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include "input.h"
#include "loop.h"
#include "notation.h"
#include "problem.h"
#include "report.h"
#include "sphere.h"

namespace {

constexpr std::size_t kSamples = 4096;  // a power of two: cheap wrap-around
constexpr unsigned kSeed = 20261215;

// Memory streams that a benchmark rewinds instead of reopening.
class MemoryStream {
 public:
  MemoryStream(const char* text, std::size_t size, const char* mode)
      : buffer_(text, text + size), stream_(fmemopen(buffer_.data(), size, mode)) {}
  explicit MemoryStream(std::size_t size) : buffer_(size), stream_(nullptr) {
    stream_ = fmemopen(buffer_.data(), size, "w");
  }
  ~MemoryStream() {
    if (stream_ != nullptr) std::fclose(stream_);
  }
  MemoryStream(const MemoryStream&) = delete;
  MemoryStream& operator=(const MemoryStream&) = delete;
  std::FILE* get() const { return stream_; }
  const char* data() const { return buffer_.data(); }

 private:
  std::vector<char> buffer_;
  std::FILE* stream_;
};

struct TriangleInput {
  double a, b, C;
};

std::vector<TriangleInput> triangle_inputs() {
  std::mt19937_64 random(kSeed);
  std::uniform_real_distribution<double> side(0.0, gcnav::kPi);
  std::uniform_real_distribution<double> angle(0.0, gcnav::kTwoPi);
  std::vector<TriangleInput> inputs(kSamples);
  for (auto& input : inputs) input = {side(random), side(random), angle(random)};
  return inputs;
}

std::vector<double> uniform_values(double low, double high) {
  std::mt19937_64 random(kSeed);
  std::uniform_real_distribution<double> value(low, high);
  std::vector<double> values(kSamples);
  for (double& v : values) v = value(random);
  return values;
}

void BM_SolveTriangle(benchmark::State& state) {
  const std::vector<TriangleInput> inputs = triangle_inputs();
  std::size_t i = 0;
  for (auto _ : state) {
    const TriangleInput& in = inputs[i++ & (kSamples - 1)];
    double c = 0, A = 0, B = 0;
    gcnav::solve_triangle(in.a, in.b, &c, &A, &B, in.C);
    benchmark::DoNotOptimize(c);
    benchmark::DoNotOptimize(A);
    benchmark::DoNotOptimize(B);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SolveTriangle);

void BM_DegreesToDms(benchmark::State& state) {
  const std::vector<double> degrees = uniform_values(-360.0, 360.0);
  std::size_t i = 0;
  for (auto _ : state) {
    gcnav::DmsAngle angle = gcnav::degrees_to_dms(degrees[i++ & (kSamples - 1)]);
    benchmark::DoNotOptimize(angle);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DegreesToDms);

void BM_CompassPointName(benchmark::State& state) {
  const std::vector<double> headings = uniform_values(-gcnav::kTwoPi, 2 * gcnav::kTwoPi);
  std::size_t i = 0;
  for (auto _ : state) {
    const char* name = gcnav::compass_point_name(headings[i++ & (kSamples - 1)]);
    benchmark::DoNotOptimize(name);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CompassPointName);

// One problem of each kind, read in echo mode, so the echo lines are part of
// the cost, as in a batch run.
void read_one_problem(benchmark::State& state, const char* text) {
  MemoryStream in(text, std::strlen(text), "r");
  MemoryStream out(1 << 12);
  gcnav::NavProblem problem{};
  for (auto _ : state) {
    std::rewind(in.get());
    std::rewind(out.get());
    const gcnav::ReadStatus status = gcnav::read_problem_in_mode(
        &problem, in.get(), out.get(), gcnav::OutputMode::echo);
    benchmark::DoNotOptimize(status);
    benchmark::DoNotOptimize(problem);
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_ReadDirectProblem(benchmark::State& state) {
  read_one_problem(state, "-33.51.24\n151.12.36\n-112.30.15\n5123.75\n");
}
BENCHMARK(BM_ReadDirectProblem);

void BM_ReadInverseProblem(benchmark::State& state) {
  read_one_problem(state, "51.28.40\n-0.00.05\n\n-33.51.24\n151.12.36\n");
}
BENCHMARK(BM_ReadInverseProblem);

// From 0 N 0 E to 0 N 180 E: half the circumference, 10800 nautical miles,
// 1080 table lines after the distance and heading lines.
void BM_WriteAntipodalInverseReport(benchmark::State& state) {
  const char problem_text[] = "0\n0\n\n0\n180\n";
  MemoryStream problem_in(problem_text, sizeof problem_text - 1, "r");
  MemoryStream echo(1 << 12);
  gcnav::NavProblem given{};
  gcnav::read_problem_in_mode(&given, problem_in.get(), echo.get(),
                              gcnav::OutputMode::echo);

  const std::array<char, 64> pauses{};  // one character per report
  MemoryStream pause_in(pauses.data(), pauses.size(), "r");
  MemoryStream out(1 << 20);
  for (auto _ : state) {
    std::rewind(pause_in.get());
    std::rewind(out.get());
    gcnav::NavProblem problem = given;
    gcnav::report_solution(&problem, pause_in.get(), out.get());
    std::fflush(out.get());
  }
  // Items are lines, so the rate reads as lines per second.
  const long bytes = std::ftell(out.get());
  const long lines = std::count(out.data(), out.data() + bytes, '\n');
  state.SetItemsProcessed(state.iterations() * lines);
  state.SetBytesProcessed(state.iterations() * bytes);
  state.counters["lines"] = static_cast<double>(lines);
}
BENCHMARK(BM_WriteAntipodalInverseReport)->Unit(benchmark::kMicrosecond);

}  // namespace
