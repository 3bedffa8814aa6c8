// The summary quantities of a fitted distribution: the closed forms against
// numerical integrals of the density for every model and the end cases of m
// and of the powers (the UTSP jump included), the mode's cases, the tails far
// out, and the probability lists a user types.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "analysis/FittedDistribution.h"
#include "analysis/Quantile.h"
#include "analysis/Summary.h"
#include "analysis/SummaryIntervals.h"
#include "analysis/Bootstrap.h"
#include "support/FitCases.h"
#include "support/Quadrature.h"

namespace ostrevy {
namespace {

using Case = test::FitCase;
const auto& kCases = test::kFitCases;

// The integral of g(x) * density(x) over the support, split at M where the
// density has its kink or jump. Nodes where the density is unbounded are the
// quadrature's own concern (it never evaluates a bound).
extended Expectation(const FittedDistribution& fit, const std::function<extended(extended)>& g) {
  const auto integrand = [&](extended x) { return g(x) * Density(fit, x); };
  return test::Integral(integrand, fit.A, fit.M) + test::Integral(integrand, fit.M, fit.B);
}

TEST(Summary, MomentsAgainstIntegralsOfTheDensity) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const FittedDistribution& f = c.fit;
    // The quadrature's tolerance is for probabilities; a moment of order k
    // carries the k-th power of the data's scale.
    const extended width = f.B - f.A;
    const extended scale = std::max({std::fabs(f.A), std::fabs(f.B), width});
    const extended tol = std::max(c.quadratureTolerance, 1e-14L);
    for (int k = 0; k <= 4; ++k) {
      SCOPED_TRACE(k);
      const extended aboutM = Expectation(f, [&](extended x) { return std::pow(x - f.M, k); });
      EXPECT_NEAR(MomentAboutM(f, k), aboutM, tol * std::pow(width, k));
      const extended raw = Expectation(f, [&](extended x) { return std::pow(x, k); });
      EXPECT_NEAR(RawMoment(f, k), raw, tol * std::pow(scale, k) * 4);
    }
    const extended mean = Expectation(f, [](extended x) { return x; });
    EXPECT_NEAR(Mean(f), mean, tol * scale);
    const extended variance = Expectation(f, [&](extended x) { return (x - mean) * (x - mean); });
    EXPECT_NEAR(Variance(f), variance, tol * width * width);
    EXPECT_NEAR(StandardDeviation(f) * StandardDeviation(f), Variance(f), 1e-17L * width * width);
    const extended third = Expectation(f, [&](extended x) { return std::pow(x - mean, 3); });
    EXPECT_NEAR(Skewness(f), third / std::pow(variance, 1.5L), tol * 1e3L);
  }
}

TEST(Summary, EntropyAgainstTheIntegral) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const FittedDistribution& f = c.fit;
    const auto integrand = [&](extended x) {
      const extended d = Density(f, x);
      return d > 0 && std::isfinite(d) ? -d * std::log(d) : 0.0L;
    };
    const extended h = test::Integral(integrand, f.A, f.M) + test::Integral(integrand, f.M, f.B);
    EXPECT_NEAR(Entropy(f), h, std::max(c.quadratureTolerance, 1e-13L) * 100);
  }
  // Known values: the uniform on [2, 4] has ln 2, a triangle on [a, b] has 1/2 + ln((b - a)/2).
  EXPECT_NEAR(Entropy(TSPFit(2, 2.5L, 4, 1)), std::log(2.0L), 1e-18L);
  EXPECT_NEAR(Entropy(TriangularFit(0, 0.3L, 6)), 0.5L + std::log(3.0L), 1e-18L);
}

TEST(Summary, KnownValuesOfTheTriangle) {
  // Triangle (a, m, b) = (0, 0.3, 1): mean (a + m + b)/3, variance
  // (a^2 + b^2 + m^2 - ab - am - bm)/18, median sqrt(0.5 * 0.3) since 0.5 > m.
  const FittedDistribution f = TriangularFit(0, 0.3L, 1);
  EXPECT_NEAR(Mean(f), 1.3L / 3, 1e-18L);
  EXPECT_NEAR(Variance(f), (1 + 0.09L - 0.3L) / 18, 1e-18L);
  EXPECT_NEAR(Median(f), 1 - std::sqrt(0.5L * 0.7L), 1e-18L);
  EXPECT_EQ(Mode(f), 0.3L);
}

TEST(Summary, ModeOfEachShape) {
  struct Row {
    const char* name;
    FittedDistribution fit;
    std::optional<extended> mode;
  };
  const Row rows[] = {
      {"peak inside", TSPFit(0, 0.4L, 1, 3), 0.4L},
      {"peak at a", TSPFit(10, 10, 12, 4), 10.0L},
      {"peak at b", TriangularFit(-1, 3, 3), 3.0L},
      {"U-shape: unbounded at both bounds", TSPFit(0, 0.4L, 1, 0.5L), std::nullopt},
      {"uniform", TSPFit(2, 2.5L, 4, 1), std::nullopt},
      {"n < 1 with m = b: unbounded at a only", TSPFit(0, 2, 2, 0.7L), 0.0L},
      {"n < 1 with m = a: unbounded at b only", TSPFit(-1, -1, 0, 0.36L), 0.0L},
      {"GTSP n1 < 1: unbounded at a", GTSPFit(0, 0.5L, 4, 0.6L, 3), 0.0L},
      {"GTSP n3 < 1: unbounded at b", GTSPFit(0, 1.5L, 5, 2.5L, 0.8L), 5.0L},
      {"UTSP jump, both peaked", UTSPFit(1, 2, 4, 3, 2, 0.4L), 2.0L},
      {"UTSP flat left piece above the right", UTSPFit(0, 1, 3, 1, 2, 3), std::nullopt},
      {"UTSP flat left piece below the right", UTSPFit(0, 1, 3, 1, 2, 0.5L), 1.0L},
      {"UTSP flat right piece below the left", UTSPFit(0, 1, 3, 2, 1, 3), 1.0L},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(Mode(r.fit), r.mode);
  }
  // Wherever a mode is given, no point of the support is denser.
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const FittedDistribution& f = c.fit;
    const auto mode = Mode(f);
    if (!mode) continue;
    const extended top = *mode == f.M ? std::max(f.M > f.A ? DensityLeftOfM(f) : 0.0L,
                                                  f.M < f.B ? DensityRightOfM(f) : 0.0L)
                                      : Density(f, *mode);
    for (int j = 0; j <= 200; ++j) {
      const extended x = f.A + (f.B - f.A) * j / 200;
      EXPECT_LE(Density(f, x), top * (1 + 1e-15L)) << "at x = " << static_cast<double>(x);
    }
  }
}

TEST(Summary, MedianQuantilesAndTails) {
  const std::vector<extended> probabilities = DefaultSummaryProbabilities();
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const FittedDistribution& f = c.fit;
    EXPECT_NEAR(Cdf(f, Median(f)), 0.5L, 1e-15L);
    const SummaryFigures s = Summarize(f, probabilities);
    ASSERT_EQ(s.Quantiles.size(), probabilities.size());
    for (std::size_t i = 0; i < probabilities.size(); ++i) {
      EXPECT_EQ(s.Quantiles[i].Probability, probabilities[i]);
      EXPECT_EQ(s.Quantiles[i].Value, Quantile(f, probabilities[i]));
    }
    EXPECT_EQ(s.Mean, Mean(f));
    EXPECT_EQ(s.Median, Median(f));
    for (extended fraction : {0.0L, 0.1L, 0.5L, 0.9L, 1.0L}) {
      const extended x = f.A + (f.B - f.A) * fraction;
      const extended below = ProbabilityAtMost(f, x);
      const extended above = ProbabilityAbove(f, x);
      EXPECT_NEAR(below + above, 1, 1e-18L);
      EXPECT_NEAR(below, Cdf(f, x), 1e-17L);
    }
    EXPECT_EQ(ProbabilityAtMost(f, f.A - 1), 0);
    EXPECT_EQ(ProbabilityAbove(f, f.B + 1), 0);
  }
  // Far in a thin upper tail, 1 - F is 0 while the tail itself has its digits:
  // TSP n = 40 on [0, 1] at x = 1 - 1e-3 has P(X > x) = 0.5 * (2e-3)^40.
  const FittedDistribution peaked = TSPFit(0, 0.5L, 1, 40);
  const extended x = 1 - 1e-3L;
  const extended exact = 0.5L * std::pow((1 - x) / 0.5L, 40);
  EXPECT_EQ(1 - Cdf(peaked, x), 0);
  EXPECT_NEAR(ProbabilityAbove(peaked, x), exact, exact * 1e-15L);
  // And in a thin lower tail of a piece right of M = a.
  const FittedDistribution rightOnly = TSPFit(0, 0, 1, 40);
  EXPECT_NEAR(ProbabilityAbove(rightOnly, 0.999L), std::pow(1e-3L, 40), std::pow(1e-3L, 40) * 1e-14L);
}

TEST(Summary, ProbabilityLists) {
  struct Row {
    const char* text;
    std::vector<extended> expected;  // empty: refused
    const char* bad;
  };
  const Row rows[] = {
      {"0.1,0.5,0.9", {0.1L, 0.5L, 0.9L}, ""},
      {" 0.01; 0.025  0.5,", {0.01L, 0.025L, 0.5L}, ""},
      {"0.1,,0.2", {0.1L, 0.2L}, ""},
      {"", {}, ""},
      {" , ", {}, ""},
      {"0.1,0,0.9", {}, "0"},
      {"0.5,1", {}, "1"},
      {"0.5,1.5e-1x", {}, "1.5e-1x"},
      {"-0.2", {}, "-0.2"},
      {"0,5", {}, "0"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.text);
    std::string bad = "unset";
    const auto list = ParseProbabilityList(r.text, &bad);
    if (r.expected.empty()) {
      EXPECT_FALSE(list.has_value());
      EXPECT_EQ(bad, r.bad);
    } else {
      ASSERT_TRUE(list.has_value());
      EXPECT_EQ(*list, r.expected);
      const auto again = ParseProbabilityList(ProbabilityListText(*list));
      ASSERT_TRUE(again.has_value());
      EXPECT_EQ(*again, *list);
    }
  }
  EXPECT_EQ(PercentileLabel(0.1L), "P10");
  EXPECT_EQ(PercentileLabel(0.025L), "P2.5");
  EXPECT_EQ(PercentileLabel(0.999L), "P99.9");
  EXPECT_EQ(ProbabilityText(0.1L), "0.1");
  EXPECT_EQ(ProbabilityListText(DefaultSummaryProbabilities()), "0.01, 0.05, 0.1, 0.2, 0.5, 0.8, 0.9, 0.95, 0.99");
  const auto rows2 = SummaryRows(Summarize(TSPFit(0, 0.4L, 1, 0.5L), std::vector<extended>{0.1L, 0.9L}));
  std::vector<std::string> labels;
  for (const SummaryRow& r : rows2) labels.push_back(r.Label);
  EXPECT_EQ(labels, (std::vector<std::string>{"Mean", "Standard deviation", "Mode", "Median", "Skewness", "P10", "P90"}));
  EXPECT_FALSE(rows2[2].Value.has_value());  // U-shaped: no single mode
}

// The intervals come from the bootstrap's own replicates: each replicate's
// kept fit is the one its parameters' values came from, and each summary
// row's interval is the percentile interval of that row over those fits.
TEST(SummaryIntervals, FromTheBootstrapsReplicates) {
  std::mt19937_64 rng(3);
  const std::vector<extended> sample = DrawSortedSample(TSPFit(0, 0.3L, 1, 2.5L), 40, rng);
  BootstrapOptions options;
  options.Replicates = 60;
  options.Level = 0.9L;
  options.Seed = 11;
  const BootstrapResult r = RunBootstrap(ModelChoice::FixedTSP, FitStart{"0", "0.5", "1", "2"}, sample, options, {});
  ASSERT_EQ(r.Status, BootstrapStatus::Done);
  ASSERT_EQ(static_cast<int>(r.Fits.size()), r.Done);
  ASSERT_GT(r.Done, 50);
  // Parameter M's replicate values are the kept fits' M.
  std::vector<extended> ms;
  for (const FittedDistribution& f : r.Fits) ms.push_back(f.M);
  std::sort(ms.begin(), ms.end());
  EXPECT_EQ(ms, r.Parameters[0].Values);

  const std::vector<extended> probabilities{0.1L, 0.9L};
  const auto intervals = SummaryIntervals(r.Fits, probabilities, 0.5L, options.Level);
  ASSERT_TRUE(intervals.has_value());
  ASSERT_EQ(intervals->size(), 5u + 2u + 2u);
  const auto expected = [&](const std::function<extended(const FittedDistribution&)>& figure) {
    std::vector<extended> v;
    for (const FittedDistribution& f : r.Fits) v.push_back(figure(f));
    std::sort(v.begin(), v.end());
    return Interval{SortedQuantile(v, (1 - options.Level) / 2), SortedQuantile(v, (1 + options.Level) / 2)};
  };
  const struct {
    std::size_t row;
    std::function<extended(const FittedDistribution&)> figure;
  } rows[] = {
      {0, [](const FittedDistribution& f) { return Mean(f); }},
      {1, [](const FittedDistribution& f) { return StandardDeviation(f); }},
      {4, [](const FittedDistribution& f) { return Skewness(f); }},
      {6, [](const FittedDistribution& f) { return Quantile(f, 0.9L); }},
      {8, [](const FittedDistribution& f) { return ProbabilityAbove(f, 0.5L); }},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.row);
    ASSERT_TRUE((*intervals)[row.row].has_value());
    const Interval want = expected(row.figure);
    EXPECT_EQ((*intervals)[row.row]->Low, want.Low);
    EXPECT_EQ((*intervals)[row.row]->High, want.High);
    EXPECT_LT(want.Low, want.High);
  }
  // The fit's own mean lies inside its interval.
  const extended mean = Mean(r.Original.Results.Fit);
  EXPECT_LE((*intervals)[0]->Low, mean);
  EXPECT_GE((*intervals)[0]->High, mean);

  // No single mode on any replicate (uniform fits): no interval for it.
  const std::vector<FittedDistribution> uniforms{TSPFit(0, 0.5L, 1, 1), TSPFit(0, 0.4L, 2, 1)};
  const auto flat = SummaryIntervals(uniforms, probabilities, std::nullopt, 0.9L);
  ASSERT_TRUE(flat.has_value());
  EXPECT_EQ(flat->size(), 7u);
  EXPECT_FALSE((*flat)[2].has_value());
  EXPECT_TRUE((*flat)[0].has_value());
  // A cancelled computation gives nothing.
  std::atomic<bool> cancel{true};
  EXPECT_FALSE(SummaryIntervals(r.Fits, probabilities, std::nullopt, 0.9L, &cancel).has_value());
}

}  // namespace
}  // namespace ostrevy
