#include "analysis/FitPlot.h"

#include <algorithm>
#include <cmath>

namespace ostrevy {

int HistogramBinCount(int count) {
  if (count <= 1) return 1;
  int bins = 1;
  while ((1LL << (bins - 1)) < count) ++bins;  // bins - 1 = ceil(log2 count)
  return bins;
}

Histogram SampleHistogram(const std::vector<extended>& sorted, int bins, extended singleWidth) {
  Histogram h;
  if (sorted.empty() || bins < 1) return h;
  const extended s = static_cast<extended>(sorted.size());
  extended lo = sorted.front();
  extended hi = sorted.back();
  const extended width = (hi - lo) / bins;
  if (!(width > 0)) {
    // All values equal, or a range of a few subnormal steps whose share of a
    // bin underflows to 0: one bar around them.
    h.Edges = {lo - singleWidth / 2, lo + singleWidth / 2};
    h.Heights = {1 / singleWidth};
    return h;
  }
  h.Edges.resize(bins + 1);
  for (int i = 0; i < bins; ++i) h.Edges[i] = lo + width * i;
  h.Edges[bins] = hi;
  std::vector<int> counts(bins, 0);
  for (extended v : sorted) {
    int i = static_cast<int>(std::floor((v - lo) / width));
    counts[std::clamp(i, 0, bins - 1)]++;
  }
  h.Heights.resize(bins);
  for (int i = 0; i < bins; ++i) h.Heights[i] = counts[i] / (s * (h.Edges[i + 1] - h.Edges[i]));
  return h;
}

std::vector<PlotPoint> DensityCurve(const FittedDistribution& fit, int steps, extended ceiling) {
  std::vector<PlotPoint> points;
  points.reserve(steps + 3);
  const auto add = [&](extended x, extended y) { points.push_back({x, std::min(y, ceiling)}); };
  const bool inside = fit.A < fit.M && fit.M < fit.B;
  bool mDone = !inside;
  for (int j = 0; j <= steps; ++j) {
    const extended x = j == steps ? fit.B : fit.A + (fit.B - fit.A) * j / steps;
    if (!mDone && x >= fit.M) {
      add(fit.M, DensityLeftOfM(fit));
      add(fit.M, DensityRightOfM(fit));
      mDone = true;
      if (x == fit.M) continue;
    }
    add(x, Density(fit, x));
  }
  return points;
}

extended DensityCeiling(const FittedDistribution& fit, const Histogram& histogram) {
  extended top = 0;
  for (extended h : histogram.Heights) top = std::max(top, h);
  // A piece with power >= 1 is highest at M; one with power < 1 is lowest there.
  if (fit.M > fit.A) top = std::max(top, DensityLeftOfM(fit));
  if (fit.M < fit.B) top = std::max(top, DensityRightOfM(fit));
  if (!(top > 0) || !std::isfinite(top)) top = 1 / (fit.B - fit.A);
  return top * 1.1L;
}

extended NiceTickInterval(extended span, int ticks) {
  if (!(span > 0) || ticks < 1) return 1;
  const extended raw = span / ticks;
  const extended power = std::pow(10.0L, std::floor(std::log10(raw)));
  for (extended factor : {1.0L, 2.0L, 2.5L, 5.0L}) {
    if (factor * power >= raw * (1 - 1e-12L)) return factor * power;
  }
  return 10 * power;
}

extended RoundUpTo(extended value, extended interval) {
  return std::ceil(value / interval * (1 - 1e-12L)) * interval;
}

std::vector<PlotPoint> CdfCurve(const FittedDistribution& fit, int steps) {
  std::vector<PlotPoint> points;
  points.reserve(steps + 1);
  for (int j = 0; j <= steps; ++j) {
    const extended x = j == steps ? fit.B : fit.A + (fit.B - fit.A) * j / steps;
    points.push_back({x, Cdf(fit, x)});
  }
  return points;
}

std::vector<PlotPoint> EmpiricalCdf(const std::vector<extended>& sorted, extended from, extended to) {
  std::vector<PlotPoint> points{{from, 0}};
  const extended s = static_cast<extended>(sorted.size());
  extended level = 0;
  for (std::size_t i = 0; i < sorted.size(); ++i) {
    if (i + 1 < sorted.size() && sorted[i + 1] == sorted[i]) continue;  // the last of a run of equal values
    const extended next = (i + 1) / s;
    points.push_back({sorted[i], level});
    points.push_back({sorted[i], next});
    level = next;
  }
  points.push_back({to, level});
  return points;
}

}  // namespace ostrevy
