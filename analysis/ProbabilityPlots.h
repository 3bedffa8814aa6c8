#pragma once
#include <vector>

#include "analysis/FitPlot.h"
#include "analysis/FittedDistribution.h"
#include "text/Extended.h"

namespace ostrevy {

// The figures behind the fit view's P-P and Q-Q pages and the marks where a
// density leaves the chart (the density axis is analysis/FitPlot.h's).
// Samples are sorted ascending.

// The plotting position of the i-th of `count` ordered values (i from 1):
// (i - c) / (count + 1 - 2c), with c = 3/8 up to 10 values and 1/2 above.
extended PlottingPosition(int i, int count);

// P-P: the fitted distribution function at each value (X) against the
// value's plotting position (Y).
std::vector<PlotPoint> ProbabilityPoints(const FittedDistribution& fit, const std::vector<extended>& sorted);

// Q-Q: the fitted quantile (Quantile, analysis/Quantile.h) at each value's plotting position (X) against the
// value itself (Y).
std::vector<PlotPoint> QuantilePoints(const FittedDistribution& fit, const std::vector<extended>& sorted);

// Where the fitted density rises above `ceiling`: X is the first curve point
// above it (the point where the drawn curve leaves the chart) and Peak the
// highest value the density reaches before it comes back (+infinity where it
// is unbounded). The curve's points are those of DensityCurve(fit, steps, ...).
struct DensityCut {
  extended X;
  extended Peak;
};
std::vector<DensityCut> DensityCuts(const FittedDistribution& fit, int steps, extended ceiling);

}  // namespace ostrevy
