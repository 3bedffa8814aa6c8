/*
 * Pairs a sorted sample with its fitted distribution for two plots, both ranked through
 * PlottingPosition, and separately scans the density curve for runs above a ceiling.
 */
#include "analysis/ProbabilityPlots.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "analysis/Quantile.h"

namespace ostrevy {

extended PlottingPosition(int i, int count) {
  // With c = 0.375 the first of 10 values gets 0.625 / 10.25, about 0.061; for i from 1 to count
  // the result stays strictly between 0 and 1.
  const extended c = count <= 10 ? 0.375L : 0.5L;
  return (static_cast<extended>(i) - c) / (static_cast<extended>(count) + 1 - 2 * c);
}

std::vector<PlotPoint> ProbabilityPoints(const FittedDistribution& fit, const std::vector<extended>& sorted) {
  std::vector<PlotPoint> points;
  points.reserve(sorted.size());
  const int count = static_cast<int>(sorted.size());
  for (int i = 0; i < count; ++i) points.push_back({Cdf(fit, sorted[i]), PlottingPosition(i + 1, count)});
  return points;
}

std::vector<PlotPoint> QuantilePoints(const FittedDistribution& fit, const std::vector<extended>& sorted) {
  std::vector<PlotPoint> points;
  points.reserve(sorted.size());
  const int count = static_cast<int>(sorted.size());
  for (int i = 0; i < count; ++i) {
    points.push_back({Quantile(fit, PlottingPosition(i + 1, count)), sorted[i]});
  }
  return points;
}

std::vector<DensityCut> DensityCuts(const FittedDistribution& fit, int steps, extended ceiling) {
  const std::vector<PlotPoint> curve = DensityCurve(fit, steps, std::numeric_limits<extended>::infinity());
  std::vector<DensityCut> cuts;
  bool above = false;
  for (const PlotPoint& p : curve) {
    // Heights 1, 3, 5, 2 under a ceiling of 2 give one cut with Peak 5, since equality ends a run;
    // the push at its start ensures back() exists.
    if (p.Y > ceiling) {
      if (!above) cuts.push_back({p.X, p.Y});
      cuts.back().Peak = std::max(cuts.back().Peak, p.Y);
      above = true;
    } else {
      above = false;
    }
  }
  return cuts;
}

}  // namespace ostrevy
