// Sorted draws from fitted models by inversion, s = 10000 per draw: the
// bootstrap of a comparison draws one such sample per replicate.
#include <benchmark/benchmark.h>

#include <random>

#include "analysis/FittedDistribution.h"
#include "analysis/Quantile.h"

namespace {

using namespace ostrevy;

void Draw(benchmark::State& state, const FittedDistribution& fit) {
  std::mt19937_64 rng(1);
  for (auto _ : state) benchmark::DoNotOptimize(DrawSortedSample(fit, 10000, rng));
  state.SetItemsProcessed(state.iterations() * 10000);
}

void BM_DrawTriangular(benchmark::State& state) { Draw(state, TriangularFit(0, 0.3L, 1)); }
void BM_DrawTSP(benchmark::State& state) { Draw(state, TSPFit(0, 0.3L, 1, 3.3L)); }
void BM_DrawUTSP(benchmark::State& state) { Draw(state, UTSPFit(0, 0.3L, 1, 2.5L, 1.7L, 0.6L)); }

BENCHMARK(BM_DrawTriangular)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DrawTSP)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DrawUTSP)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
