// The best fit with fixed bounds for the GTSP and the UTSP (FindModelBestFit)
// at s = 100, 1000 and 10000, beside the described search on the same sample
// (peer). Samples: a TSP with its mode at 0.3 ("tsp") and a J-shaped power
// sample ("j"), on the bounds 0 and 1.
#include <benchmark/benchmark.h>

#include <cmath>
#include <map>
#include <memory>
#include <tuple>
#include <vector>

#include "analysis/ModelBestFit.h"
#include "command/FitSample.h"
#include "support/TestSupport.h"

namespace {

using ostrevy::extended;

const std::vector<extended>& Sample(std::int32_t s, bool jShaped) {
  static std::map<std::tuple<std::int32_t, bool>, std::vector<extended>> cases;
  auto it = cases.find({s, jShaped});
  if (it == cases.end()) {
    it = cases
             .emplace(std::make_tuple(s, jShaped),
                      ostrevy::test::DrawSorted(s, static_cast<unsigned>(s) + 5,
                                                [&](double y) {
                                                  return jShaped ? 0.001 + 0.998 * std::pow(y, 3.0)
                                                                 : ostrevy::test::TSPQuantile(y, 0.3, 3);
                                                }))
             .first;
  }
  return it->second;
}

template <ostrevy::ModelChoice Model, bool J>
void BM_ModelBestFit(benchmark::State& state) {
  const auto& x = Sample(static_cast<std::int32_t>(state.range(0)), J);
  ostrevy::ModelBestFit fit;
  for (auto _ : state) {
    fit = ostrevy::FindModelBestFit(Model, x, 0, 1);
    benchmark::DoNotOptimize(fit.BestLogLik);
  }
  const auto* offered = fit.Offered();
  state.counters["loglik"] = offered ? static_cast<double>(offered->LogLik) : 0.0;
}

// The described search on the same sample (the peer in the same run).
template <ostrevy::ModelChoice Model, bool J>
void BM_DescribedSearch(benchmark::State& state) {
  const auto& x = Sample(static_cast<std::int32_t>(state.range(0)), J);
  auto ws = std::make_unique<ostrevy::FitWorkspace>();
  ostrevy::LoadSample(ws->Store, x);
  ostrevy::FitStart start;
  ostrevy::FitOutcome outcome;
  for (auto _ : state) {
    outcome = ostrevy::FitSample(Model, start, *ws);
    benchmark::DoNotOptimize(outcome.Results.LogLik);
  }
  state.counters["fault"] = outcome.Status == ostrevy::FitStatus::Fault;
  state.counters["loglik"] = static_cast<double>(outcome.Results.LogLik);
}

using ostrevy::ModelChoice;
BENCHMARK(BM_ModelBestFit<ModelChoice::FixedGTSP, false>)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ModelBestFit<ModelChoice::FixedUTSP, false>)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ModelBestFit<ModelChoice::FixedGTSP, true>)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ModelBestFit<ModelChoice::FixedUTSP, true>)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DescribedSearch<ModelChoice::FixedGTSP, false>)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DescribedSearch<ModelChoice::FixedUTSP, false>)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
