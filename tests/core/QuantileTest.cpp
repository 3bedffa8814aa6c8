// The quantile function against the distribution function it inverts, at the
// ends, across the UTSP's jump of the density, and the sorted draws made from it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "analysis/FittedDistribution.h"
#include "analysis/GoodnessOfFit.h"
#include "support/FitCases.h"
#include "analysis/Quantile.h"

namespace ostrevy {
namespace {

constexpr extended kEps = std::numeric_limits<extended>::epsilon();

using Case = test::FitCase;
const auto& kCases = test::kFitCases;

// The larger power: a relative error e of a ratio raised to it becomes n*e.
extended Power(const FittedDistribution& f) { return std::max({f.N1, f.N3, 1 / f.N1, 1 / f.N3, 1.0L}); }

TEST(Quantile, InvertsTheCdf) {
  // Errors in epsilons, with the conditioning of each direction: a unit of x
  // moves p by the density times it, and Cdf's own error of a few units of 1
  // moves x by that over the density.
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const FittedDistribution& f = c.fit;
    const extended n = Power(f);
    const extended scale = std::max(std::fabs(f.A), std::fabs(f.B));
    for (extended p : {1e-15L, 1e-6L, 0.01L, 0.2L, 0.5L, 0.77L, 0.99L, 1 - 1e-6L}) {
      const extended x = Quantile(f, p);
      ASSERT_GE(x, f.A);
      ASSERT_LE(x, f.B);
      EXPECT_NEAR(Cdf(f, x), p, 8 * n * kEps * p + 4 * kEps * scale * Density(f, x)) << "p = " << static_cast<double>(p);
    }
    const extended width = f.B - f.A;
    for (extended fraction : {1e-4L, 0.05L, 0.3L, 0.5L, 0.8L, 0.999L}) {
      const extended x = f.A + width * fraction;
      EXPECT_NEAR(Quantile(f, Cdf(f, x)), x, 8 * n * kEps * scale + 4 * kEps / Density(f, x))
          << "x = " << static_cast<double>(x);
    }
  }
}

TEST(Quantile, EndsAndTheThresholdM) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const FittedDistribution& f = c.fit;
    EXPECT_EQ(Quantile(f, 0), f.A);
    EXPECT_EQ(Quantile(f, 1), f.B);
    EXPECT_EQ(Quantile(f, -0.5L), f.A);
    EXPECT_EQ(Quantile(f, 1.5L), f.B);
    // M at the probability of the left piece, from either side of it; a step
    // of one unit in p moves x by little even where the density jumps.
    const extended pm = Cdf(f, f.M);
    EXPECT_NEAR(Quantile(f, pm), f.M, 16 * kEps * (f.B - f.A));
    const extended step = 1e-12L;
    const extended below = Quantile(f, std::max(pm - step, 0.0L));
    const extended above = Quantile(f, std::min(pm + step, 1.0L));
    EXPECT_LE(below, f.M);
    EXPECT_GE(above, f.M);
    if (f.A < f.M && f.M < f.B) {
      // Either side moves by the step over the density on that side.
      EXPECT_NEAR(f.M - below, step / DensityLeftOfM(f), 1e-4L * step / DensityLeftOfM(f));
      EXPECT_NEAR(above - f.M, step / DensityRightOfM(f), 1e-4L * step / DensityRightOfM(f));
    }
  }
}

TEST(UpperQuantile, InvertsTheUpperTailKeepingSmallTailsDigits) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const FittedDistribution& f = c.fit;
    const extended n = Power(f);
    const extended scale = std::max(std::fabs(f.A), std::fabs(f.B));
    EXPECT_EQ(UpperQuantile(f, 0), f.B);
    EXPECT_EQ(UpperQuantile(f, 1), f.A);
    EXPECT_EQ(UpperQuantile(f, -0.5L), f.B);
    EXPECT_EQ(UpperQuantile(f, 1.5L), f.A);
    // Down to tails far below the epsilon of 1 - q, where Quantile(1 - q)
    // could only give b: the upper tail at the result is q to a few units.
    for (extended q : {1e-30L, 1e-15L, 1e-6L, 0.01L, 0.2L, 0.5L, 0.77L, 0.99L}) {
      const extended x = UpperQuantile(f, q);
      ASSERT_GE(x, f.A);
      ASSERT_LE(x, f.B);
      EXPECT_NEAR(UpperTail(f, x), q, 8 * n * kEps * q + 4 * kEps * scale * Density(f, x)) << "q = " << static_cast<double>(q);
      if (q >= 1e-6L) {
        EXPECT_NEAR(x, Quantile(f, 1 - q), 8 * n * kEps * scale + 4 * kEps / Density(f, x));
      }
    }
  }
}

TEST(DrawSortedSample, SortedInsideTheSupportAndFromTheStream) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const FittedDistribution& f = c.fit;
    std::mt19937_64 rng(42), again(42);
    const std::vector<extended> x = DrawSortedSample(f, 2000, rng);
    ASSERT_EQ(x.size(), 2000u);
    EXPECT_TRUE(std::is_sorted(x.begin(), x.end()));
    EXPECT_GE(x.front(), f.A);
    EXPECT_LE(x.back(), f.B);
    EXPECT_EQ(DrawSortedSample(f, 2000, again), x);
    // The draw takes exactly count numbers from the stream.
    std::mt19937_64 skipped(42);
    skipped.discard(2000);
    EXPECT_EQ(rng(), skipped());
  }
  std::mt19937_64 rng(1);
  EXPECT_TRUE(DrawSortedSample(TSPFit(0, 0.5L, 1, 2), 0, rng).empty());
}

TEST(DrawSortedSample, FollowsTheDistribution) {
  // The Kolmogorov-Smirnov distance of 10000 draws to the fitted Cdf: above
  // 1.95/sqrt(s) with probability 0.001 for a correct sampler.
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    std::mt19937_64 rng(7);
    const std::vector<extended> x = DrawSortedSample(c.fit, 10000, rng);
    const extended s = static_cast<extended>(x.size());
    extended d = 0;
    for (std::size_t i = 0; i < x.size(); ++i) {
      const extended F = Cdf(c.fit, x[i]);
      d = std::max({d, (i + 1) / s - F, F - i / s});
    }
    EXPECT_LT(d, 1.95L / std::sqrt(s));
  }
}

}  // namespace
}  // namespace ostrevy
