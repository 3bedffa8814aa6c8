// Every model choice at s = 10000 on the adversarial near-tie samples
// (oracle/NearTieSamples.h), run as the Estimate command runs it (FitSample,
// bounds 0 and 1 typed where they are fixed), and beside each model the same
// estimate on an ordinary sample (a GTSP draw); the ratio of the slowest
// adversarial sample to the ordinary one is printed after the table. Each
// must stay under 2 s.
//   build/bench/bench_adversarial --benchmark_filter=tsp-bounds
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "BenchTimes.h"
#include "command/FitSample.h"
#include "oracle/NearTieSamples.h"

namespace {

using ostrevy::extended;
using ostrevy::ModelChoice;

constexpr std::int32_t kSize = 10000;
const char* const kOrdinary = "Ordinary";

// One workspace per sample, loaded once.
ostrevy::FitWorkspace& Workspace(const std::string& sample) {
  static std::map<std::string, std::unique_ptr<ostrevy::FitWorkspace>> cache;
  auto& w = cache[sample];
  if (!w) {
    w = std::make_unique<ostrevy::FitWorkspace>();
    std::vector<extended> z = ostrevy::oracle::UTSPSample(kSize, 0.3L, 3, 2, 1, 5);
    for (const auto kind : ostrevy::oracle::kAllNearTieKinds)
      if (sample == ostrevy::oracle::NearTieName(kind)) z = ostrevy::oracle::NearTieSample(kind, kSize, 5);
    ostrevy::LoadSample(w->Store, z);
  }
  return *w;
}

void Fit(benchmark::State& state, ModelChoice choice, const std::string& sample) {
  ostrevy::FitWorkspace& w = Workspace(sample);
  ostrevy::FitOutcome out;
  for (auto _ : state) {
    out = ostrevy::FitSample(choice, ostrevy::FitStart{}, w);
    benchmark::DoNotOptimize(out.Status);
  }
  // 0 done, 1 refused, 2 fault: a refusal or a fault ends the estimate too.
  state.counters["status"] = static_cast<double>(out.Status);
}

std::string Name(ModelChoice choice, const std::string& sample) {
  return std::string(ostrevy::ModelChoiceName(choice)) + "/" + sample;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> samples{kOrdinary};
  for (const auto kind : ostrevy::oracle::kAllNearTieKinds) samples.push_back(ostrevy::oracle::NearTieName(kind));
  for (const ModelChoice choice : ostrevy::kAllModelChoices)
    for (const std::string& sample : samples)
      benchmark::RegisterBenchmark(Name(choice, sample).c_str(),
                                   [choice, sample](benchmark::State& s) { Fit(s, choice, sample); })
          ->Unit(benchmark::kMillisecond)
          ->MeasureProcessCPUTime();

  ostrevy::bench::TimeCollector reporter;
  if (!ostrevy::bench::RunBenchmarks(argc, argv, reporter)) return 1;
  for (const ModelChoice choice : ostrevy::kAllModelChoices) {
    std::string worst;
    for (const std::string& sample : samples) {
      const auto it = reporter.seconds.find(Name(choice, sample));
      if (sample != kOrdinary && it != reporter.seconds.end() &&
          (worst.empty() || it->second > reporter.seconds[Name(choice, worst)]))
        worst = sample;
    }
    if (worst.empty()) continue;
    std::printf("%s: slowest adversarial sample %s, %.3f s\n", ostrevy::ModelChoiceName(choice), worst.c_str(),
                reporter.seconds[Name(choice, worst)]);
    reporter.PrintRatio(Name(choice, kOrdinary), Name(choice, worst),
                        (std::string(ostrevy::ModelChoiceName(choice)) + ": slowest adversarial / ordinary").c_str());
  }
  return 0;
}
