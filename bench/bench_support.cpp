// Support estimation (triangular and TSP) at s = 100, 1000 and 10000, on
// near-tie samples at s = 10000, and the plain form (every MaxLogM candidate
// by candidate, nothing kept between trials) at s = 100 and 1000; the ratios
// of the two are printed after the table. The plain form at s = 1000 takes
// about a minute per model.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "BenchEngines.h"
#include "BenchTimes.h"
#include "engine/Engine.h"
#include "oracle/SupportLiteral.h"

namespace {

using ostrevy::extended;

// A TSP sample with mode 0.3 and power 3 on (0, 1), ascending, inside a
// slightly wider standardising interval.
const ostrevy::Engine& EngineOn(std::int32_t s) {
  return ostrevy::bench::CachedEngine(s, [](std::int32_t s) {
    return ostrevy::test::DrawSorted(s, static_cast<unsigned>(s) + 7, [](double y) {
      return (ostrevy::test::TSPQuantile(y, 0.3, 3) + 0.01L) / 1.02L;
    });
  });
}

// Near-tie samples: half of the values in a cluster of width 1e-12 around 0.5
// (Clustered), or every value within 1e-15 of 0.5 (Packed). Many candidates
// lie within rounding of the best at every trial bound.
const ostrevy::Engine& NearTieEngine(bool packed) {
  return ostrevy::bench::CachedEngine(packed, [](bool packed) {
    const std::int32_t s = 10000;
    std::mt19937_64 rng(packed ? 11 : 12);
    std::uniform_real_distribution<double> u(0, 1);
    std::vector<extended> z;
    for (std::int32_t i = 0; i < s; ++i) {
      const extended e = static_cast<extended>(u(rng)) - 0.5L;
      if (packed)
        z.push_back(0.5L + e * 1e-15L);
      else if (i % 2 == 0)
        z.push_back(0.5L + e * 1e-12L);
      else
        z.push_back(u(rng) < 0.5 ? 0.5L * std::sqrt(static_cast<extended>(u(rng)))
                                 : 1 - 0.5L * std::sqrt(static_cast<extended>(u(rng))));
    }
    std::sort(z.begin(), z.end());
    return z;
  });
}

template <bool NIsTwo>
void BM_NearTies(benchmark::State& state) {
  const auto& g = NearTieEngine(state.range(0) != 0);
  extended Upper, M, N, LogMMax, LogLik;
  std::int32_t R;
  for (auto _ : state) {
    try {
      benchmark::DoNotOptimize(g.EstimateSupport(1, g.SampleSize, NIsTwo, Upper, M, N, R, LogMMax, LogLik));
    } catch (const std::runtime_error&) {
      // a refusal or a fault ends the estimate just as well
    }
  }
}

template <bool NIsTwo, bool Plain>
void BM_Support(benchmark::State& state) {
  const auto& g = EngineOn(static_cast<std::int32_t>(state.range(0)));
  extended Upper, M, N, LogMMax, LogLik;
  std::int32_t R;
  for (auto _ : state) {
    const extended a =
        Plain ? ostrevy::oracle::SupportEstimate(g, 1, g.SampleSize, NIsTwo, Upper, M, N, R, LogMMax, LogLik)
              : g.EstimateSupport(1, g.SampleSize, NIsTwo, Upper, M, N, R, LogMMax, LogLik);
    benchmark::DoNotOptimize(a);
  }
}

void BM_Triangular(benchmark::State& s) { BM_Support<true, false>(s); }
void BM_TSP(benchmark::State& s) { BM_Support<false, false>(s); }
void BM_TriangularPlain(benchmark::State& s) { BM_Support<true, true>(s); }
void BM_TSPPlain(benchmark::State& s) { BM_Support<false, true>(s); }

BENCHMARK(BM_Triangular)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TSP)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
// Argument 0: half of the values clustered; 1: all of them packed.
BENCHMARK(BM_NearTies<true>)->Name("BM_TriangularNearTies")->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NearTies<false>)->Name("BM_TSPNearTies")->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TriangularPlain)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TSPPlain)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TriangularPlain)->Arg(1000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TSPPlain)->Arg(1000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  ostrevy::bench::TimeCollector reporter;
  if (!ostrevy::bench::RunBenchmarks(argc, argv, reporter)) return 1;
  for (const std::string model : {"Triangular", "TSP"})
    for (const std::string s : {"100", "1000"})
      reporter.PrintRatio("BM_" + model + "/" + s, "BM_" + model + "Plain/" + s,
                          (model + " at s = " + s + ": plain form / engine").c_str());
  return 0;
}
