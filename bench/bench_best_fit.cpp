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
    std::mt19937_64 rng(static_cast<unsigned>(s) + 11);
    std::uniform_real_distribution<double> u(0, 1);
    const double m = 0.1, n = 3;
    std::vector<extended> x;
    for (std::int32_t i = 0; i < s; ++i) {
      const double y = u(rng);
      x.push_back(laplace ? (y < 0.5 ? std::log(2 * y) : -std::log(2 * (1 - y)))
                          : y < m ? m * std::pow(y / m, 1 / n) : 1 - (1 - m) * std::pow((1 - y) / (1 - m), 1 / n));
    }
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
