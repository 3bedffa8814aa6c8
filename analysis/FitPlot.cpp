/*
 * Turns a sorted sample and its fits into the numbers a chart is drawn from: bars, curves, axis
 * ranges and ticks. MakePlotFrame ties the parts together: it picks a scale, divides sample and
 * fits by it, and only then forms the range, the histogram and the density axis, so all of them
 * share the same units. The curve functions stand apart from it and take a fit or sample in
 * whichever units the caller draws. Samples must be ascending, since the ends are read as the
 * smallest and largest values.
 */
#include "analysis/FitPlot.h"

#include <algorithm>
#include <charconv>
#include <cmath>


namespace ostrevy {

// For 100 values the loop stops at 2^7 = 128, giving 8 bins. The shift is done in 64 bits because
// counts above 2^30 need 2^31, more than a 32-bit int holds.
int HistogramBinCount(int count) {
  if (count <= 1) return 1;
  int bins = 1;
  while ((1LL << (bins - 1)) < count) ++bins;  // bins - 1 = ceil(log2 count)
  return bins;
}

// Needs finite values: the halving below relies on half the range being finite, so that it
// recurses just once.
Histogram SampleHistogram(const std::vector<extended>& sorted, int bins, extended singleWidth) {
  Histogram h;
  if (sorted.empty() || bins < 1) return h;
  const extended s = static_cast<extended>(sorted.size());
  extended lo = sorted.front();
  extended hi = sorted.back();
  const extended width = (hi - lo) / bins;
  if (std::isinf(width)) {
    // A range beyond the largest extended: the bins of the halves, doubled.
    std::vector<extended> halves;
    halves.reserve(sorted.size());
    for (extended v : sorted) halves.push_back(v / 2);
    h = SampleHistogram(halves, bins, singleWidth / 2);
    for (extended& e : h.Edges) e *= 2;
    // Halved data has half the width and twice the density. A bar 0.5 wide and 0.4 high becomes 1
    // wide and 0.2 high, still covering 0.2.
    for (extended& y : h.Heights) y /= 2;
    return h;
  }
  if (!(width > 0)) {
    // All values equal, or a range of a few subnormal steps whose share of a
    // bin underflows to 0: one bar around them.
    h.Edges = {lo - singleWidth / 2, lo + singleWidth / 2};
    // This height gives the single bar an area of 1.
    h.Heights = {1 / singleWidth};
    return h;
  }
  h.Edges.resize(bins + 1);
  for (int i = 0; i < bins; ++i) h.Edges[i] = lo + width * i;
  // Set directly because lo + width * bins may round to something other than the largest value.
  h.Edges[bins] = hi;
  std::vector<int> counts(bins, 0);
  for (extended v : sorted) {
    // The bin from the fraction of the range, clamped before any cast.
    const extended at = std::floor((v - lo) / width);
    // For 0 to 10 in 5 bins, the value 4 goes to bin 2, the upper side of its edge, while 10 gives
    // 5 and is clamped to bin 4.
    const int i = at >= bins - 1 ? bins - 1 : at > 0 ? static_cast<int>(at) : 0;
    counts[i]++;
  }
  h.Heights.resize(bins);
  // Three of 10 values in a bin 2 wide give 3 / (10 * 2) = 0.15. Dividing by the stored edges'
  // distance keeps the total area at 1 despite their rounding.
  for (int i = 0; i < bins; ++i) h.Heights[i] = counts[i] / (s * (h.Edges[i + 1] - h.Edges[i]));
  return h;
}

std::vector<PlotPoint> DensityCurve(const FittedDistribution& fit, int steps, extended ceiling) {
  std::vector<PlotPoint> points;
  points.reserve(steps + 3);
  const auto add = [&](extended x, extended y) { points.push_back({x, std::min(y, ceiling)}); };
  // With M at a bound there is only one side to draw, so no extra points are added.
  const bool inside = fit.A < fit.M && fit.M < fit.B;
  bool mDone = !inside;
  for (int j = 0; j <= steps; ++j) {
    const extended x = j == steps ? fit.B : fit.A + (fit.B - fit.A) * j / steps;
    // The pair goes in before the first grid point at or beyond M, which keeps x ascending. From 0
    // to 10 in 5 steps, M = 3 gives 8 points; M = 4 falls on the grid and gives 7, as the pair
    // replaces that point.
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
  // Without a usable height the top falls back to the density of a uniform distribution over the
  // support, 0.25 for a width of 4.
  if (!(top > 0) || !std::isfinite(top)) top = 1 / (fit.B - fit.A);
  return top * 1.1L;
}

// A tallest bar of 0.2 holds a ceiling of 5.5 down to 0.6. Without a usable bar there is nothing
// to cap against, and the plain ceiling stands.
extended CappedDensityCeiling(const FittedDistribution& fit, const Histogram& histogram) {
  const extended ceiling = DensityCeiling(fit, histogram);
  extended top = 0;
  for (const extended h : histogram.Heights) top = std::max(top, h);
  if (!(top > 0) || !std::isfinite(top)) return ceiling;
  return std::min(ceiling, kDensityCapMultiple * top);
}

// A span of 37 in 8 parts is 4.625 each and gives 5; a span of 60 is 7.5 each, passes every factor
// and gives 10. The small slack stops a rounding error from pushing an exact fit to the next
// factor.
extended NiceTickInterval(extended span, int ticks) {
  if (!(span > 0) || ticks < 1) return 1;
  const extended raw = span / ticks;
  const extended power = std::pow(10.0L, std::floor(std::log10(raw)));
  for (extended factor : {1.0L, 2.0L, 2.5L, 5.0L}) {
    if (factor * power >= raw * (1 - 1e-12L)) return factor * power;
  }
  return 10 * power;
}

// The slack keeps a quotient such as 3.0000000000000001 at 3 instead of adding a whole interval.
extended RoundUpTo(extended value, extended interval) {
  return std::ceil(value / interval * (1 - 1e-12L)) * interval;
}

// Multiplies by ten until the value is whole within a relative tolerance: 0.25, 2.5, 25 gives 2
// decimals.
int TickDecimals(extended interval) {
  int decimals = 0;
  for (extended scaled = interval; decimals < 12 && std::fabs(scaled - std::round(scaled)) > 1e-9L * scaled;
       scaled *= 10) {
    ++decimals;
  }
  return decimals;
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
    // The sample 1, 2, 2, 5 rises to 0.25 at 1, to 0.75 at 2 and to 1 at 5. Skipping to the last
    // of a run makes i + 1 the number of values up to and including it.
    if (i + 1 < sorted.size() && sorted[i + 1] == sorted[i]) continue;  // the last of a run of equal values
    const extended next = (i + 1) / s;
    points.push_back({sorted[i], level});
    points.push_back({sorted[i], next});
    level = next;
  }
  points.push_back({to, level});
  return points;
}

// Only the positions are divided; the remaining fields are copied, since a change of unit leaves
// the shape alone.
FittedDistribution ScaledFit(const FittedDistribution& fit, extended scale) {
  FittedDistribution scaled = fit;
  scaled.A = fit.A / scale;
  scaled.M = fit.M / scale;
  scaled.B = fit.B / scale;
  return scaled;
}

std::string ScaleNote(extended scale) {
  if (scale == 1) return "";
  char buf[48];
  const auto end = std::to_chars(buf, buf + sizeof buf, scale, std::chars_format::scientific, 0).ptr;
  return " (x " + std::string(buf, end) + ")";
}

PlotFrame MakePlotFrame(const std::vector<extended>& sorted, const std::vector<FittedDistribution>& fits,
                        std::size_t ceilingFits) {
  PlotFrame f;
  // The largest magnitude drawn decides the scale.
  extended largest = 0;
  const auto note = [&](extended v) {
    if (std::isfinite(v)) largest = std::max(largest, std::fabs(v));
  };
  if (!sorted.empty()) {
    note(sorted.front());
    note(sorted.back());
  }
  for (const FittedDistribution& fit : fits) {
    note(fit.A);
    note(fit.B);
  }
  constexpr extended kHuge = 1e300L, kTiny = 1e-300L;
  // A largest magnitude of 3e305 gives a scale of 1e305 and is drawn as 3. All zeros keep the
  // scale at 1.
  if (largest > kHuge || (largest > 0 && largest < kTiny)) {
    f.Scale = std::pow(10.0L, std::floor(std::log10(largest)));
  }
  f.Sample.reserve(sorted.size());
  for (extended v : sorted) f.Sample.push_back(v / f.Scale);
  for (const FittedDistribution& fit : fits) f.Fits.push_back(ScaledFit(fit, f.Scale));

  // The range: the sample and every fit's support.
  extended lo = 0, hi = 1;
  bool any = false;
  // The first finite range replaces the default 0 to 1 instead of joining it, so a sample from 5
  // to 9 does not stretch the axis to 0.
  const auto widen = [&](extended from, extended to) {
    if (!std::isfinite(from) || !std::isfinite(to)) return;
    lo = any ? std::min(lo, from) : from;
    hi = any ? std::max(hi, to) : to;
    any = true;
  };
  if (!f.Sample.empty()) widen(f.Sample.front(), f.Sample.back());
  for (const FittedDistribution& fit : f.Fits) widen(fit.A, fit.B);
  if (!(hi > lo)) {
    // One value alone: a unit-wide view around it, at its own scale.
    const extended half = std::max(std::fabs(lo), 1.0L) / 2;
    // A lone 200 is shown from 100 to 300 and a lone 0 from -0.5 to 0.5. A fixed half-width would
    // be lost to rounding beside a very large value.
    lo -= half;
    hi += half;
  }
  const extended margin = (hi - lo) / 50;
  f.Lo = lo - margin;
  f.Hi = hi + margin;
  f.XTick = NiceTickInterval(hi - lo, 8);

  // This width matters only when the sample cannot be cut into bins: a fiftieth of the first fit's
  // support, or of the range without one.
  const extended single = !f.Fits.empty() && f.Fits.front().B > f.Fits.front().A ? (f.Fits.front().B - f.Fits.front().A) / 50
                                                                                 : (hi - lo) / 50;
  f.Bars = SampleHistogram(f.Sample, HistogramBinCount(static_cast<int>(f.Sample.size())), single);
  extended tallest = 0;
  for (const extended h : f.Bars.Heights) tallest = std::max(tallest, h);
  extended ceiling = 0;
  for (std::size_t i = 0; i < f.Fits.size() && i < ceilingFits; ++i) {
    const extended c = CappedDensityCeiling(f.Fits[i], f.Bars);
    if (std::isfinite(c)) ceiling = std::max(ceiling, c);
  }
  // Reached when no fit sets the axis or none gives a finite ceiling; the bars then decide, and
  // without bars the top is 1.
  if (!(ceiling > 0)) ceiling = tallest > 0 && std::isfinite(tallest) ? tallest * 1.1L : 1;
  f.DensityTick = NiceTickInterval(ceiling, 5);
  // A ceiling of 0.33 gives ticks of 0.1 and a top of 0.4.
  f.DensityTop = RoundUpTo(ceiling, f.DensityTick);
  return f;
}

}  // namespace ostrevy
