// GTSP and UTSP estimation with fixed bounds at s = 100, 1000 and 10000, and
// the plain-order reference at s = 1000 for the ratio. The counter
// "iterations" is the number of search iterations of the estimate.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <map>
#include <memory>

#include "engine/GlobUnit.h"
#include "oracle/UTSPLiteral.h"
#include "oracle/UTSPSamples.h"

namespace {

using ostrevy::extended;
using ostrevy::TGlobForm;

// A skewed UTSP sample (m = 0.3, n1 = 3, n3 = 2, alpha = 1); at s = 10000 the
// UTSP search converges in 20 iterations and the GTSP search in 13.
const TGlobForm& Sample(std::int32_t s) {
  static std::map<std::int32_t, std::unique_ptr<TGlobForm>> cache;
  auto& g = cache[s];
  if (!g) {
    g = std::make_unique<TGlobForm>();
    g->LoadStandardised(ostrevy::oracle::UTSPSample(s, 0.3L, 3, 2, 1, 3));
  }
  return *g;
}

void Estimate(benchmark::State& state, bool alphaIsOne) {
  const TGlobForm& g = Sample(static_cast<std::int32_t>(state.range(0)));
  std::int32_t iterations = 0;
  for (auto _ : state) {
    extended N1, N3, M, Alpha, LL;
    bool converged = false;
    g.EstimateUTSPFixed(N1, N3, M, Alpha, alphaIsOne, LL, &iterations, &converged);
    benchmark::DoNotOptimize(LL);
  }
  state.counters["iterations"] = iterations;
}

void BM_GTSP(benchmark::State& state) { Estimate(state, true); }
void BM_UTSP(benchmark::State& state) { Estimate(state, false); }

void Literal(benchmark::State& state, bool alphaIsOne) {
  const TGlobForm& g = Sample(static_cast<std::int32_t>(state.range(0)));
  std::int32_t iterations = 0;
  for (auto _ : state) {
    const auto r = ostrevy::oracle::EstimateUTSPFixedLiteral(g, alphaIsOne);
    iterations = r.Iterations;
    benchmark::DoNotOptimize(r.LogLik);
  }
  state.counters["iterations"] = iterations;
}

void BM_GTSP_PlainOrder(benchmark::State& state) { Literal(state, true); }
void BM_UTSP_PlainOrder(benchmark::State& state) { Literal(state, false); }

}  // namespace

BENCHMARK(BM_GTSP)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UTSP)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GTSP_PlainOrder)->Arg(1000)->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UTSP_PlainOrder)->Arg(1000)->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
