// Ostrevy's half of the side-by-side run against scipy (bench/side_by_side.py
// drives it): fits one sample file with one model choice several times and
// prints the median CPU seconds of the search as the Estimate command runs
// it, of the best fit that follows it, and of both.
//
//   bench_side_by_side MODEL FILE [REPEATS]
//
// MODEL is triangular-bounds, tsp-bounds, triangular, tsp, gtsp or utsp (the
// last four with the bounds 0 and 1, the sample on the unit scale). FILE holds one value a
// line, in any order, of any length. Output: "search best_fit total" in
// seconds on one line, or a message on standard error and exit status 1.
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "analysis/ModelBestFit.h"
#include "command/FitSample.h"
#include "command/ModelChoice.h"

namespace {

double CpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 == 1 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: bench_side_by_side MODEL FILE [REPEATS]\n");
    return 64;
  }
  const std::string model = argv[1];
  const int repeats = argc > 3 ? std::max(1, std::atoi(argv[3])) : 3;
  ostrevy::ModelChoice choice;
  if (model == "triangular-bounds")
    choice = ostrevy::ModelChoice::BoundsTriangular;
  else if (model == "tsp-bounds")
    choice = ostrevy::ModelChoice::BoundsTSP;
  else if (model == "triangular")
    choice = ostrevy::ModelChoice::FixedTriangular;
  else if (model == "tsp")
    choice = ostrevy::ModelChoice::FixedTSP;
  else if (model == "gtsp")
    choice = ostrevy::ModelChoice::FixedGTSP;
  else if (model == "utsp")
    choice = ostrevy::ModelChoice::FixedUTSP;
  else {
    std::fprintf(stderr, "unknown model %s\n", model.c_str());
    return 64;
  }

  std::vector<ostrevy::extended> values;
  {
    std::ifstream in(argv[2]);
    std::string line;
    while (std::getline(in, line))
      if (!line.empty()) values.push_back(std::strtold(line.c_str(), nullptr));
  }

  std::vector<double> search, best, total;
  try {
    for (int r = 0; r < repeats; ++r) {
      ostrevy::FitWorkspace ws;
      ostrevy::LoadSample(ws.Store, values, ostrevy::kMaxLargeSampleSize);
      const double t0 = CpuSeconds();
      const ostrevy::FitOutcome outcome = ostrevy::FitSample(choice, ostrevy::FitStart{}, ws);
      const double t1 = CpuSeconds();
      if (outcome.Status == ostrevy::FitStatus::Refused) {
        std::fprintf(stderr, "%s\n", outcome.Message().c_str());
        return 1;
      }
      // A search that ends in a fault (on large samples the likelihood field
      // e^LogLik overflows after every estimate is formed) still ran whole;
      // the best fit then starts without its answer, as the notices do.
      std::optional<ostrevy::SearchFit> start;
      if (outcome.Status == ostrevy::FitStatus::Done)
        start = ostrevy::SearchFit{outcome.Results.Fit, outcome.Results.LogLik};
      else if (r == 0)
        std::fprintf(stderr, "the search ended in a fault: %s\n", outcome.Message().c_str());
      const ostrevy::ModelBestFit fit = ostrevy::FindModelBestFit(choice, ws.Store.Values(), 0, 1, start);
      static_cast<void>(fit);
      const double t2 = CpuSeconds();
      search.push_back(t1 - t0);
      best.push_back(t2 - t1);
      total.push_back(t2 - t0);
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  std::printf("%.6f %.6f %.6f\n", Median(search), Median(best), Median(total));
  return 0;
}
