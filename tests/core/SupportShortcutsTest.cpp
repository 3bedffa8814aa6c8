// The shortcuts of the support search: the bounds LowerBoundSums gives on
// MaxLogM's value without forming it, and the sum behind the slope in b formed
// without a test at each step.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/LogMFast.h"
#include "oracle/LiteralLogM.h"
#include "support/TestSupport.h"

namespace ostrevy {
namespace {

using Sample = std::vector<extended>;

// The winner, its value and the kind of answer for random, piled, tie-heavy
// and degenerate samples over lower bounds near and far below z_1 and upper
// bounds from just above z_s to far above it. Every path is taken: a single
// candidate left by the screening (bounds), exact ties (several formed
// afresh) and a difference outside the screening range (candidate by
// candidate).
TEST(LowerBoundSums, EnclosureHoldsTheWinnerAndItsValue) {
  std::mt19937_64 rng(2024);
  std::vector<Sample> samples;
  for (const int s : {3, 40, 300})
    for (const Sample& z : test::SampleShapes(rng, s, 0.001, 0.999)) samples.push_back(z);
  samples.push_back({0.25L, 0.75L});         // LogM(1) = LogM(2) exactly at a = 0, b = 1
  samples.push_back({1e-2500L, 0.5L, 0.7L});  // z_1 - 0 below the screening range
  int bounded = 0, exact = 0;
  for (Sample z : samples) {
    std::sort(z.begin(), z.end());
    const Engine g = EngineOn(z);
    const std::int32_t s = g.SampleSize;
    const extended w = z.back() - z.front();
    for (const extended a : {extended(0), z.front() - w / 1000, z.front() - w, z.front() - 50 * w}) {
      if (!(a < z.front())) continue;
      const LowerBoundSums sums(g.Standardised(), 1, s, a);
      for (const extended b : {std::nextafter(z.back(), extended(2)), z.back() + w / 1e6L, extended(1),
                               z.back() + w, z.back() + 50 * w}) {
        if (!(b > z.back())) continue;
        SCOPED_TRACE("s = " + std::to_string(s) + ", a = " + std::to_string(static_cast<double>(a)) +
                     ", b = " + std::to_string(static_cast<double>(b)));
        std::int32_t Rlit = -1, R = -1;
        const extended lit = oracle::MaxLogM(g, 1, s, a, b, Rlit);
        const LowerBoundSums::Enclosure e = sums.EncloseMaxLogM(b);
        ASSERT_EQ(e.R, Rlit);
        if (e.exact) {
          ++exact;
          EXPECT_EQ(e.low, lit);
          EXPECT_EQ(e.high, lit);
        } else {
          ++bounded;
          EXPECT_LE(e.low, lit);
          EXPECT_GE(e.high, lit);
        }
        EXPECT_EQ(sums.MaxLogM(b, R), lit);
        EXPECT_EQ(R, Rlit);
      }
    }
  }
  EXPECT_GT(bounded, 0);
  EXPECT_GT(exact, 0);
}

// Bounds far outside a two-sided exponential sample, as the TSP search steps a
// down: neighbouring candidates' log products differ by less than the first
// screening's bounds, so the narrowed bounds decide, over all candidates and
// over a range known to hold the winner. The narrowed enclosures hold the
// candidate-by-candidate winner and value.
TEST(LowerBoundSums, NarrowedEnclosuresFarFromTheSample) {
  const Sample z = test::DrawSorted(1000, 78, test::LaplaceQuantile);
  const Engine g = EngineOn(z);
  const std::int32_t s = g.SampleSize;
  const StandardisedSample Z = g.Standardised();
  const extended w = Z[s] - Z[1];
  int bounded = 0;
  for (const extended k : {extended(3), extended(40), extended(300), extended(1000), extended(5000)}) {
    LowerBoundSums sums(Z, 1, s, Z[1] - k * w);
    for (const extended b : {Z[s] + k * w, Z[s] + 2 * k * w, Z[s] + k * w / 2, Z[s] + w / 3}) {
      SCOPED_TRACE("k = " + std::to_string(static_cast<double>(k)) + ", b = " + std::to_string(static_cast<double>(b)));
      std::int32_t Rlit = -1;
      const extended lit = oracle::MaxLogM(g, 1, s, Z[1] - k * w, b, Rlit);
      const std::int32_t r = Rlit - 1;
      for (const auto& [first, last] : {std::pair{0, s - 1}, std::pair{std::max(0, r - 7), std::min(s - 1, r + 7)}}) {
        const LowerBoundSums::Enclosure e = sums.EncloseRange(b, first, last);
        ASSERT_EQ(e.R, Rlit);
        EXPECT_LE(e.low, lit);
        EXPECT_GE(e.high, lit);
        const LowerBoundSums::Enclosure narrow = sums.Narrow(e, b);
        EXPECT_LE(narrow.low, lit);
        EXPECT_GE(narrow.high, lit);
        if (!e.exact) ++bounded;
      }
    }
  }
  EXPECT_GT(bounded, 0);
}

// Lower and upper bounds far from a two-sided exponential sample, upper bounds
// close together as the bisection for b takes them: the first screening
// leaves several candidates, and the comparison relative to the first of
// them decides (at a = z_1 - 300 w). With the search's limit on candidates
// formed afresh and with the default one, the winner is the
// candidate-by-candidate winner and its value lies in the enclosure.
TEST(LowerBoundSums, RelativeComparisonFarFromTheSample) {
  const Sample z = test::DrawSorted(1500, 91, test::LaplaceQuantile);
  const Engine g = EngineOn(z);
  const std::int32_t s = g.SampleSize;
  const StandardisedSample Z = g.Standardised();
  const extended w = Z[s] - Z[1];
  int bounded = 0;
  for (const extended k : {extended(20), extended(300), extended(4000)}) {
    const extended a = Z[1] - k * w;
    LowerBoundSums search(Z, 1, s, a), plain(Z, 1, s, a);
    search.SetLiteralLimit(kLiteralCandidatesSearch);
    for (const extended f : {extended(1), extended(1) + 1e-7L, extended(1) + 3e-7L, extended(0.98), extended(1.02)}) {
      const extended b = Z[s] + f * k * w;
      SCOPED_TRACE("k = " + std::to_string(static_cast<double>(k)) + ", f = " + std::to_string(static_cast<double>(f)));
      std::int32_t Rlit = -1;
      const extended lit = oracle::MaxLogM(g, 1, s, a, b, Rlit);
      for (const LowerBoundSums* sums : {&search, &plain}) {
        const LowerBoundSums::Enclosure e = sums->EncloseMaxLogM(b);
        ASSERT_EQ(e.R, Rlit);
        EXPECT_LE(e.low, lit);
        EXPECT_GE(e.high, lit);
        if (!e.exact) ++bounded;
        std::int32_t R = -1;
        EXPECT_EQ(sums->MaxLogM(b, R), lit);
        EXPECT_EQ(R, Rlit);
      }
    }
  }
  EXPECT_GT(bounded, 20);
}

// Upper bounds near one at which a range was screened with a reach: the sums
// over the values far below them come from the tail model, from just beside
// the reference to the model's limit on either side. The enclosures still
// hold the winner, its value formed afresh and the sum behind the slope in b
// as the step by step forms give them.
TEST(LowerBoundSums, TailModelEnclosuresHoldTheValuesFormedAfresh) {
  std::vector<Sample> samples = {
      test::DrawSorted(3000, 5, [](double y) { return test::TSPQuantile(y, 0.3, 3); }),
      test::DrawSorted(2500, 6, test::LaplaceQuantile),
      test::DrawSorted(2000, 7, [](double y) { return std::pow(y, 3.0); }),
      test::DrawSorted(4000, 8, [](double y) { return test::TSPQuantile(y, 0.8, 1.5); }),
  };
  int modelled = 0;
  for (const Sample& z : samples) {
    const Engine g = EngineOn(z);
    const std::int32_t s = g.SampleSize;
    const StandardisedSample Z = g.Standardised();
    const extended w = Z[s] - Z[1];
    for (const extended a : {Z[1] - w / 50, Z[1] - 2 * w}) {
      for (const extended gap : {w / 20, w / 400}) {
        const extended c = Z[s] + gap;
        const double reach = static_cast<double>(gap) / 40;
        // The winner at the reference, with a range of candidates about it.
        const LowerBoundSums plain(Z, 1, s, a);
        const std::int32_t r = plain.EncloseMaxLogM(c).R - 1;
        const std::int32_t first = std::max(0, r - 20), last = std::min(s - 1, r + 20);
        LowerBoundSums sums(Z, 1, s, a);
        static_cast<void>(sums.EncloseRange(c, first, last, reach));
        for (const double f : {1e-6, 0.01, 0.3, 1.0, -0.4, -1.0, 3.0}) {
          const extended b = c + static_cast<extended>(f * reach);
          SCOPED_TRACE("s = " + std::to_string(s) + ", a = " + std::to_string(static_cast<double>(a)) +
                       ", gap = " + std::to_string(static_cast<double>(gap)) + ", f = " + std::to_string(f));
          std::int32_t R = -1;
          const LowerBoundSums whole(Z, 1, s, a);
          const extended value = whole.MaxLogM(b, R);
          if (R - 1 < first || R - 1 > last) continue;  // the range would not hold the winner
          const LowerBoundSums::Enclosure e = sums.EncloseRange(b, first, last);
          if (sums.UsedTailModel()) ++modelled;
          ASSERT_EQ(e.R, R);
          EXPECT_LE(e.low, value);
          EXPECT_GE(e.high, value);
          const LowerBoundSums::Enclosure narrow = sums.Narrow(e, b);
          EXPECT_LE(narrow.low, value);
          EXPECT_GE(narrow.high, value);
          extended low = 0, high = 0;
          if (sums.EncloseSumDUpper(R, b, low, high)) {
            const extended S = g.SumDUpper(R, s, b);
            EXPECT_LE(low, S);
            EXPECT_GE(high, S);
            EXPECT_LT(high - low, 1e-6L * (1 + std::fabs(S)));  // tight enough to decide
          }
        }
      }
    }
  }
  EXPECT_GT(modelled, 20);
}

// The bracket limits of pairs whose 1 - d is small (lower bounds far below a
// two-sided exponential sample, neighbouring values close): the bounds from
// log1p and expm1 hold the limit formed in extended, and are narrow.
TEST(LowerBoundSums, PairLimitBoundsHoldTheExtendedLimit) {
  const Sample z = test::DrawSorted(600, 79, test::LaplaceQuantile);
  const Engine g = EngineOn(z);
  const std::int32_t s = g.SampleSize;
  const StandardisedSample Z = g.Standardised();
  const extended w = Z[s] - Z[1];
  int bounded = 0;
  for (const extended k : {extended(0.001), extended(1), extended(30), extended(300), extended(3000)}) {
    const extended a = Z[1] - k * w;
    for (std::int32_t i = 1; i < s; ++i) {
      std::int32_t j = i + 1;
      while (j < s && Z[j] == Z[i]) ++j;
      if (Z[j] == Z[i]) continue;
      double lo = 0, hi = 0;
      if (!BoundPairLimit(Z, i, j, s, a, lo, hi)) continue;
      ++bounded;
      const extended v = UpperLimitOfPair(Z, i, j, s, a);
      ASSERT_LE(lo, v) << "k = " << static_cast<double>(k) << ", i = " << i;
      ASSERT_GE(hi, v) << "k = " << static_cast<double>(k) << ", i = " << i;
      EXPECT_LT(hi - lo, 1e-6 * (1 + std::fabs(static_cast<double>(v))));
    }
  }
  EXPECT_GT(bounded, 2000);
}

// The sum behind the slope in b: its value, and the first fault of the step by
// step form when a divisor is zero, 0/0 or beyond the range of extended.
TEST(SupportPieces, SumDUpperValuesAndFaults) {
  const Engine g = EngineOn({0.2L, 0.5L, 0.9L, 0.9L});
  const extended huge = std::numeric_limits<extended>::max() / 4;
  struct Row {
    std::int32_t r;
    extended b;
    extended value;
    std::string fault;
  };
  const Row rows[] = {
      {1, 1.1L,
       (0.5L - 0.2L) / ((1.1L - 0.2L) * (1.1L - 0.5L)) + (0.9L - 0.2L) / ((1.1L - 0.2L) * (1.1L - 0.9L)) +
           (0.9L - 0.2L) / ((1.1L - 0.2L) * (1.1L - 0.9L)),
       test::kNoFault},
      {4, 0.9L, 0, test::kNoFault},                      // no terms, b - z_r = 0 unused
      {1, 0.9L, 0, "Floating point division by zero"},   // b - z_3 = 0
      {3, 0.9L, 0, "Invalid floating point operation"},  // (z_4 - z_3) / 0
      {1, huge, 0, "Floating point overflow"},           // (b - z_1)(b - z_2) overflows
  };
  for (const Row& row : rows) {
    SCOPED_TRACE("r = " + std::to_string(row.r) + ", b = " + std::to_string(static_cast<double>(row.b)));
    extended v = -1;
    EXPECT_EQ(test::FaultOf([&] { v = g.SumDUpper(row.r, 4, row.b); }), row.fault);
    if (row.fault == test::kNoFault) {
      EXPECT_EQ(v, row.value);
    }
  }
}

}  // namespace
}  // namespace ostrevy
