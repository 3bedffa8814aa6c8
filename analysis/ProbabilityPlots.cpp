#include "analysis/ProbabilityPlots.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace ostrevy {

extended PlottingPosition(int i, int count) {
  const extended c = count <= 10 ? 0.375L : 0.5L;
  return (static_cast<extended>(i) - c) / (static_cast<extended>(count) + 1 - 2 * c);
}

extended FittedQuantile(const FittedDistribution& fit, extended p) {
  if (!(p > 0)) return fit.A;
  if (!(p < 1)) return fit.B;
  // else 0 < p < 1. On the unit scale the left piece holds the mass
  // w alpha m / n1 and the right one w (1 - m) / n3; each piece's
  // distribution function is a power of its ratio, inverted directly.
  const extended width = fit.B - fit.A;
  const extended m = std::clamp((fit.M - fit.A) / width, 0.0L, 1.0L);
  const extended mc = std::clamp((fit.B - fit.M) / width, 0.0L, 1.0L);
  const extended w = fit.N1 * fit.N3 / (fit.Alpha * m * fit.N3 + mc * fit.N1);
  const extended leftMass = fit.M > fit.A ? w * fit.Alpha * m / fit.N1 : 0;
  if (p <= leftMass) {
    return fit.A + (fit.M - fit.A) * std::pow(p / leftMass, 1 / fit.N1);
  }
  // else the right piece: 1 - p = w (1 - m) / n3 * ratio^n3
  const extended rightMass = w * mc / fit.N3;
  const extended ratio = std::pow(std::min((1 - p) / rightMass, 1.0L), 1 / fit.N3);
  return fit.B - (fit.B - fit.M) * ratio;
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
    points.push_back({FittedQuantile(fit, PlottingPosition(i + 1, count)), sorted[i]});
  }
  return points;
}

extended CappedDensityCeiling(const FittedDistribution& fit, const Histogram& histogram) {
  const extended ceiling = DensityCeiling(fit, histogram);
  extended top = 0;
  for (const extended h : histogram.Heights) top = std::max(top, h);
  if (!(top > 0) || !std::isfinite(top)) return ceiling;
  return std::min(ceiling, kDensityCapMultiple * top);
}

std::vector<DensityCut> DensityCuts(const FittedDistribution& fit, int steps, extended ceiling) {
  const std::vector<PlotPoint> curve = DensityCurve(fit, steps, std::numeric_limits<extended>::infinity());
  std::vector<DensityCut> cuts;
  bool above = false;
  for (const PlotPoint& p : curve) {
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
