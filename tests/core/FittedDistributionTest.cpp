// The density and distribution function of a fitted model: the distribution
// function against a numerical integral of the density, for every model and
// the end cases of m and of the powers; and the figures a picture of a fit is
// drawn from.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <numbers>
#include <vector>

#include "engine/Dist_Unit.h"
#include "analysis/FitPlot.h"
#include "analysis/FittedDistribution.h"
#include "support/FitCases.h"
#include "support/Quadrature.h"

namespace ostrevy {
namespace {

using test::Integral;

// The integral of the density from a to x, split at m where the density has
// its kink or jump.
extended IntegralOfDensity(const FittedDistribution& fit, extended x) {
  const auto density = [&](extended t) { return Density(fit, t); };
  if (x <= fit.M) return Integral(density, fit.A, x);
  return Integral(density, fit.A, fit.M) + Integral(density, fit.M, x);
}

using Case = test::FitCase;
const auto& kCases = test::kFitCases;

TEST(FittedDistribution, CdfIsTheIntegralOfTheDensity) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const FittedDistribution& f = c.fit;
    const extended kTol = c.quadratureTolerance;
    EXPECT_EQ(Cdf(f, f.A), 0);
    EXPECT_EQ(Cdf(f, f.B), 1);
    EXPECT_NEAR(IntegralOfDensity(f, f.B), 1, kTol);
    for (extended fraction : {0.05L, 0.25L, 0.5L, 0.75L, 0.95L}) {
      const extended x = f.A + (f.B - f.A) * fraction;
      EXPECT_NEAR(Cdf(f, x), IntegralOfDensity(f, x), kTol) << "at x = " << static_cast<double>(x);
    }
    EXPECT_NEAR(Cdf(f, f.M), IntegralOfDensity(f, f.M), kTol);
  }
}

TEST(FittedDistribution, OutsideTheSupport) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const FittedDistribution& f = c.fit;
    const extended width = f.B - f.A;
    EXPECT_EQ(Density(f, f.A - width / 100), 0);
    EXPECT_EQ(Density(f, f.B + width / 100), 0);
    EXPECT_EQ(Cdf(f, f.A - width), 0);
    EXPECT_EQ(Cdf(f, f.B + width), 1);
  }
}

TEST(FittedDistribution, ContinuousCdfAndTheJumpOfTheDensityAtM) {
  for (const Case& c : kCases) {
    const FittedDistribution& f = c.fit;
    if (!(f.A < f.M && f.M < f.B)) continue;
    SCOPED_TRACE(c.name);
    const extended below = std::nextafter(f.M, f.A);
    const extended above = std::nextafter(f.M, f.B);
    EXPECT_NEAR(Cdf(f, below), Cdf(f, f.M), 1e-15L);
    EXPECT_NEAR(Cdf(f, above), Cdf(f, f.M), 1e-15L);
    // The density at M is the larger of its two limits (the side on which a
    // maximum-likelihood fit counts a value at M); they differ by alpha.
    EXPECT_EQ(Density(f, f.M), std::max(DensityLeftOfM(f), DensityRightOfM(f)));
    EXPECT_NEAR(DensityLeftOfM(f) / DensityRightOfM(f), f.Alpha, 1e-17L);
    EXPECT_NEAR(Density(f, above), DensityRightOfM(f), 1e-12L * DensityRightOfM(f));
  }
}

TEST(FittedDistribution, DensityValues) {
  struct Row {
    const char* name;
    FittedDistribution fit;
    extended x;
    extended expected;
  };
  const extended inf = std::numeric_limits<extended>::infinity();
  const Row rows[] = {
      {"triangular at the mode: 2/(b-a)", TriangularFit(10, 12, 20), 12, 0.2L},
      {"triangular left: 2(x-a)/((b-a)(m-a))", TriangularFit(0, 0.5L, 1), 0.3L, 1.2L},
      {"TSP n = 3 on width 2, right", TSPFit(0, 1, 2, 3), 1.5L, 0.375L},
      {"m = a: the right piece at a", TSPFit(0, 0, 1, 3), 0, 3},
      {"m = b: the left piece at b", TSPFit(0, 1, 1, 3), 1, 3},
      {"TSP n < 1 is unbounded at a", TSPFit(0, 0.5L, 1, 0.5L), 0, inf},
      {"TSP n < 1 is unbounded at b", TSPFit(0, 0.5L, 1, 0.5L), 1, inf},
      {"GTSP at the threshold: w = n1 n3/(m n3 + (1-m) n1)", GTSPFit(0, 0.5L, 1, 2, 4), 0.5L, 8.0L / 3},
      {"UTSP left of m: alpha w (z/m)^(n1-1)", UTSPFit(0, 0.5L, 1, 2, 2, 3), 0.25L, 1.5L},
      {"UTSP right of m: w ((1-z)/(1-m))^(n3-1)", UTSPFit(0, 0.5L, 1, 2, 2, 3), 0.75L, 0.5L},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    if (std::isinf(r.expected)) {
      EXPECT_EQ(Density(r.fit, r.x), r.expected);
    } else {
      EXPECT_NEAR(Density(r.fit, r.x), r.expected, 1e-17L);
    }
  }
  // The TSP agrees with the support estimation's own TSP density.
  const TDistForm dist;
  const FittedDistribution tsp = TSPFit(20, 30, 60, 2.7L);
  for (extended x : {21.0L, 29.9L, 30.0L, 45.5L, 59.0L}) {
    EXPECT_NEAR(Density(tsp, x), dist.TSPDensity(x, 20, 30, 60, 2.7L), 1e-18L);
  }
}

// Every function reads the same unit shape: the piece masses are the two
// tails at M, add up to 1, and the quantile at the left mass is M.
TEST(FittedDistribution, OneUnitShapeBehindPiecesTailsAndQuantile) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const FittedDistribution& f = c.fit;
    const PieceMasses pieces = PieceMassesOf(f);
    const UnitShape shape = UnitShapeOf(f);
    EXPECT_NEAR(static_cast<double>(shape.M + shape.MC), 1, 1e-15);
    EXPECT_NEAR(static_cast<double>(pieces.Left + pieces.Right), 1, 1e-15);
    if (f.A < f.M && f.M < f.B) {
      const Tails atM = TailsAt(f, f.M);
      EXPECT_EQ(atM.Lower, pieces.Left);
      EXPECT_EQ(Cdf(f, f.M), pieces.Left);
      EXPECT_NEAR(static_cast<double>(atM.Upper), static_cast<double>(pieces.Right), 1e-15);
      EXPECT_NEAR(static_cast<double>(Quantile(f, pieces.Left)), static_cast<double>(f.M),
                  1e-12 * static_cast<double>(f.B - f.A));
    }
  }
}

TEST(FitPlot, HistogramBinCount) {
  const struct {
    int count, bins;
  } rows[] = {{0, 1}, {1, 1}, {2, 2}, {3, 3}, {4, 3}, {5, 4}, {80, 8}, {128, 8}, {129, 9}, {10000, 15}};
  for (const auto& r : rows) EXPECT_EQ(HistogramBinCount(r.count), r.bins) << "s = " << r.count;
}

TEST(FitPlot, SampleHistogram) {
  struct Row {
    const char* name;
    std::vector<extended> sample;
    int bins;
    std::vector<extended> edges;
    std::vector<extended> heights;
  };
  const Row rows[] = {
      // The largest value counts in the last bin.
      {"four values, two bins", {0, 1, 1.5L, 4}, 2, {0, 2, 4}, {0.375L, 0.125L}},
      {"on a bin edge: the upper bin", {0, 1, 2, 3}, 3, {0, 1, 2, 3}, {0.25L, 0.25L, 0.5L}},
      {"all equal: one bar of the given width", {5, 5, 5}, 4, {4.75L, 5.25L}, {2}},
      // Half a subnormal step per bin rounds to 0: no bin of zero width, no 0/0.
      {"range of one subnormal step: as if equal", {0, std::numeric_limits<extended>::denorm_min()}, 2,
       {-0.25L, 0.25L}, {2}},
      {"empty", {}, 3, {}, {}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    const Histogram h = SampleHistogram(r.sample, r.bins, 0.5L);
    ASSERT_EQ(h.Edges.size(), r.edges.size());
    ASSERT_EQ(h.Heights.size(), r.heights.size());
    for (std::size_t i = 0; i < r.edges.size(); ++i) EXPECT_NEAR(h.Edges[i], r.edges[i], 1e-18L);
    for (std::size_t i = 0; i < r.heights.size(); ++i) EXPECT_NEAR(h.Heights[i], r.heights[i], 1e-18L);
  }
  // The bars' areas add up to 1.
  std::vector<extended> sample;
  for (int i = 1; i <= 200; ++i) sample.push_back(std::sqrt(static_cast<extended>(i)));
  const Histogram h = SampleHistogram(sample, HistogramBinCount(200), 1);
  extended area = 0;
  for (int i = 0; i < h.Bins(); ++i) area += h.Heights[i] * (h.Edges[i + 1] - h.Edges[i]);
  EXPECT_EQ(h.Bins(), 9);
  EXPECT_NEAR(area, 1, 1e-15L);
}

TEST(FitPlot, DensityCurveSpansTheSupportWithBothLimitsAtM) {
  const FittedDistribution utsp = UTSPFit(1, 2, 4, 3, 2, 0.4L);
  const std::vector<PlotPoint> curve = DensityCurve(utsp, 301, 100);
  ASSERT_EQ(curve.size(), 304u);  // 302 grid points and the two limits at m, which falls between them
  EXPECT_EQ(curve.front().X, 1);
  EXPECT_EQ(curve.back().X, 4);
  int atM = 0;
  for (std::size_t i = 1; i < curve.size(); ++i) {
    EXPECT_GE(curve[i].X, curve[i - 1].X);
    if (curve[i].X == 2 && curve[i - 1].X == 2) {
      ++atM;
      EXPECT_EQ(curve[i - 1].Y, DensityLeftOfM(utsp));
      EXPECT_EQ(curve[i].Y, DensityRightOfM(utsp));
    }
  }
  EXPECT_EQ(atM, 1);

  // m on a grid point: the two limits take its place.
  EXPECT_EQ(DensityCurve(TSPFit(0, 0.5L, 1, 3), 10, 100).size(), 12u);
  // m at a bound: the grid alone.
  EXPECT_EQ(DensityCurve(TSPFit(0, 0, 1, 3), 10, 100).size(), 11u);
}

TEST(FitPlot, UnboundedDensityIsCutAtTheCeiling) {
  // A power below 1 on both sides: unbounded at a and at b, lowest at m.
  const FittedDistribution u = TSPFit(0, 0.4L, 1, 0.36L);
  const Histogram h = SampleHistogram({0.01L, 0.02L, 0.05L, 0.5L, 0.97L, 0.99L}, 3, 1);
  const extended ceiling = DensityCeiling(u, h);
  EXPECT_NEAR(ceiling, 1.1L * h.Heights[0], 1e-15L);
  const std::vector<PlotPoint> curve = DensityCurve(u, 100, ceiling);
  EXPECT_EQ(curve.front().Y, ceiling);
  EXPECT_EQ(curve.back().Y, ceiling);
  for (const PlotPoint& p : curve) {
    EXPECT_TRUE(std::isfinite(p.Y));
    EXPECT_LE(p.Y, ceiling);
  }
  // A peaked density sets the ceiling by its value at m.
  const FittedDistribution peaked = TSPFit(0, 0.5L, 2, 40);
  EXPECT_NEAR(DensityCeiling(peaked, h), 1.1L * 20, 1e-15L);
}

TEST(FitPlot, NiceTickIntervals) {
  const struct {
    extended span;
    int ticks;
    extended interval;
  } rows[] = {
      {1, 5, 0.2L}, {0.127L, 5, 0.05L}, {41.6L, 5, 10}, {40, 5, 10}, {12, 5, 2.5L},
      {0.003L, 4, 0.001L}, {7, 5, 2}, {6e5L, 6, 1e5L}, {0, 5, 1},
  };
  for (const auto& r : rows) {
    EXPECT_NEAR(NiceTickInterval(r.span, r.ticks), r.interval, r.interval * 1e-15L)
        << "span " << static_cast<double>(r.span);
  }
  EXPECT_NEAR(RoundUpTo(0.127L, 0.025L), 0.15L, 1e-15L);
  EXPECT_NEAR(RoundUpTo(0.15L, 0.025L), 0.15L, 1e-15L);
}

TEST(FitPlot, CdfCurves) {
  const FittedDistribution gtsp = GTSPFit(0, 1.5L, 5, 2.5L, 0.8L);
  const std::vector<PlotPoint> cdf = CdfCurve(gtsp, 50);
  ASSERT_EQ(cdf.size(), 51u);
  EXPECT_EQ(cdf.front().X, 0);
  EXPECT_EQ(cdf.front().Y, 0);
  EXPECT_EQ(cdf.back().X, 5);
  EXPECT_EQ(cdf.back().Y, 1);
  for (std::size_t i = 1; i < cdf.size(); ++i) EXPECT_GE(cdf[i].Y, cdf[i - 1].Y);

  // The staircase rises by k/s at a value held k times.
  const std::vector<PlotPoint> ecdf = EmpiricalCdf({1, 2, 2, 3}, 0, 4);
  const std::vector<PlotPoint> expected = {{0, 0},     {1, 0},     {1, 0.25L}, {2, 0.25L},
                                           {2, 0.75L}, {3, 0.75L}, {3, 1},     {4, 1}};
  ASSERT_EQ(ecdf.size(), expected.size());
  for (std::size_t i = 0; i < ecdf.size(); ++i) {
    EXPECT_EQ(ecdf[i].X, expected[i].X);
    EXPECT_EQ(ecdf[i].Y, expected[i].Y);
  }
}

}  // namespace
}  // namespace ostrevy
