// Fixed-support triangular and TSP estimates at s = 100, 1000 and 10000, and
// the candidate-by-candidate form at s = 1000 for comparison; the ratios of
// the two are printed after the table.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "BenchEngines.h"
#include "BenchTimes.h"
#include "engine/Engine.h"
#include "engine/LogMFast.h"
#include "oracle/LiteralLogM.h"

namespace {

using ostrevy::extended;

// A triangular sample on (0, 1) with mode 0.3, ascending.
const ostrevy::Engine& EngineOn(std::int32_t s) {
  return ostrevy::bench::CachedEngine(s, [](std::int32_t s) {
    const extended c = 0.3L;
    return ostrevy::test::DrawSorted(s, static_cast<unsigned>(s), [&](double u) {
      const extended p = u;
      return p < c ? std::sqrt(p * c) : 1 - std::sqrt((1 - p) * (1 - c));
    });
  });
}

// Every value within 1e-15 of 0.5 (argument 1), or half of them within 1e-12
// (argument 0): many candidates lie within rounding of the best.
const ostrevy::Engine& NearTieEngine(bool packed) {
  return ostrevy::bench::CachedEngine(packed, [](bool packed) {
    std::mt19937_64 rng(packed ? 21 : 22);
    std::uniform_real_distribution<double> u(0, 1);
    std::vector<extended> z;
    for (std::int32_t i = 0; i < 10000; ++i) {
      const extended e = static_cast<extended>(u(rng)) - 0.5L;
      z.push_back(packed || i % 2 == 0 ? 0.5L + e * (packed ? 1e-15L : 1e-12L) : static_cast<extended>(u(rng)));
    }
    std::sort(z.begin(), z.end());
    return z;
  });
}

// One estimate per iteration: the triangular (n = 2) or the TSP estimate, by
// the engine or in the literal form, on the sample of that size or on the
// near-tie sample the argument picks.
template <bool Triangular, bool Literal, bool NearTies = false>
void BM_Estimate(benchmark::State& state) {
  const auto& g = NearTies ? NearTieEngine(state.range(0) != 0) : EngineOn(static_cast<std::int32_t>(state.range(0)));
  extended M, N, L;
  for (auto _ : state) {
    if constexpr (Triangular)
      Literal ? ostrevy::oracle::EstimateUnimodal(g, true, M, N, L) : g.EstimateUnimodal(true, M, N, L);
    else
      Literal ? ostrevy::oracle::EstimateTSPFixed(g, M, N, L) : g.EstimateTSPFixed(M, N, L);
    benchmark::DoNotOptimize(L);
  }
}

// One MaxLogM per trial upper bound with the lower bound's sums kept, as the
// support search uses it.
void BM_MaxLogMPerUpperBound(benchmark::State& state) {
  const auto& g = EngineOn(static_cast<std::int32_t>(state.range(0)));
  const std::int32_t s = g.SampleSize;
  const ostrevy::LowerBoundSums sums(g.Standardised(), 1, s, g.Z[1] - 0.01L);
  extended U = g.Z[s] + 0.001L;
  std::int32_t R;
  for (auto _ : state) {
    benchmark::DoNotOptimize(sums.MaxLogM(U, R));
    U += 1e-6L;
  }
}

BENCHMARK(BM_Estimate<true, false>)->Name("BM_Triangular")->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Estimate<false, false>)->Name("BM_TSP")->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Estimate<true, true>)->Name("BM_TriangularLiteral")->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Estimate<false, true>)->Name("BM_TSPLiteral")->Arg(1000)->Unit(benchmark::kMillisecond);
// Argument 0: half of the values clustered; 1: all of them packed.
BENCHMARK(BM_Estimate<true, false, true>)->Name("BM_TriangularNearTies")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Estimate<false, false, true>)->Name("BM_TSPNearTies")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MaxLogMPerUpperBound)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  ostrevy::bench::TimeCollector reporter;
  if (!ostrevy::bench::RunBenchmarks(argc, argv, reporter)) return 1;
  for (const std::string model : {"Triangular", "TSP"})
    reporter.PrintRatio("BM_" + model + "/1000", "BM_" + model + "Literal/1000",
                        (model + " at s = 1000: candidate-by-candidate form / running sums").c_str());
  return 0;
}
