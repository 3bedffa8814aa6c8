// Every model choice at s = 10000 on the adversarial near-tie samples
// (oracle/NearTieSamples.h) and wide-range samples (oracle/WideRangeSamples.h),
// run as the Estimate command runs it (FitSample, bounds 0 and 1 typed where
// they are fixed, or the data's start for a wide-range sample outside (0, 1)),
// and beside each model the same estimate on an ordinary sample (a GTSP draw);
// the slowest adversarial sample of each family and its ratio to the ordinary
// one are printed after the table. The wide-range samples are also timed with
// the best-fit analysis that ostrevy-fit, the window and Python run after
// every estimate (".../with-best-fit"). Each must stay under 2 s CPU.
//   build/bench/bench_adversarial --benchmark_filter=tsp-bounds
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "BenchTimes.h"
#include "analysis/Notices.h"
#include "analysis/StartValues.h"
#include "command/FitSample.h"
#include "oracle/NearTieSamples.h"
#include "oracle/WideRangeSamples.h"

namespace {

using ostrevy::extended;
using ostrevy::ModelChoice;

constexpr std::int32_t kSize = 10000;
const char* const kOrdinary = "Ordinary";

// One workspace per sample, loaded once, with the start it is fitted from.
struct Loaded {
  ostrevy::FitWorkspace w;
  ostrevy::FitStart start;
};
Loaded& Workspace(const std::string& sample) {
  static std::map<std::string, std::unique_ptr<Loaded>> cache;
  auto& l = cache[sample];
  if (!l) {
    l = std::make_unique<Loaded>();
    std::vector<extended> z = ostrevy::oracle::UTSPSample(kSize, 0.3L, 3, 2, 1, 5);
    for (const auto kind : ostrevy::oracle::kAllNearTieKinds)
      if (sample == ostrevy::oracle::NearTieName(kind)) z = ostrevy::oracle::NearTieSample(kind, kSize, 5);
    for (const auto kind : ostrevy::oracle::kAllWideRangeKinds)
      if (sample == ostrevy::oracle::WideRangeName(kind)) {
        z = ostrevy::oracle::WideRangeSample(kind, kSize, 5);
        if (!ostrevy::oracle::InsideUnitInterval(kind)) l->start = ostrevy::StartFromData(z)->Text;
      }
    ostrevy::LoadSample(l->w.Store, z);
  }
  return *l;
}

void Fit(benchmark::State& state, ModelChoice choice, const std::string& sample, bool bestFit) {
  Loaded& l = Workspace(sample);
  ostrevy::FitOutcome out;
  for (auto _ : state) {
    out = ostrevy::FitSample(choice, l.start, l.w);
    if (bestFit) benchmark::DoNotOptimize(ostrevy::AnalyseFit(choice, l.start, out, l.w));
    benchmark::DoNotOptimize(out.Status);
  }
  // 0 done, 1 refused, 2 fault: a refusal or a fault ends the estimate too.
  state.counters["status"] = static_cast<double>(out.Status);
}

std::string Name(ModelChoice choice, const std::string& sample) {
  return std::string(ostrevy::ModelChoiceName(choice)) + "/" + sample;
}

// Prints the slowest of `samples` for each model and its ratio to the
// ordinary sample.
void PrintSlowest(const ostrevy::bench::TimeCollector& reporter, const std::vector<std::string>& samples,
                  const char* family, const std::string& suffix) {
  for (const ModelChoice choice : ostrevy::kAllModelChoices) {
    std::string worst;
    double slowest = 0;
    for (const std::string& sample : samples) {
      const auto it = reporter.cpuSeconds.find(Name(choice, sample) + suffix);
      if (it != reporter.cpuSeconds.end() && (worst.empty() || it->second > slowest)) {
        worst = sample;
        slowest = it->second;
      }
    }
    if (worst.empty()) continue;
    std::printf("%s: slowest %s sample%s %s, %.3f s CPU\n", ostrevy::ModelChoiceName(choice), family, suffix.c_str(),
                worst.c_str(), slowest);
    reporter.PrintRatio(Name(choice, kOrdinary), Name(choice, worst) + suffix,
                        (std::string(ostrevy::ModelChoiceName(choice)) + ": slowest " + family + suffix +
                         " / ordinary").c_str());
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> nearTies, wideRange;
  for (const auto kind : ostrevy::oracle::kAllNearTieKinds) nearTies.push_back(ostrevy::oracle::NearTieName(kind));
  for (const auto kind : ostrevy::oracle::kAllWideRangeKinds) wideRange.push_back(ostrevy::oracle::WideRangeName(kind));
  auto add = [](ModelChoice choice, const std::string& sample, bool bestFit) {
    benchmark::RegisterBenchmark((Name(choice, sample) + (bestFit ? "/with-best-fit" : "")).c_str(),
                                 [choice, sample, bestFit](benchmark::State& s) { Fit(s, choice, sample, bestFit); })
        ->Unit(benchmark::kMillisecond)
        ->MeasureProcessCPUTime();
  };
  for (const ModelChoice choice : ostrevy::kAllModelChoices) {
    add(choice, kOrdinary, false);
    for (const std::string& sample : nearTies) add(choice, sample, false);
    for (const std::string& sample : wideRange) {
      add(choice, sample, false);
      add(choice, sample, true);
    }
  }

  ostrevy::bench::TimeCollector reporter;
  if (!ostrevy::bench::RunBenchmarks(argc, argv, reporter)) return 1;
  PrintSlowest(reporter, nearTies, "near-tie", "");
  PrintSlowest(reporter, wideRange, "wide-range", "");
  PrintSlowest(reporter, wideRange, "wide-range", "/with-best-fit");
  return 0;
}
