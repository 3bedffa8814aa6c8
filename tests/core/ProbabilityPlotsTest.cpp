#include "analysis/ProbabilityPlots.h"
#include "analysis/Quantile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace ostrevy {
namespace {

// A fit of each model on [2, 7], powers below and above 1 included.
const FittedDistribution kFits[] = {
    TriangularFit(2, 4, 7),         TriangularFit(2, 2, 7),           TriangularFit(2, 7, 7),
    TSPFit(2, 3.5L, 7, 0.6L),       TSPFit(2, 5, 7, 8),               GTSPFit(2, 3, 7, 0.4L, 2.5L),
    GTSPFit(2, 6, 7, 3, 0.7L),      UTSPFit(2, 4, 7, 1.5L, 3, 0.25L), UTSPFit(2, 4, 7, 0.8L, 0.9L, 6),
};

TEST(ProbabilityPlots, QuantileInvertsTheDistributionFunction) {
  for (const FittedDistribution& fit : kFits) {
    EXPECT_EQ(Quantile(fit, 0), fit.A);
    EXPECT_EQ(Quantile(fit, 1), fit.B);
    for (int k = 1; k < 200; ++k) {
      const extended p = k / 200.0L;
      const extended x = Quantile(fit, p);
      ASSERT_GE(x, fit.A);
      ASSERT_LE(x, fit.B);
      EXPECT_NEAR(static_cast<double>(Cdf(fit, x)), static_cast<double>(p), 1e-15) << "p " << static_cast<double>(p);
    }
  }
}

TEST(ProbabilityPlots, PlottingPositions) {
  // c = 3/8 up to ten values, 1/2 above.
  const struct {
    int i;
    int count;
    extended expected;
  } cases[] = {
      {1, 1, 0.5L}, {1, 10, 0.625L / 10.25L}, {10, 10, 9.625L / 10.25L}, {1, 11, 0.5L / 11}, {11, 11, 10.5L / 11},
  };
  for (const auto& c : cases) EXPECT_EQ(PlottingPosition(c.i, c.count), c.expected) << c.i << " of " << c.count;
}

TEST(ProbabilityPlots, PointsOfAPerfectFitLieOnTheDiagonal) {
  // Values at the fitted quantiles of their own plotting positions.
  const FittedDistribution fit = GTSPFit(2, 3, 7, 0.4L, 2.5L);
  std::vector<extended> sorted;
  for (int i = 1; i <= 25; ++i) sorted.push_back(Quantile(fit, PlottingPosition(i, 25)));
  const std::vector<PlotPoint> pp = ProbabilityPoints(fit, sorted);
  const std::vector<PlotPoint> qq = QuantilePoints(fit, sorted);
  ASSERT_EQ(pp.size(), 25u);
  ASSERT_EQ(qq.size(), 25u);
  for (int i = 0; i < 25; ++i) {
    EXPECT_NEAR(static_cast<double>(pp[i].X), static_cast<double>(pp[i].Y), 1e-15);
    EXPECT_EQ(qq[i].Y, sorted[i]);
    EXPECT_NEAR(static_cast<double>(qq[i].X), static_cast<double>(qq[i].Y), 1e-14);
  }
}

TEST(ProbabilityPlots, SpikingDensityIsCappedAndItsCutMarked) {
  // A histogram of height 0.3 under a UTSP whose density rises steeply to
  // about 56 just left of m.
  const FittedDistribution fit = UTSPFit(0, 0.5L, 1, 40, 1.2L, 80);
  Histogram histogram;
  histogram.Edges = {0, 0.25L, 0.5L, 0.75L, 1};
  histogram.Heights = {0.2L, 0.3L, 0.25L, 0.25L};
  const extended ceiling = CappedDensityCeiling(fit, histogram);
  EXPECT_EQ(ceiling, kDensityCapMultiple * 0.3L);
  const std::vector<DensityCut> cuts = DensityCuts(fit, 400, ceiling);
  ASSERT_EQ(cuts.size(), 1u);
  EXPECT_GT(cuts[0].X, 0.4L);
  EXPECT_LE(cuts[0].X, 0.5L);
  EXPECT_EQ(cuts[0].Peak, DensityLeftOfM(fit));

  // An unbounded density at a bound is cut there, with an infinite peak.
  const std::vector<DensityCut> atA = DensityCuts(TSPFit(0, 1, 1, 0.5L), 400, 4);
  ASSERT_EQ(atA.size(), 1u);
  EXPECT_EQ(atA[0].X, 0);
  EXPECT_EQ(atA[0].Peak, std::numeric_limits<extended>::infinity());

  // A density within the cap is left alone.
  histogram.Heights = {0.5L, 1.5L, 1.5L, 0.5L};
  const FittedDistribution gentle = TriangularFit(0, 0.5L, 1);
  EXPECT_EQ(CappedDensityCeiling(gentle, histogram), DensityCeiling(gentle, histogram));
  EXPECT_TRUE(DensityCuts(gentle, 400, CappedDensityCeiling(gentle, histogram)).empty());
}

}  // namespace
}  // namespace ostrevy
