#include "analysis/BestFit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "support/TestSupport.h"

namespace ostrevy {
namespace {

struct FitRun {
  FitOutcome search;
  BestFit best;
};

// The Estimate command with bounds estimated, then the best-fit search on
// its answer.
FitRun Fit(const std::vector<extended>& values, bool triangular) {
  FitWorkspace ws;
  LoadSample(ws.Store, values);
  FitRun run;
  FitStart start;
  start.A = "-100";
  start.B = "100";
  start.M = "0";
  run.search = FitSample(triangular ? ModelChoice::BoundsTriangular : ModelChoice::BoundsTSP, start, ws);
  if (run.search.Status != FitStatus::Done) return run;
  run.best = FindBestFit(ws, triangular, AnswerOf(run.search.Results));
  return run;
}

// The log-likelihood of the sample under a fitted distribution, density by
// density.
extended SumLogDensity(const FittedDistribution& fit, const std::vector<extended>& xs) {
  extended sum = 0;
  for (const extended x : xs) sum += std::log(Density(fit, x));
  return sum;
}

// The n >= 1 profile at (a, b), formed literally: the largest log product
// over the modes at the sample values (only m = a on a = X(1), only m = b on
// b = X(s)), n = 2 or -s/L kept at 1 or above.
double Profile(const std::vector<double>& x, double a, double b, bool triangular) {
  const int s = static_cast<int>(x.size());
  double best = -INFINITY;
  for (int r = 0; r < s; ++r) {
    if (a >= x.front() && x[r] != x.front()) continue;
    if (b <= x.back() && x[r] != x.back()) continue;
    double L = 0;
    for (int i = 0; i < s; ++i) {
      if (x[i] < x[r]) L += std::log((x[i] - a) / (x[r] - a));
      if (x[i] > x[r]) L += std::log((b - x[i]) / (b - x[r]));
    }
    best = std::max(best, L);
  }
  double ll = 0;
  if (triangular) {
    ll = s * std::log(2.0) + best;
  } else {
    const double n = std::max(1.0, -s / best);
    ll = n > 1 ? s * std::log(n) + (n - 1) * best : 0;
  }
  return ll - s * std::log(b - a);
}

// The largest profile value on a dense grid of log gaps, edges included.
double BruteForce(const std::vector<double>& x, bool triangular) {
  const double w = x.back() - x.front();
  std::vector<double> gaps;
  for (double g = -10; g <= 8; g += 0.1) gaps.push_back(w * std::exp(g));
  gaps.push_back(0);  // the edge
  double best = triangular ? -INFINITY : -static_cast<double>(x.size()) * std::log(w);  // the uniform
  for (const double ga : gaps)
    for (const double gb : gaps)
      if (ga > 0 || gb > 0) best = std::max(best, Profile(x, x.front() - ga, x.back() + gb, triangular));
  return best;
}

TEST(BestFitTest, EightValueExampleFindsTheModeAtTheUpperBound) {
  const std::vector<extended> values = {0.1L, 0.25L, 0.3L, 0.4L, 0.45L, 0.6L, 0.75L, 0.8L};
  const FitRun run = Fit(values, true);
  ASSERT_EQ(run.search.Status, FitStatus::Done);
  EXPECT_NEAR(static_cast<double>(run.search.Results.LogLik), 1.030, 5e-4);
  EXPECT_NEAR(static_cast<double>(run.best.LogLik), 1.740, 5e-4);
  EXPECT_EQ(run.best.M, 0.8L);
  EXPECT_EQ(run.best.B, 0.8L);
  EXPECT_LT(run.best.A, 0.1L);
  EXPECT_TRUE(run.best.Better);
  EXPECT_NEAR(static_cast<double>(SumLogDensity(run.best.Fit, values)), static_cast<double>(run.best.LogLik), 1e-12);
  const std::string line = BetterFitLine(run.best);
  EXPECT_EQ(line.rfind("A better fit exists: log-likelihood 1.74", 0), 0u) << line;
  EXPECT_NE(line.find(", m = 0.8, b = 0.8"), std::string::npos) << line;
  EXPECT_EQ(line.find("n ="), std::string::npos) << line;
  EXPECT_FALSE(run.best.NoFiniteMaximum);
}

// Small random samples of several shapes: the search is never below the best
// point of a dense grid, and its log-likelihood is that of the fit it names.
TEST(BestFitTest, NeverBelowABruteForceGrid) {
  struct Shape {
    const char* name;
    double m, n;  // TSP on (0, 1); n = 2 is triangular
  };
  const Shape shapes[] = {{"uniform", 0.5, 1}, {"triangular", 0.4, 2}, {"right-angled", 0, 2},
                          {"skewed TSP", 0.85, 4}, {"peaked TSP", 0.5, 8}};
  for (const Shape& shape : shapes) {
    for (const int s : {4, 7, 12}) {
      const std::vector<extended> values =
          test::DrawSorted(s, static_cast<unsigned>(s * 31 + shape.n * 7 + shape.m * 100),
                           [&](double p) { return test::TSPQuantile(p, shape.m, shape.n); });
      const std::vector<double> x(values.begin(), values.end());
      for (const bool triangular : {true, false}) {
        SCOPED_TRACE(std::string(shape.name) + ", s = " + std::to_string(s) + (triangular ? ", triangular" : ", TSP"));
        const FitRun run = Fit(values, triangular);
        // A sample the search itself refuses has no answer to start from.
        if (run.search.Status != FitStatus::Done) continue;
        const BestFit& best = run.best;
        if (!best.SearchNBelowOne) {
          EXPECT_GE(best.LogLik, run.search.Results.LogLik);
        }
        EXPECT_GE(static_cast<double>(best.LogLik), BruteForce(x, triangular) - 1e-9)
            << best.A << " " << best.M << " " << best.B << " " << best.N << " lim " << best.LimitLogLik << " nfm "
            << best.NoFiniteMaximum << " x " << ::testing::PrintToString(x);
        EXPECT_NEAR(static_cast<double>(SumLogDensity(best.Fit, values)), static_cast<double>(best.LogLik),
                    1e-9 * (1 + std::fabs(static_cast<double>(best.LogLik))));
        EXPECT_GE(best.N, 1);
      }
    }
  }
}

// Above 500 values the compass steps compare the profile formed in double
// precision. On this peaked TSP sample of 600 values the Newton steps stop
// 0.0035 below the top of a ridge that the compass steps climb; the screened
// compass reaches the top that the compass evaluating every point exactly
// reached (733.00309256745).
TEST(BestFitTest, ScreenedCompassClimbsTheRidgeOnLargerSamples) {
  const std::vector<extended> values =
      test::DrawSorted(600, 6, [](double p) { return test::TSPQuantile(p, 0.5, 8); });
  const FitRun run = Fit(values, false);
  ASSERT_EQ(run.search.Status, FitStatus::Done);
  const BestFit& best = run.best;
  EXPECT_GE(static_cast<double>(best.LogLik), 733.00309256745 - 1e-9);
  EXPECT_NEAR(static_cast<double>(SumLogDensity(best.Fit, values)), static_cast<double>(best.LogLik), 1e-9 * 733);
}

// Quantiles of a TSP on (0, 1): a sample of the shape without randomness.
std::vector<extended> TSPQuantiles(int s, double m, double n) {
  std::vector<extended> x;
  for (int i = 1; i <= s; ++i) x.push_back(test::TSPQuantile((i - 0.5) / s, m, n));
  return x;
}

// The mode at the smallest value: the search's bracket for b ends just above
// X(s), the best b lies well above it, with a = m = X(1).
TEST(BestFitTest, RightAngledSampleHasItsBestUpperBoundWellAboveTheLargestValue) {
  const std::vector<extended> values = test::DrawSorted(100, 1, [](double p) { return 1 - std::sqrt(1 - p); });
  for (const bool triangular : {true, false}) {
    SCOPED_TRACE(triangular ? "triangular" : "TSP");
    const FitRun run = Fit(values, triangular);
    ASSERT_EQ(run.search.Status, FitStatus::Done);
    const BestFit& best = run.best;
    const extended xs = values.back();
    EXPECT_LT(run.search.Results.Fit.B - xs, 1e-3L);
    EXPECT_GT(best.B - xs, 0.02L);
    EXPECT_GT(best.B - xs, 100 * (run.search.Results.Fit.B - xs));
    EXPECT_EQ(best.A, values.front());
    EXPECT_EQ(best.M, values.front());
    EXPECT_GT(best.LogLik, run.search.Results.LogLik + 1);
    EXPECT_TRUE(best.Better);
    EXPECT_TRUE(best.BracketLimited);
    const auto notices = DegenerateNotices(best);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_NE(notices[0].find("the bracket limited it"), std::string::npos) << notices[0];
  }
}

// A U-shaped sample: the TSP search ends with n < 1; the best fit with n >= 1
// is offered whatever its log-likelihood.
TEST(BestFitTest, SearchWithNBelowOneGetsTheBestFitWithNAtLeastOne) {
  const std::vector<extended> values = TSPQuantiles(30, 0.5, 0.5);
  const FitRun run = Fit(values, false);
  ASSERT_EQ(run.search.Status, FitStatus::Done);
  ASSERT_LT(run.search.Results.Fit.N1, 1);
  const BestFit& best = run.best;
  EXPECT_TRUE(best.SearchNBelowOne);
  EXPECT_TRUE(best.Better);
  EXPECT_GE(best.N, 1);
  EXPECT_NEAR(static_cast<double>(SumLogDensity(best.Fit, values)), static_cast<double>(best.LogLik), 1e-9);
  const auto notices = BestFitNotices(best);
  ASSERT_GE(notices.size(), 2u);
  EXPECT_EQ(notices[0].rfind("A better fit exists: ", 0), 0u);
  EXPECT_NE(notices[0].find(", n = "), std::string::npos);
  EXPECT_NE(notices[1].find("< 1: there the likelihood has no maximum"), std::string::npos) << notices[1];
}

// A Laplace sample: the TSP likelihood keeps rising towards the two-sided
// exponential, whose log-likelihood is named.
TEST(BestFitTest, NoFiniteMaximumNamesTheTwoSidedExponential) {
  const std::vector<extended> values =
      test::DrawSorted(100, 1, [](double p) { return p < 0.5 ? std::log(2 * p) : -std::log(2 * (1 - p)); });
  const FitRun run = Fit(values, false);
  ASSERT_EQ(run.search.Status, FitStatus::Done);
  const BestFit& best = run.best;
  EXPECT_TRUE(best.NoFiniteMaximum);
  EXPECT_GE(best.LogLik, run.search.Results.LogLik);
  EXPECT_LE(best.LogLik, best.LimitLogLik + 1e-9L);
  EXPECT_NEAR(static_cast<double>(best.LimitLogLik), static_cast<double>(best.LogLik), 1e-5);
  // The two-sided exponential's own log-likelihood at its mode and scales.
  extended direct = 0;
  const extended k = 1 / (best.LimitLeft + best.LimitRight);
  for (const extended x : values)
    direct += std::log(k) - (x < best.LimitMode ? (best.LimitMode - x) / best.LimitLeft : (x - best.LimitMode) / best.LimitRight);
  EXPECT_NEAR(static_cast<double>(direct), static_cast<double>(best.LimitLogLik), 1e-9);
  const auto notices = DegenerateNotices(best);
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_NE(notices[0].find("no finite maximum"), std::string::npos);
  EXPECT_NE(notices[0].find("two-sided exponential"), std::string::npos);
  EXPECT_NE(notices[0].find("with log-likelihood -176.01"), std::string::npos) << notices[0];
}

}  // namespace
}  // namespace ostrevy
