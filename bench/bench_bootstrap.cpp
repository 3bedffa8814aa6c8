// Bootstrap intervals on two threads: 1000 replicates of the fixed-bounds
// TSP at s = 10000 (parametric and nonparametric), 200 replicates of GTSP and
// UTSP at s = 1000. Each run includes the fit of the sample itself and the
// jackknife of 100 groups for BCa. The CPU column is the whole process's
// time, all threads together: on a loaded machine, half of it estimates the
// real time on two idle cores.
#include <benchmark/benchmark.h>

#include <random>

#include "analysis/Bootstrap.h"
#include "analysis/Quantile.h"

namespace {

using namespace ostrevy;

std::vector<extended> Sample(const FittedDistribution& fit, std::int32_t s) {
  std::mt19937_64 rng(2026);
  return DrawSortedSample(fit, s, rng);
}

void Bootstrap(benchmark::State& state, ModelChoice choice, const FittedDistribution& truth, std::int32_t s,
               int replicates, BootstrapKind kind) {
  const std::vector<extended> sample = Sample(truth, s);
  BootstrapOptions options;
  options.Replicates = replicates;
  options.Kind = kind;
  ReplicateControl control;
  control.Threads = 2;
  int done = 0;
  for (auto _ : state) {
    const BootstrapResult result = RunBootstrap(choice, FitStart{}, sample, options, control);
    done = result.Done;
    benchmark::DoNotOptimize(result.Parameters.data());
  }
  state.counters["done"] = done;
}

const FittedDistribution kTSP = TSPFit(0, 0.3L, 1, 3);
const FittedDistribution kUTSP = UTSPFit(0, 0.3L, 1, 3, 2, 1.5L);

BENCHMARK_CAPTURE(Bootstrap, tsp_fixed_s10000_parametric, ModelChoice::FixedTSP, kTSP, 10000, 1000,
                  BootstrapKind::Parametric)
    ->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime()->Iterations(1)->Repetitions(3)->ReportAggregatesOnly();
BENCHMARK_CAPTURE(Bootstrap, tsp_fixed_s10000_nonparametric, ModelChoice::FixedTSP, kTSP, 10000, 1000,
                  BootstrapKind::Nonparametric)
    ->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime()->Iterations(1)->Repetitions(3)->ReportAggregatesOnly();
BENCHMARK_CAPTURE(Bootstrap, gtsp_s1000_parametric, ModelChoice::FixedGTSP, kUTSP, 1000, 200,
                  BootstrapKind::Parametric)
    ->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime()->Iterations(1)->Repetitions(3)->ReportAggregatesOnly();
BENCHMARK_CAPTURE(Bootstrap, utsp_s1000_parametric, ModelChoice::FixedUTSP, kUTSP, 1000, 200,
                  BootstrapKind::Parametric)
    ->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime()->Iterations(1)->Repetitions(3)->ReportAggregatesOnly();

}  // namespace

BENCHMARK_MAIN();
