#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "analysis/FittedDistribution.h"
#include "text/Extended.h"

namespace ostrevy {

// The figures a picture of a fit is drawn from: a histogram of the sample as
// densities, the fitted density and distribution function as polylines, and
// the empirical distribution function as a staircase. Samples are sorted
// ascending, as the ordered data file holds them.

struct PlotPoint {
  extended X;
  extended Y;
};

// The sample as densities: Heights[i] covers [Edges[i], Edges[i + 1]], and
// the bars' areas add up to 1.
struct Histogram {
  std::vector<extended> Edges;
  std::vector<extended> Heights;
  int Bins() const { return static_cast<int>(Heights.size()); }
};

// Sturges' rule: ceil(log2 s) + 1 bins for s values (1 for s <= 1).
int HistogramBinCount(int count);

// `bins` equal bins from the smallest to the largest value (the largest
// value counts in the last bin). When all values are equal, or lie too close
// together to cut into bins (a range of a few subnormal steps), there is one
// bin of width `singleWidth` centred on the smallest. An empty sample gives no
// bins.
Histogram SampleHistogram(const std::vector<extended>& sorted, int bins, extended singleWidth);

// The fitted density at steps + 1 equally spaced points from A to B, with
// two points at M when A < M < B (the limits from the left and from the
// right, so a jump shows as an upright segment). Values above `ceiling`
// (a density unbounded at a bound included) are cut to it.
std::vector<PlotPoint> DensityCurve(const FittedDistribution& fit, int steps, extended ceiling);

// A sensible top for the density axis: a tenth above the higher of the
// histogram's tallest bar and the density's limits at M. A power below 1
// makes the density unbounded at a bound; the picture cuts it there.
extended DensityCeiling(const FittedDistribution& fit, const Histogram& histogram);

// The top of the density axis: DensityCeiling, but never above
// kDensityCapMultiple times the histogram's tallest bar, so a spike of the
// fitted density does not flatten the histogram out of sight.
constexpr extended kDensityCapMultiple = 3;
extended CappedDensityCeiling(const FittedDistribution& fit, const Histogram& histogram);

// A tick interval of 1, 2, 2.5 or 5 times a power of ten that cuts `span`
// into about `ticks` parts (at most ticks + 1 of them, at least ticks / 2).
extended NiceTickInterval(extended span, int ticks);

// `value` rounded up to a whole multiple of `interval`.
extended RoundUpTo(extended value, extended interval);

// The decimals the labels of ticks `interval` apart need (at most 12).
int TickDecimals(extended interval);

// The fitted distribution function at steps + 1 equally spaced points from A to B.
std::vector<PlotPoint> CdfCurve(const FittedDistribution& fit, int steps);

// The empirical distribution function as a staircase from (from, 0) to
// (to, 1), rising by k/s at each distinct value held k times.
std::vector<PlotPoint> EmpiricalCdf(const std::vector<extended>& sorted, extended from, extended to);

// The frame every picture of a sample and its fits is drawn in (the Fit and
// Compare pages, the printed report): one rule for the range, the histogram,
// the capped density axis and the round ticks.
//
// Drawn coordinates are x / Scale and densities times Scale. Scale is 1
// unless the data or the fits reach beyond what a double holds (or lie
// below its smallest normal numbers); it is then a power of ten that brings
// them near 1, so a chart of any finite sample has an axis and a histogram.
struct PlotFrame {
  extended Scale = 1;
  std::vector<extended> Sample;          // the sample, scaled
  std::vector<FittedDistribution> Fits;  // the fits given, scaled, in order
  extended Lo = 0, Hi = 1;               // the x axis: every fit's support and the sample, a margin added
  extended XTick = 0.1L;                 // round ticks along x
  Histogram Bars;                        // of the scaled sample (Sturges' bins)
  // The density axis: from 0 to a whole number of ticks at or above the
  // capped ceiling (CappedDensityCeiling of the fits that set it: never
  // above three times the tallest bar, so a spike does not flatten the
  // histogram). Curves are cut at DensityTop.
  extended DensityTop = 1;
  extended DensityTick = 0.2L;
};

// The frame of a sorted sample and fits; the first `ceilingFits` fits set the
// density axis (all of them by default).
PlotFrame MakePlotFrame(const std::vector<extended>& sorted, const std::vector<FittedDistribution>& fits,
                        std::size_t ceilingFits = static_cast<std::size_t>(-1));

// The fitted distribution of X / scale.
FittedDistribution ScaledFit(const FittedDistribution& fit, extended scale);

// What an axis title adds for a scale other than 1: " (x 1e+4900)".
std::string ScaleNote(extended scale);

}  // namespace ostrevy
