/*
 * Runs the bootstrap on samples drawn from known distributions or written out by hand, and checks
 * its intervals, its counts and its ways of ending. Fixed seeds make each run repeatable, so some
 * tests demand exact equality and others compare counts with limits set in advance. The small
 * helpers build the sample and the thread setting, and RunBootstrap then fits the sample, refits
 * its replicates and returns one interval record per estimated field. The tests pick records by
 * position, so they rely on the field order that the first test fixes.
 */
#include "analysis/Bootstrap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <vector>

#include "BootstrapOptions.h"
#include "analysis/Quantile.h"

namespace ostrevy {
namespace {

// Only the thread count is set; cancelling and progress keep their defaults, and the test that
// needs those builds its own control.
ReplicateControl Threads(int threads) {
  ReplicateControl control;
  control.Threads = threads;
  return control;
}

// The generator is made anew from the seed on each call, so the same fit, count and seed give the
// same sample however many samples were drawn before.
std::vector<extended> Drawn(const FittedDistribution& fit, std::int32_t count, std::uint64_t seed) {
  std::mt19937_64 rng(seed);
  return DrawSortedSample(fit, count, rng);
}

TEST(BootstrapTest, EstimatedFieldsOfEachChoice) {
  const struct {
    ModelChoice choice;
    std::vector<int> fields;
  } cases[] = {
      {ModelChoice::FixedTriangular, {kFieldM, kFieldLogLik}},
      {ModelChoice::FixedTSP, {kFieldM, kFieldN1, kFieldLogLik}},
      {ModelChoice::FixedGTSP, {kFieldM, kFieldN1, kFieldN3, kFieldLogLik}},
      {ModelChoice::FixedUTSP, {kFieldM, kFieldN1, kFieldN3, kFieldAlpha, kFieldLogLik}},
      {ModelChoice::BoundsTriangular, {kFieldA, kFieldM, kFieldB, kFieldLogLik}},
      {ModelChoice::BoundsTSP, {kFieldA, kFieldM, kFieldB, kFieldN1, kFieldLogLik}},
  };
  // Vectors are compared in order, and the order matters: later tests take Parameters[0] as m and
  // Parameters[1] as n1. The four fields of FixedGTSP are also the four parameters expected of its
  // bootstrap below.
  for (const auto& c : cases) EXPECT_EQ(EstimatedFields(c.choice), c.fields) << ModelChoiceName(c.choice);
}

TEST(BootstrapTest, NormalQuantileInvertsNormalCdf) {
  // EXPECT_NEAR takes doubles, so both sides are rounded first. Doubles just below 2 lie about
  // 2.2e-16 apart, so a tolerance of 1e-17 asks for the very same double.
  EXPECT_NEAR(NormalQuantile(0.975L), 1.95996398454005423552L, 1e-17L);
  EXPECT_NEAR(NormalQuantile(0.5L), 0.0L, 1e-18L);
  for (const extended p : {1e-300L, 1e-10L, 0.001L, 0.02425L, 0.3L, 0.7L, 0.99L, 1 - 1e-12L}) {
    const extended z = NormalQuantile(p);
    // The ratio checks the relative error. A plain difference would pass for p = 1e-300 even if
    // the CDF returned 0.
    EXPECT_NEAR(NormalCdf(z) / p, 1.0L, 1e-15L) << "p = " << static_cast<double>(p);
    // For p = 1e-300 the difference 1 - p rounds to 1, which NormalQuantile refuses with an
    // exception, so the symmetry check is left out there.
    if (1 - p < 1) {
      // By symmetry the quantiles of p and 1 - p add up to 0. Forming 1 - p loses low digits of a
      // small p, which is why the tolerance grows with z.
      EXPECT_NEAR(NormalQuantile(1 - p) + z, 0.0L, 1e-9L * std::fabs(z) + 1e-15L);
    }
  }
  EXPECT_THROW(NormalQuantile(0), std::invalid_argument);
  EXPECT_THROW(NormalQuantile(1), std::invalid_argument);
}

// Every quantity of the result for the same seed, run on 1, 2 and 4 threads.
TEST(BootstrapTest, SameSeedSameIntervalsWhateverTheThreads) {
  const std::vector<extended> sample = Drawn(GTSPFit(10, 14, 20, 2.5L, 4), 60, 3);
  for (const BootstrapKind kind : {BootstrapKind::Parametric, BootstrapKind::Nonparametric}) {
    const BootstrapResult one =
        RunBootstrap(ModelChoice::FixedGTSP, {"10", "15", "20", "2"}, sample, Options(30, kind, 11), Threads(1));
    ASSERT_EQ(one.Status, BootstrapStatus::Done);
    ASSERT_EQ(one.Parameters.size(), 4u);
    // A replicate ends in exactly one of three ways, so the counts add up to the number asked for.
    EXPECT_EQ(one.Done + one.Refused + one.Faulted, 30);
    EXPECT_GT(one.Done, 20);
    for (const int threads : {2, 4}) {
      const BootstrapResult many =
          RunBootstrap(ModelChoice::FixedGTSP, {"10", "15", "20", "2"}, sample, Options(30, kind, 11), Threads(threads));
      ASSERT_EQ(many.Status, BootstrapStatus::Done);
      EXPECT_EQ(many.Done, one.Done);
      EXPECT_EQ(many.Faulted, one.Faulted);
      for (std::size_t k = 0; k < one.Parameters.size(); ++k) {
        const ParameterInterval& a = one.Parameters[k];
        const ParameterInterval& b = many.Parameters[k];
        // The values must agree exactly and in the same order, so nothing may depend on which
        // thread finishes first. A sum built up in order of completion could already differ in its
        // last digits and fail the checks below.
        EXPECT_EQ(a.Values, b.Values) << threads << " threads, field " << a.Field;
        // The intervals are optional, so they are tested before the lines below dereference them.
        ASSERT_TRUE(a.Percentile && b.Percentile && a.BCa && b.BCa);
        EXPECT_EQ(a.Percentile->Low, b.Percentile->Low);
        EXPECT_EQ(a.Percentile->High, b.Percentile->High);
        EXPECT_EQ(a.BCa->Low, b.BCa->Low);
        EXPECT_EQ(a.BCa->High, b.BCa->High);
        EXPECT_EQ(a.StdError, b.StdError);
      }
    }
    // Another seed draws other replicates.
    const BootstrapResult other =
        RunBootstrap(ModelChoice::FixedGTSP, {"10", "15", "20", "2"}, sample, Options(30, kind, 12), Threads(2));
    EXPECT_NE(other.Parameters[1].Values, one.Parameters[1].Values);
  }
}

// Samples of 60 from a known TSP, each given a parametric bootstrap of 120
// replicates: the 95 % intervals of m should cover the true m in about 95 % of
// 60 repetitions. The binomial standard deviation of the count is 1.7; the
// test allows four of them below 57 and stays deterministic through its seeds.
TEST(BootstrapTest, PercentileIntervalOfMCoversTheTrueM) {
  const FittedDistribution truth = TSPFit(0, 0.3L, 1, 3);
  constexpr int kRepetitions = 60;
  int percentileCovers = 0, bcaCovers = 0, bcaFormed = 0;
  // Running sums for the mean standard error and for the spread of the 60 estimates of m, which is
  // the square root of (sumM2 - sumM * sumM / 60) / 59.
  extended sumSe = 0, sumM = 0, sumM2 = 0;
  for (int r = 0; r < kRepetitions; ++r) {
    // The sample's seed changes with r while the bootstrap's seed stays 5, so the repetitions
    // differ in their data and each can still be reproduced alone.
    const std::vector<extended> sample = Drawn(truth, 60, 1000 + static_cast<std::uint64_t>(r));
    const BootstrapResult result = RunBootstrap(ModelChoice::FixedTSP, FitStart{}, sample,
                                                Options(120, BootstrapKind::Parametric, 5), Threads(0));
    ASSERT_EQ(result.Status, BootstrapStatus::Done);
    ASSERT_EQ(result.Done, 120) << result.FirstRefusal << result.FirstFault;
    const ParameterInterval& m = result.Parameters[0];
    ASSERT_EQ(m.Field, kFieldM);
    if (m.Percentile->Low <= truth.M && truth.M <= m.Percentile->High) ++percentileCovers;
    if (m.BCa) {
      ++bcaFormed;
      if (m.BCa->Low <= truth.M && truth.M <= m.BCa->High) ++bcaCovers;
    }
    sumSe += *m.StdError;
    sumM += m.Estimate;
    sumM2 += m.Estimate * m.Estimate;
  }
  RecordProperty("percentile_covers", percentileCovers);
  RecordProperty("bca_covers", bcaCovers);
  RecordProperty("bca_formed", bcaFormed);
  EXPECT_GE(percentileCovers, 50);
  // BCa intervals may be missing, so coverage is counted against those formed, with up to 10
  // misses allowed. At least 54 of the 60 must be formed; with exactly 54, 44 have to cover the
  // true m.
  EXPECT_GE(bcaCovers, bcaFormed - 10);
  EXPECT_GE(bcaFormed, kRepetitions - 6);
  // The bootstrap standard error matches the spread of the estimates.
  const extended spread = std::sqrt((sumM2 - sumM * sumM / kRepetitions) / (kRepetitions - 1));
  // The mean standard error has to lie within 0.7 to 1.3 times the spread: for a spread of 0.05,
  // between 0.035 and 0.065.
  EXPECT_NEAR(sumSe / kRepetitions / spread, 1.0L, 0.3L);
}

// A sample of few distinct values: resamples of one value only are refused
// (bounds estimated) or fault (TSP, fixed bounds). Both are counted, their
// first message kept, and give no values; the jackknife that leaves out the
// single 0.8 is refused too, so BCa is not formed.
TEST(BootstrapTest, RefusedAndFaultedReplicatesAreCounted) {
  // A resample of four holds one value only with probability (3/4)^4 + (1/4)^4, about 0.32. Some
  // 32 of 100 replicates should thus be refused, and the limits of 10 below leave a wide margin on
  // both sides.
  const std::vector<extended> sample = {0.2L, 0.2L, 0.2L, 0.8L};
  const BootstrapResult refused = RunBootstrap(ModelChoice::BoundsTriangular, FitStart{}, sample,
                                               Options(100, BootstrapKind::Nonparametric, 1), Threads(2));
  ASSERT_EQ(refused.Status, BootstrapStatus::Done);
  EXPECT_GT(refused.Refused, 10);
  EXPECT_GT(refused.Done, 10);
  EXPECT_EQ(refused.Done + refused.Refused + refused.Faulted, 100);
  EXPECT_EQ(refused.FirstRefusal, "Estimating the bounds needs at least two distinct values");
  // One jackknife fit is made for each value left out, repeated values included.
  EXPECT_EQ(refused.JackknifeFits, 4);
  EXPECT_GT(refused.JackknifeFailed, 0);
  for (const ParameterInterval& p : refused.Parameters) {
    EXPECT_EQ(p.Values.size(), static_cast<std::size_t>(refused.Done));
    // Failed jackknife fits cost only the BCa interval. The percentile interval needs just the
    // values of the replicates that were done.
    EXPECT_FALSE(p.BCa);
    EXPECT_TRUE(p.Percentile);
  }

  // Here a resample of five holds one value only with probability (4/5)^5 + (1/5)^5, about 0.33,
  // so around 33 faults are expected.
  const std::vector<extended> tied = {0.5L, 0.5L, 0.5L, 0.5L, 0.7L};
  const BootstrapResult faulted =
      RunBootstrap(ModelChoice::FixedTSP, FitStart{}, tied, Options(100, BootstrapKind::Nonparametric, 1), Threads(2));
  ASSERT_EQ(faulted.Status, BootstrapStatus::Done);
  EXPECT_GT(faulted.Faulted, 10);
  EXPECT_FALSE(faulted.FirstFault.empty());
  EXPECT_EQ(faulted.Done + faulted.Refused + faulted.Faulted, 100);
  EXPECT_EQ(faulted.Parameters[0].Values.size(), static_cast<std::size_t>(faulted.Done));
}

TEST(BootstrapTest, CancelAndRefusals) {
  const std::vector<extended> sample = Drawn(TSPFit(0, 0.4L, 1, 2), 200, 9);
  std::atomic<bool> cancel{false};
  ReplicateControl control;
  control.Cancel = &cancel;
  int last = 0, total = 0;
  control.Progress = [&](int done, int all) {
    last = done;
    total = all;
    // The flag is raised from inside the progress call, so the run is cancelled at a known count
    // and not after a length of time.
    if (done == 10) cancel = true;
  };
  const BootstrapResult cancelled =
      RunBootstrap(ModelChoice::FixedTSP, FitStart{}, sample, Options(1000, BootstrapKind::Parametric, 1), control);
  EXPECT_EQ(cancelled.Status, BootstrapStatus::Cancelled);
  // The limit of 20 leaves room for fits that are already under way on other threads when the flag
  // goes up.
  EXPECT_LT(last, 20);
  // The total is announced for the whole run, even one that is cancelled. For these 200 values it
  // includes 100 jackknife fits, not one per value as for the sample of four above.
  EXPECT_EQ(total, 1000 + 100) << "replicates and jackknife fits";

  // The sample itself refused: no replicate runs.
  const BootstrapResult noFit = RunBootstrap(ModelChoice::FixedTSP, {"0.5", "0.6", "1", "2"}, sample,
                                             Options(10, BootstrapKind::Parametric, 1), Threads(1));
  // The sample comes from a distribution on 0 to 1 with about 58 % of its probability below 0.5,
  // the lowest start value given here. The refusal is reported through the status, with no
  // exception.
  EXPECT_EQ(noFit.Status, BootstrapStatus::NoFit);
  EXPECT_EQ(noFit.Original.Status, FitStatus::Refused);
  EXPECT_TRUE(noFit.Parameters.empty());

  // The level must lie strictly between 0 and 1. Unlike a refused sample, a bad option throws, and
  // so does a count of zero replicates below.
  for (const extended level : {0.0L, 1.0L, -0.5L}) {
    BootstrapOptions options;
    options.Level = level;
    EXPECT_THROW(RunBootstrap(ModelChoice::FixedTSP, FitStart{}, sample, options, Threads(1)), std::invalid_argument);
  }
  EXPECT_THROW(RunBootstrap(ModelChoice::FixedTSP, FitStart{}, sample, Options(0, BootstrapKind::Parametric, 1),
                            Threads(1)),
               std::invalid_argument);
}

}  // namespace
}  // namespace ostrevy
