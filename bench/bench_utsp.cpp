// GTSP and UTSP estimation with fixed bounds at s = 100, 1000 and 10000, the
// plain-order reference at s = 1000, and the near-tie samples
// (oracle/NearTieSamples.h) at s = 10000, whose gaps tie within rounding by
// the hundred. After the table: the plain order's time over the engine's at
// s = 1000, and each near-tie sample's time over the ordinary sample's at
// s = 10000. The counters: the search iterations of the estimate, and of
// those whose winner the compensated sums decided.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "BenchTimes.h"
#include "engine/Engine.h"
#include "oracle/NearTieSamples.h"
#include "oracle/UTSPLiteral.h"
#include "oracle/UTSPSamples.h"

namespace {

using ostrevy::Engine;
using ostrevy::extended;
using ostrevy::oracle::kAllNearTieKinds;

std::unique_ptr<Engine> EngineOf(const std::vector<extended>& z) {
  auto g = std::make_unique<Engine>();
  g->LoadStandardised(z);
  return g;
}

// A skewed UTSP sample (m = 0.3, n1 = 3, n3 = 2, alpha = 1); at s = 10000 the
// UTSP search converges in 20 iterations and the GTSP search in 13.
const Engine& Sample(std::int32_t s) {
  static std::map<std::int32_t, std::unique_ptr<Engine>> cache;
  auto& g = cache[s];
  if (!g) g = EngineOf(ostrevy::oracle::UTSPSample(s, 0.3L, 3, 2, 1, 3));
  return *g;
}

// The near-tie samples at s = 10000, by their index in kAllNearTieKinds.
const Engine& NearTies(std::int64_t index) {
  static std::map<std::int64_t, std::unique_ptr<Engine>> cache;
  auto& g = cache[index];
  if (!g) g = EngineOf(ostrevy::oracle::NearTieSample(kAllNearTieKinds[index], 10000, 7));
  return *g;
}

void Run(benchmark::State& state, const Engine& g, bool alphaIsOne) {
  std::vector<Engine::UTSPDecision> decisions;
  for (auto _ : state) {
    extended N1, N3, M, Alpha, LL;
    std::int32_t iterations = 0;
    bool converged = false;
    decisions.clear();
    try {
      g.EstimateUTSPFixedCapped(Engine::UTSPIterationCap, N1, N3, M, Alpha, alphaIsOne, LL, &iterations, &converged,
                                nullptr, &decisions);
    } catch (const ostrevy::ArithmeticFault&) {
      // A fault ends the estimate as it would in the window; its time counts.
    }
    benchmark::DoNotOptimize(LL);
  }
  std::int32_t compensated = 0;
  for (const auto& d : decisions) compensated += d.Compensated;
  state.counters["iterations"] = static_cast<double>(decisions.size());
  state.counters["compensated"] = compensated;
}

void BM_GTSP(benchmark::State& state) { Run(state, Sample(static_cast<std::int32_t>(state.range(0))), true); }
void BM_UTSP(benchmark::State& state) { Run(state, Sample(static_cast<std::int32_t>(state.range(0))), false); }
void BM_GTSP_NearTies(benchmark::State& state) { Run(state, NearTies(state.range(0)), true); }
void BM_UTSP_NearTies(benchmark::State& state) { Run(state, NearTies(state.range(0)), false); }

void Literal(benchmark::State& state, bool alphaIsOne) {
  const Engine& g = Sample(static_cast<std::int32_t>(state.range(0)));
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

constexpr std::int64_t kKinds = sizeof kAllNearTieKinds / sizeof kAllNearTieKinds[0];

}  // namespace

BENCHMARK(BM_GTSP)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UTSP)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
// Argument: the index of the sample in kAllNearTieKinds (HalfInCluster,
// AllWithin1e15, TenClusters, PiledAtTop, PiledAtBottom, TwoClusters).
BENCHMARK(BM_GTSP_NearTies)->DenseRange(0, kKinds - 1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UTSP_NearTies)->DenseRange(0, kKinds - 1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GTSP_PlainOrder)->Arg(1000)->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UTSP_PlainOrder)->Arg(1000)->Iterations(2)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  ostrevy::bench::TimeCollector times;
  if (!ostrevy::bench::RunBenchmarks(argc, argv, times)) return 1;
  for (const std::string model : {"GTSP", "UTSP"}) {
    times.PrintRatio("BM_" + model + "/1000", "BM_" + model + "_PlainOrder/1000",
                     (model + ": plain order / engine at s = 1000").c_str());
    // Near-tie times beside the ordinary sample's, which may be near 1.
    const auto ordinary = times.seconds.find("BM_" + model + "/10000");
    for (std::int64_t k = 0; k < kKinds; ++k) {
      const auto near = times.seconds.find("BM_" + model + "_NearTies/" + std::to_string(k));
      if (ordinary != times.seconds.end() && near != times.seconds.end() && ordinary->second > 0)
        std::printf("%s at s = 10000: %s / ordinary sample = %.2f\n", model.c_str(),
                    ostrevy::oracle::NearTieName(kAllNearTieKinds[k]), near->second / ordinary->second);
    }
  }
  return 0;
}
