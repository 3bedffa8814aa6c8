#pragma once
// Runs the registered benchmarks with the console output and keeps the real
// time per iteration of each, by name, so a program can print ratios.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace ostrevy::bench {

class TimeCollector : public benchmark::ConsoleReporter {
 public:
  // Seconds per iteration, by benchmark name without the suffixes of its
  // options ("/iterations:N", "/process_time"); the median when repetitions
  // are asked for.
  std::map<std::string, double> seconds;
  // Likewise the CPU time (of the process, for benchmarks that measure it).
  std::map<std::string, double> cpuSeconds;

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      std::string name = run.run_name.str();
      for (const char* option : {"/iterations", "/process_time", "/real_time"})
        if (const auto suffix = name.find(option); suffix != std::string::npos) name.erase(suffix);
      const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
      const bool single = run.run_type == Run::RT_Iteration && run.iterations > 0;
      if (median || (single && !seconds.count(name))) {
        seconds[name] = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
        cpuSeconds[name] = run.GetAdjustedCPUTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }

  // Prints slow / fast when both ran.
  void PrintRatio(const std::string& fast, const std::string& slow, const char* label) const {
    const auto f = seconds.find(fast);
    const auto s = seconds.find(slow);
    if (f != seconds.end() && s != seconds.end() && f->second > 0) std::printf("%s = %.0f\n", label, s->second / f->second);
  }
};

// benchmark's main with a collector; returns false on bad arguments.
inline bool RunBenchmarks(int& argc, char** argv, TimeCollector& reporter) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return false;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return true;
}

}  // namespace ostrevy::bench
