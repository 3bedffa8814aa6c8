// The double-precision screening loops against extended precision: every
// bound they promise holds on random, piled, clustered and tied samples, and
// they refuse what they cannot bound.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/LogMFast.h"
#include "engine/ScreenKernels.h"
#include "support/TestSupport.h"

namespace ostrevy {
namespace {

using Sample = std::vector<extended>;
constexpr double ud = screen::kUd;

// Ascending samples of several shapes, all inside (0, 1), and a cluster of
// values 1e-17 apart with every third 1e-3 apart.
std::vector<Sample> Shapes(std::mt19937_64& rng, int s) {
  std::vector<Sample> out = test::SampleShapes(rng, s, 0.001, 0.999);
  Sample cluster(s);
  // For s = 9, i = 3 gives 0.499, i = 4 gives 0.5 and i = 5 gives 0.5 + 1e-17. The last two are
  // the same number in double but differ in extended. The values jump back and forth with i, hence
  // the sort.
  for (int i = 0; i < s; ++i) cluster[i] = 0.5L + (i % 3 == 0 ? (i - s / 2) * 1e-3L : (i - s / 2) * 1e-17L);
  std::sort(cluster.begin(), cluster.end());
  out.push_back(cluster);
  return out;
}

TEST(ScreenKernels, DistanceLogsStayWithinTheirBound) {
  std::mt19937_64 rng(31);
  int checked = 0;
  for (const int s : {1, 7, 8, 9, 333}) {
    for (const Sample& z : Shapes(rng, s)) {
      screen::SplitSample split;
      split.Reset(z.data(), s);
      ASSERT_TRUE(split.exact);
      // The added 0.01 keeps w positive for a single value or a fully tied sample, so that t lies
      // outside the sample.
      const extended w = z.back() - z.front() + 0.01L;
      // Points near and far on both sides, none between the values, so the distances of one call
      // share a sign.
      for (const extended t : {z.back() + w, z.back() + w * 1e-6L, z.back() + 3 * w, z.front() - w, z.front() - w * 1e-9L}) {
        const bool above = t > z.back();
        double th = 0, tl = 0;
        ASSERT_TRUE(screen::Split(t, th, tl));
        std::vector<double> d(s), l(s);
        // A refusal is allowed here and skipped; the count at the end makes sure that enough
        // distances were really compared.
        if (!screen::DistanceLogs(split, s, th, tl, above, d.data(), l.data())) continue;
        for (int j = 0; j < s; ++j) {
          const extended exact = above ? t - z[j] : z[j] - t;
          SCOPED_TRACE("s = " + std::to_string(s) + ", j = " + std::to_string(j));
          ASSERT_LE(std::fabs(d[j] - exact), 2.0001L * ud * exact);
          // The log goes to 0 as the distance nears 1, where a purely relative bound would shrink
          // to nothing; the constant term covers that.
          ASSERT_LE(std::fabs(l[j] - std::log(exact)), 5 * ud + ud * std::fabs(l[j]));
          ++checked;
        }
      }
    }
  }
  EXPECT_GT(checked, 5000);
}

TEST(ScreenKernels, DistanceLogsRefuseWhatTheyCannotBound) {
  struct Row {
    const char* name;
    Sample z;
    extended t;
  };
  // The distances are t minus each value. The first value, 0.25, is harmless in these rows; the
  // second gives 0, -0.1 and 1e-12, the last far below 0.5 * 2^-26, about 7.5e-9. One bad distance
  // must refuse the whole call.
  const Row rows[] = {
      {"distance 0", {0.25L, 0.5L}, 0.5L},
      {"negative distance", {0.25L, 0.5L}, 0.4L},
      {"distance below 2^-26 of the values", {0.25L, 0.5L}, 0.5L + 1e-12L},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    screen::SplitSample split;
    split.Reset(row.z.data(), static_cast<std::int32_t>(row.z.size()));
    double th = 0, tl = 0;
    ASSERT_TRUE(screen::Split(row.t, th, tl));
    std::vector<double> d(2), l(2);
    EXPECT_FALSE(screen::DistanceLogs(split, 2, th, tl, true, d.data(), l.data()));
  }
  // Values outside [2^-900, 2^900] cannot be split.
  const Sample tiny = {1e-2500L, 0.5L};
  screen::SplitSample split;
  split.Reset(tiny.data(), 2);
  EXPECT_FALSE(split.exact);
}

// Sums of differences from a reference close to every value (logarithms far
// from the sample): within (n / 8 + 10) ud of the magnitudes of the rounded
// differences, for lengths on and off the eight chains.
TEST(ScreenKernels, ShiftedSumsLieWithinTheirBound) {
  std::mt19937_64 rng(6);
  std::uniform_real_distribution<double> near(-1e-3, 1e-3);
  for (const int n : {0, 1, 7, 8, 9, 64, 1001, 20000}) {
    std::vector<double> x(n);
    for (double& v : x) v = 5.7 + near(rng);
    const double shift = n > 0 ? x[n / 2] : 0;
    double sum = 1, mag = 1;
    screen::ShiftedSumAndMagnitude(x.data(), n, shift, sum, mag);
    extended exact = 0, exactMag = 0;
    for (const double v : x) {
      exact += v - shift;  // each difference rounded once, as the loop rounds it
      exactMag += std::fabs(v - shift);
    }
    SCOPED_TRACE("n = " + std::to_string(n));
    const extended allowed = (n / 8.0L + 10) * ud * exactMag;
    EXPECT_LE(std::fabs(sum - exact), allowed);
    EXPECT_LE(std::fabs(mag - exactMag), allowed);
  }
}

TEST(ScreenKernels, SuffixSumsAreSumsOfTheLaterValues) {
  std::mt19937_64 rng(5);
  std::normal_distribution<double> g(0, 3);
  for (const int n : {1, 2, 7, 8, 9, 16, 17, 1001}) {
    // The arrays have the padded length, and x is zero beyond n, so the padding can add nothing to
    // a sum.
    std::vector<double> x(screen::Padded(n), 0.0), out(screen::Padded(n)), mag(screen::Padded(n));
    for (int j = 0; j < n; ++j) x[j] = g(rng);
    screen::SuffixSums(x.data(), n, out.data(), mag.data());
    extended exact = 0, exactMag = 0, total = 0;
    for (int j = 0; j < n; ++j) total += std::fabs(x[j]);
    // Running from the end, each value is added after its slot is checked, so out[j] leaves out
    // x[j]: for n = 2, out[1] is 0 and out[0] is x[1]. For n = 1 the bound is 0 and the result
    // must be exact.
    for (int j = n - 1; j >= 0; --j) {
      SCOPED_TRACE("n = " + std::to_string(n) + ", j = " + std::to_string(j));
      ASSERT_LE(std::fabs(out[j] - exact), (n - 1) * ud * total);
      ASSERT_LE(std::fabs(mag[j] - exactMag), (n - 1) * ud * total);
      exact += x[j];
      exactMag += std::fabs(x[j]);
    }
  }
}

// The enclosures of the slope sum in b and of each pair's bracket limit hold
// the values formed in extended.
TEST(ScreenKernels, SlopeSumAndBracketLimitsLieInTheirBounds) {
  std::mt19937_64 rng(8);
  int slopeSums = 0, limits = 0, sure = 0;
  for (const int s : {2, 5, 40, 300}) {
    for (const Sample& z : Shapes(rng, s)) {
      const Engine g = EngineOn(z);
      const extended w = z.back() - z.front();
      // A fully tied sample has no pair of different values and no width to place a and b by.
      if (!(w > 0)) continue;
      for (const extended a : {z.front() - w, z.front() - w / 1000, z.front() - 20 * w}) {
        LowerBoundSums sums(g.Standardised(), 1, s, a);
        // Every pair's limit against the screening's bounds.
        std::vector<double> lo(s), hi(s);
        // For each value, the 0-based index of the first later one that differs, or -1 if there is
        // none: 0.2, 0.2, 0.5 gives 2, 2, -1. UpperLimitOfPair counts from 1, hence the + 1 in its
        // call.
        std::vector<std::int32_t> partner(s, -1);
        for (int k = 0; k < s; ++k)
          for (int j = k + 1; j < s; ++j)
            if (z[j] != z[k]) {
              partner[k] = j;
              break;
            }
        screen::SplitSample split;
        split.Reset(z.data(), s);
        screen::UpperLimitScreen(split, sums.LeftLogs().data(), partner.data(), s, 1, s, lo.data(), hi.data());
        for (int k = 0; k + 1 < s; ++k) {
          if (partner[k] < 0) {
            // Without a partner there is no limit, and the screen must say so with minus infinity.
            EXPECT_EQ(hi[k], -HUGE_VAL);
            continue;
          }
          const extended v = UpperLimitOfPair(g.Standardised(), k + 1, partner[k] + 1, s, a);
          ASSERT_LE(lo[k], v) << "k = " << k;
          ASSERT_GE(hi[k], v) << "k = " << k;
          ++limits;
          // An infinite upper bound is true but says nothing, so the finite ones are counted, and
          // more than half must be finite at the end.
          if (std::isfinite(hi[k])) ++sure;
        }
        // Exact equality, not an enclosure: the screened search must return the very value the
        // engine finds.
        EXPECT_EQ(sums.UpperBoundLimit(), g.UpperBoundLimit(1, s, a));
        for (const extended b : {z.back() + w, z.back() + w / 100, z.back() + 7 * w}) {
          const LowerBoundSums::Enclosure e = sums.EncloseMaxLogM(b);
          extended low = 0, high = 0;
          // May decline to give bounds; the final count demands more than 40 sums that were
          // compared.
          if (!sums.EncloseSumDUpper(e.R, b, low, high)) continue;
          const extended S = g.SumDUpper(e.R, s, b);
          ASSERT_LE(low, S);
          ASSERT_GE(high, S);
          ++slopeSums;
        }
      }
    }
  }
  EXPECT_GT(slopeSums, 40);
  EXPECT_GT(limits, 1000);
  EXPECT_GT(sure, limits / 2);
}

// Far below a two-sided exponential sample 1 - d is small for every pair;
// the vector screening still bounds nearly all of them, and its bounds hold
// the limits formed in extended.
TEST(ScreenKernels, BracketLimitBoundsHoldFarBelowTheSample) {
  const Sample z = test::DrawSorted(2000, 31, test::LaplaceQuantile);
  const Engine g = EngineOn(z);
  const std::int32_t s = g.SampleSize;
  const StandardisedSample Z = g.Standardised();
  const extended w = Z[s] - Z[1];
  screen::SplitSample split;
  split.Reset(&Z[1], s);
  std::vector<std::int32_t> partner(s, -1);
  for (int k = 0; k < s; ++k)
    for (int j = k + 1; j < s; ++j)
      if (Z[j + 1] != Z[k + 1]) {
        partner[k] = j;
        break;
      }
  for (const extended far : {extended(1), extended(30), extended(300), extended(3000), extended(1e6)}) {
    const extended a = Z[1] - far * w;
    SCOPED_TRACE("a = z1 - " + std::to_string(static_cast<double>(far)) + " w");
    LowerBoundSums sums(Z, 1, s, a);
    ASSERT_TRUE(sums.screenable());
    std::vector<double> lo(s), hi(s);
    screen::UpperLimitScreen(split, sums.LeftLogs().data(), partner.data(), s, 1, s, lo.data(), hi.data());
    int pairs = 0, sure = 0;
    for (int k = 0; k + 1 < s; ++k) {
      if (partner[k] < 0) continue;
      const extended v = UpperLimitOfPair(Z, k + 1, partner[k] + 1, s, a);
      ASSERT_LE(lo[k], v) << "k = " << k;
      ASSERT_GE(hi[k], v) << "k = " << k;
      ++pairs;
      if (std::isfinite(hi[k])) ++sure;
    }
    EXPECT_GT(sure, pairs * 99 / 100);
    EXPECT_EQ(sums.UpperBoundLimit(), g.UpperBoundLimit(1, s, a));
  }
}

}  // namespace
}  // namespace ostrevy
