/*
 * Times repeated standardising of the sample on one set of objects, built and connected before the
 * timed loop.
 */
#include <benchmark/benchmark.h>

#include "engine/GlobUnit.h"

static void BM_Standardise(benchmark::State& state) {
  ostrevy::TBetaCalcForm store;
  ostrevy::TDistForm dist;
  ostrevy::TGlobForm g;
  g.FormCreate();
  g.Connect(store, dist);
  for (auto _ : state) {
    g.StandardiseSample();
    benchmark::DoNotOptimize(g.Z);
  }
}
BENCHMARK(BM_Standardise);
BENCHMARK_MAIN();
