// The comparison of the six model choices at s = 10000, and 200 bootstrap
// replicates of the four fixed-bounds models at s = 1000 on all cores. Besides
// the real time, cpu_s is the process's CPU time over all threads per
// iteration: on a loaded machine the real time tells little, and cpu_s over
// the number of cores bounds the real time an idle machine would take.
#include <benchmark/benchmark.h>

#include <ctime>
#include <random>

#include "analysis/Comparison.h"
#include "analysis/Quantile.h"

namespace {

using namespace ostrevy;

double ProcessSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// A TSP sample on (0, 1), mode 0.3, n = 3.
void Load(FitWorkspace& workspace, std::int32_t s) {
  std::mt19937_64 rng(static_cast<std::uint64_t>(s));
  LoadSample(workspace.Store, DrawSortedSample(TSPFit(0, 0.3L, 1, 3), s, rng));
}

void BM_Compare(benchmark::State& state) {
  FitWorkspace workspace;
  Load(workspace, static_cast<std::int32_t>(state.range(0)));
  const double cpu = ProcessSeconds();
  for (auto _ : state) benchmark::DoNotOptimize(CompareModels(FitStart{}, workspace));
  state.counters["cpu_s"] = (ProcessSeconds() - cpu) / static_cast<double>(state.iterations());
}

void BM_BootstrapFixedBounds(benchmark::State& state) {
  FitWorkspace workspace;
  Load(workspace, 1000);
  const Comparison base = *CompareModels(FitStart{}, workspace);
  BootstrapRequest request;
  request.Replicates = static_cast<int>(state.range(0));
  request.Seed = 1;
  request.Choices = {ModelChoice::FixedTriangular, ModelChoice::FixedTSP, ModelChoice::FixedGTSP,
                     ModelChoice::FixedUTSP};
  const double cpu = ProcessSeconds();
  for (auto _ : state) {
    Comparison c = base;
    benchmark::DoNotOptimize(AddBootstrapPValues(c, request));
  }
  state.counters["cpu_s"] = (ProcessSeconds() - cpu) / static_cast<double>(state.iterations());
}

BENCHMARK(BM_Compare)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BootstrapFixedBounds)->Arg(200)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
