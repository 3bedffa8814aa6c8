// Goodness-of-fit statistics against values formed independently, the
// information criteria and the parameter counts of the six model choices.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "analysis/GoodnessOfFit.h"

namespace ostrevy {
namespace {

// Expected values from the hand formulas in double precision, by this script
// (Python 3, standard library only):
//
//   from math import log
//   def tsp_cdf(x, a, m, b, n):
//       z, mm = (x - a) / (b - a), (m - a) / (b - a)
//       return mm * (z / mm) ** n if z <= mm else 1 - (1 - mm) * ((1 - z) / (1 - mm)) ** n
//   def gof(xs, F):
//       s = len(xs); u = [F(x) for x in sorted(xs)]
//       d = max(max((i + 1) / s - u[i], u[i] - i / s) for i in range(s))
//       w2 = 1 / (12 * s) + sum((u[i] - (2 * i + 1) / (2 * s)) ** 2 for i in range(s))
//       a2 = -s - sum((2 * i + 1) * (log(u[i]) + log(1 - u[s - 1 - i])) for i in range(s)) / s
//       return d, w2, a2
//   xs = [0.05, 0.12, 0.2, 0.26, 0.33, 0.41, 0.58, 0.77]
//   ys = [-0.9, -0.76, -0.6, -0.48, -0.34, -0.18, 0.16, 0.54]
//   print(gof(xs, lambda x: tsp_cdf(x, 0, 0.3, 1, 2)))
//   print(gof(ys, lambda x: tsp_cdf(x, -1, 0.2, 2, 3.5)))
//   print(gof(xs, lambda x: x))
TEST(GoodnessOfFit, AgainstHandFormulas) {
  struct Row {
    const char* name;
    FittedDistribution fit;
    std::vector<extended> sample;
    extended ks, cvm, ad;
  };
  const std::vector<extended> xs = {0.05L, 0.12L, 0.2L, 0.26L, 0.33L, 0.41L, 0.58L, 0.77L};
  const std::vector<extended> ys = {-0.9L, -0.76L, -0.6L, -0.48L, -0.34L, -0.18L, 0.16L, 0.54L};
  const Row rows[] = {
      {"triangular (0, 0.3, 1)", TriangularFit(0, 0.3L, 1), xs, 0.27466666666666667L, 0.18993182312925164L,
       1.263233632470488L},
      {"TSP (-1, 0.2, 2), n = 3.5", TSPFit(-1, 0.2L, 2, 3.5L), ys, 0.64449473965156467L, 1.176567034639433L,
       11.265772100612942L},
      {"uniform (0, 1)", TSPFit(0, 0.5L, 1, 1), xs, 0.34L, 0.27246666666666675L, 1.3412672687979033L},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    const FitStatistics got = GoodnessOfFit(r.fit, r.sample);
    EXPECT_NEAR(got.KS, r.ks, 1e-14L);
    EXPECT_NEAR(got.CvM, r.cvm, 1e-14L);
    EXPECT_NEAR(got.AD, r.ad, 1e-13L);
  }
}

TEST(GoodnessOfFit, ValuesWithoutRoomInTheModel) {
  // A value on the support's end: F = 0 there, so A2 is +infinity while D and
  // W2 stay finite. One beyond the end likewise.
  const FittedDistribution tsp = TSPFit(0, 0.5L, 1, 2);
  for (const std::vector<extended>& sample :
       {std::vector<extended>{0, 0.4L, 0.6L}, std::vector<extended>{0.4L, 0.6L, 1}, std::vector<extended>{0.4L, 1.5L}}) {
    const FitStatistics got = GoodnessOfFit(tsp, sample);
    EXPECT_EQ(got.AD, std::numeric_limits<extended>::infinity());
    EXPECT_TRUE(std::isfinite(got.KS));
    EXPECT_TRUE(std::isfinite(got.CvM));
  }
  // A value far out in a thin tail: 1 - F is about 1e-38, below the rounding
  // of F itself, and still enters A2 with its own logarithm.
  const FittedDistribution peaked = TSPFit(0, 0.1L, 1, 40);
  const extended tail = 0.9L * std::pow(0.1L / 0.9L, 40.0L);
  EXPECT_EQ(Cdf(peaked, 0.9L), 1);
  EXPECT_NEAR(UpperTail(peaked, 0.9L), tail, 1e-16L * tail);
  EXPECT_TRUE(std::isfinite(GoodnessOfFit(peaked, std::vector<extended>{0.05L, 0.1L, 0.9L}).AD));
  // Both tails add up to 1 across the pieces, and on the left piece when m = b.
  for (const FittedDistribution& f : {UTSPFit(1, 2, 4, 3, 2, 0.4L), TSPFit(0, 1, 1, 3)}) {
    for (extended x : {1.2L, 1.9L, 2.0L, 2.5L, 3.9L, 0.3L, 0.99L}) {
      if (x <= f.A || x >= f.B) continue;
      EXPECT_LE(std::fabs(UpperTail(f, x) - (1 - Cdf(f, x))), 1e-18L) << static_cast<double>(x);
    }
  }
}

TEST(GoodnessOfFit, ParameterCountsAndCriteria) {
  const struct {
    ModelChoice choice;
    int k;
  } counts[] = {{ModelChoice::FixedTriangular, 1}, {ModelChoice::FixedTSP, 2},         {ModelChoice::FixedGTSP, 3},
                {ModelChoice::FixedUTSP, 4},       {ModelChoice::BoundsTriangular, 3}, {ModelChoice::BoundsTSP, 4}};
  for (const auto& c : counts) EXPECT_EQ(EstimatedParameterCount(c.choice), c.k) << ModelChoiceName(c.choice);

  // AIC = 2k - 2 lnL, AICc = AIC + 2k(k+1)/(s-k-1), BIC = k ln s - 2 lnL.
  const struct {
    extended logLik;
    int k;
    std::int32_t s;
    extended aic;
    std::optional<extended> aicc;
    extended bic;
  } rows[] = {
      {-10, 2, 20, 24, 24 + 12.0L / 17, 20 + 2 * std::log(20.0L)},
      {5.5L, 4, 100, -3, -3 + 40.0L / 95, 4 * std::log(100.0L) - 11},
      {1, 3, 4, 4, std::nullopt, 3 * std::log(4.0L) - 2},  // s = k + 1
  };
  for (const auto& r : rows) {
    const InformationCriteria c = Criteria(r.logLik, r.k, r.s);
    EXPECT_NEAR(c.AIC, r.aic, 1e-17L);
    EXPECT_NEAR(c.BIC, r.bic, 1e-16L);
    ASSERT_EQ(c.AICc.has_value(), r.aicc.has_value());
    if (r.aicc) {
      EXPECT_NEAR(*c.AICc, *r.aicc, 1e-16L);
    }
  }
}

}  // namespace
}  // namespace ostrevy
