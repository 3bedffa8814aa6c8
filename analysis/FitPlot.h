#pragma once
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

// A tick interval of 1, 2, 2.5 or 5 times a power of ten that cuts `span`
// into about `ticks` parts (at most ticks + 1 of them, at least ticks / 2).
extended NiceTickInterval(extended span, int ticks);

// `value` rounded up to a whole multiple of `interval`.
extended RoundUpTo(extended value, extended interval);

// The fitted distribution function at steps + 1 equally spaced points from A to B.
std::vector<PlotPoint> CdfCurve(const FittedDistribution& fit, int steps);

// The empirical distribution function as a staircase from (from, 0) to
// (to, 1), rising by k/s at each distinct value held k times.
std::vector<PlotPoint> EmpiricalCdf(const std::vector<extended>& sorted, extended from, extended to);

}  // namespace ostrevy
