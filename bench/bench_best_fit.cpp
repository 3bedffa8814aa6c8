// The best-fit search with estimated bounds (triangular and TSP) at s = 100,
// 1000 and 10000, started from the bounds search's own answer. The samples
// are drawn from a TSP with its mode near the lower end, where the search's
// bracket for b and its interior maxima both matter; "tsp-laplace" is a
// Laplace sample, whose TSP likelihood has no finite maximum.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <random>
#include <tuple>
#include <vector>

#include "analysis/BestFit.h"
#include "command/FitSample.h"
#include "support/TestSupport.h"

namespace {

using ostrevy::extended;

struct Case {
  std::unique_ptr<ostrevy::FitWorkspace> ws = std::make_unique<ostrevy::FitWorkspace>();
  ostrevy::SearchAnswer answer;
};

Case& Sample(std::int32_t s, bool triangular, bool laplace = false) {
  static std::map<std::tuple<std::int32_t, bool, bool>, Case> cases;
  auto it = cases.find({s, triangular, laplace});
  if (it == cases.end()) {
    const std::vector<extended> x = ostrevy::test::DrawSorted(s, static_cast<unsigned>(s) + 11, [&](double y) {
      return laplace ? (y < 0.5 ? std::log(2 * y) : -std::log(2 * (1 - y))) : ostrevy::test::TSPQuantile(y, 0.1, 3);
    });
    it = cases.try_emplace({s, triangular, laplace}).first;
    Case& c = it->second;
    ostrevy::LoadSample(c.ws->Store, x);
    ostrevy::FitStart start;
    start.A = laplace ? "-100" : "-1";
    start.B = laplace ? "100" : "2";
    const auto outcome = ostrevy::FitSample(
        triangular ? ostrevy::ModelChoice::BoundsTriangular : ostrevy::ModelChoice::BoundsTSP, start, *c.ws);
    c.answer = ostrevy::AnswerOf(outcome.Results);
  }
  return it->second;
}

template <bool Triangular, bool Laplace = false>
void BM_BestFit(benchmark::State& state) {
  Case& c = Sample(static_cast<std::int32_t>(state.range(0)), Triangular, Laplace);
  ostrevy::BestFit fit;
  for (auto _ : state) {
    fit = ostrevy::FindBestFit(*c.ws, Triangular, c.answer);
    benchmark::DoNotOptimize(fit.LogLik);
  }
  state.counters["evaluations"] = fit.Evaluations;
  state.counters["better"] = fit.Better;
  state.counters["no_finite_max"] = fit.NoFiniteMaximum;
}

BENCHMARK_TEMPLATE(BM_BestFit, true)->Name("BestFit/triangular")->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_BestFit, false)->Name("BestFit/tsp")->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_BestFit, false, true)->Name("BestFit/tsp-laplace")->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
