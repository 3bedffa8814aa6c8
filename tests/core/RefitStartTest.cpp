// The one refit-start rule of every bootstrap, draws strictly inside fixed
// bounds, and intervals that say when they may mislead.
#include "analysis/RefitStart.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "analysis/Bootstrap.h"
#include "analysis/Comparison.h"
#include "BootstrapOptions.h"
#include "analysis/Quantile.h"

namespace ostrevy {
namespace {

// s values of beta(2, 3) on (0, 1), sorted: a sample inside the default
// start's bounds whose TSP fit with estimated bounds reaches below 0.
std::vector<extended> Beta23(int s, std::uint64_t seed) {
  std::mt19937_64 rng(seed);
  std::gamma_distribution<double> two(2.0), three(3.0);
  std::vector<extended> values;
  for (int i = 0; i < s; ++i) {
    const double x = two(rng);
    values.push_back(static_cast<extended>(x / (x + three(rng))));
  }
  std::sort(values.begin(), values.end());
  return values;
}

// 1e15 + uniform(0, 1): about 8000 values of extended in the range, so draws
// from a fit with bounds 1e15 and 1e15 + 1 round onto a bound ever so often.
std::vector<extended> NearBigNumber(int s, std::uint64_t seed) {
  std::mt19937_64 rng(seed);
  std::uniform_real_distribution<double> u(0.001, 0.999);
  std::vector<extended> values;
  for (int i = 0; i < s; ++i) values.push_back(1e15L + static_cast<extended>(u(rng)));
  std::sort(values.begin(), values.end());
  return values;
}

TEST(RefitStart, MovesOnlyEstimatedBoundsThatTheReplicateReaches) {
  const StartValues typed{0, 0.5L, 1, 2};
  const struct {
    ModelChoice choice;
    std::vector<extended> replicate;
    StartValues expected;
  } cases[] = {
      // Inside the typed bounds: unchanged, whatever the model.
      {ModelChoice::BoundsTSP, {0.2L, 0.4L, 0.9L}, {0, 0.5L, 1, 2}},
      {ModelChoice::FixedTSP, {0.2L, 0.4L, 0.9L}, {0, 0.5L, 1, 2}},
      // Below a: a moves out by the range; above b likewise; a value on a
      // bound counts as reaching it.
      {ModelChoice::BoundsTSP, {-0.5L, 0.4L, 0.5L}, {-1.5L, 0.5L, 1, 2}},
      {ModelChoice::BoundsTriangular, {0.25L, 0.5L, 1.0L}, {0, 0.5L, 1.75L, 2}},
      {ModelChoice::BoundsTriangular, {0, 0.5L, 1.0L}, {-1, 0.5L, 2, 2}},
      {ModelChoice::BoundsTSP, {2, 3, 4}, {0, 0.5L, 6, 2}},
      // Fixed bounds are part of the model: never moved (the estimate's own
      // check then says why the replicate cannot be fitted).
      {ModelChoice::FixedGTSP, {-0.5L, 0.4L, 1.5L}, {0, 0.5L, 1, 2}},
  };
  for (const auto& c : cases) {
    const StartValues got = RefitStart(typed, c.choice, c.replicate);
    EXPECT_EQ(got.A, c.expected.A) << ModelChoiceName(c.choice) << " from " << static_cast<double>(c.replicate[0]);
    EXPECT_EQ(got.M, c.expected.M) << ModelChoiceName(c.choice) << " from " << static_cast<double>(c.replicate[0]);
    EXPECT_EQ(got.B, c.expected.B) << ModelChoiceName(c.choice) << " from " << static_cast<double>(c.replicate[0]);
    EXPECT_EQ(got.N, c.expected.N);
  }
}

TEST(RefitStart, DrawsFromAFitLieStrictlyInsideItsBounds) {
  const FittedDistribution fits[] = {
      TSPFit(1e15L, 1e15L + 0.5L, 1e15L + 1, 2),
      TriangularFit(1e15L, 1e15L, 1e15L + 1),  // the density highest at a
      TSPFit(-1e-3L, 0.7L, 1e-3L * 1.001L + 0.7L, 0.5L),
  };
  for (const FittedDistribution& fit : fits) {
    int onBound = 0;
    for (std::uint64_t seed = 0; seed < 20; ++seed) {
      std::mt19937_64 rng(seed);
      const std::vector<extended> drawn = DrawSortedSample(fit, 10000, rng);
      ASSERT_TRUE(std::is_sorted(drawn.begin(), drawn.end()));
      onBound += drawn.front() <= fit.A || drawn.back() >= fit.B;
    }
    EXPECT_EQ(onBound, 0) << static_cast<double>(fit.A);
  }
}

// The sample, smaller: TSP with estimated bounds from the default
// start on beta(2, 3) values. The fit's a lies below 0, so draws from it do
// too; the refits move the typed a out instead of refusing, and every
// interval holds its estimate or says why not.
TEST(RefitStart, EstimatedBoundsBootstrapRefusesNoReplicate) {
  const std::vector<extended> sample = Beta23(400, 3);
  ReplicateControl control;
  control.Threads = 2;
  const BootstrapResult r =
      RunBootstrap(ModelChoice::BoundsTSP, FitStart{}, sample, Options(60, BootstrapKind::Parametric, 1), control);
  ASSERT_EQ(r.Status, BootstrapStatus::Done) << r.Original.Message();
  ASSERT_LT(r.Original.Results.Fit.A, 0) << "the fit reaches below the typed a";
  EXPECT_EQ(r.Refused, 0) << r.FirstRefusal;
  EXPECT_EQ(r.Faulted, 0) << r.FirstFault;
  EXPECT_TRUE(FailedReplicatesWarning(r).empty());
  for (const ParameterInterval& p : r.Parameters) {
    ASSERT_TRUE(p.Percentile);
    const bool holds = p.Percentile->Low <= p.Estimate && p.Estimate <= p.Percentile->High;
    EXPECT_TRUE(holds || !p.Note().empty()) << ResultLabel(p.Field);
    if (p.Field == kFieldA) {
      EXPECT_TRUE(holds) << static_cast<double>(p.Percentile->Low) << " " << static_cast<double>(p.Estimate);
    }
  }
}

// Fixed bounds on values 1e15 + uniform: no draw lands on a bound, so no
// replicate is refused.
TEST(RefitStart, FixedBoundsNearTheirPrecisionRefuseNoReplicate) {
  const std::vector<extended> sample = NearBigNumber(2000, 4);
  const FitStart start{"1000000000000000", "1000000000000000.5", "1000000000000001", "2"};
  ReplicateControl control;
  control.Threads = 2;
  for (const ModelChoice choice : {ModelChoice::FixedTSP, ModelChoice::FixedTriangular}) {
    const BootstrapResult r = RunBootstrap(choice, start, sample, Options(60, BootstrapKind::Parametric, 2), control);
    ASSERT_EQ(r.Status, BootstrapStatus::Done) << r.Original.Message();
    EXPECT_EQ(r.Refused, 0) << ModelChoiceName(choice) << ": " << r.FirstRefusal;
    EXPECT_EQ(r.Faulted, 0) << ModelChoiceName(choice) << ": " << r.FirstFault;
  }
}

// Estimated bounds wider than the typed ones: the comparison's p-values and
// the intervals refit the same replicates by the same rule and refuse none.
TEST(RefitStart, ComparisonAndIntervalsRefuseTheSameReplicates) {
  const std::vector<extended> sample = Beta23(150, 8);
  FitWorkspace ws;
  LoadSample(ws.Store, sample);
  auto comparison = CompareModels(FitStart{}, ws, nullptr, 2);
  ASSERT_TRUE(comparison);
  BootstrapRequest request;
  request.Replicates = 40;
  request.Seed = 3;
  request.Threads = 2;
  request.Choices = {ModelChoice::BoundsTSP, ModelChoice::BoundsTriangular};
  ASSERT_TRUE(AddBootstrapPValues(*comparison, request));
  ReplicateControl control;
  control.Threads = 2;
  for (const ModelChoice choice : request.Choices) {
    const auto row = std::find_if(comparison->Rows.begin(), comparison->Rows.end(),
                                  [&](const ComparisonRow& r) { return r.Choice == choice; });
    ASSERT_TRUE(row->PValues) << ModelChoiceName(choice);
    EXPECT_EQ(row->PValues->Failed, 0) << ModelChoiceName(choice);
    const BootstrapResult r = RunBootstrap(choice, FitStart{}, sample, Options(40, BootstrapKind::Parametric, 3), control);
    ASSERT_EQ(r.Status, BootstrapStatus::Done);
    ASSERT_TRUE(r.Original.Results.Fit.A < 0 || r.Original.Results.Fit.B > 1) << ModelChoiceName(choice);
    EXPECT_EQ(r.Failed(), 0) << ModelChoiceName(choice) << ": " << r.FirstRefusal << r.FirstFault;
  }
}

// More than 5 % of the replicates refused: the count is said once for the
// whole and on every interval.
TEST(RefitStart, ManyFailedReplicatesAreSaidOnEveryInterval) {
  const std::vector<extended> sample = {0.2L, 0.2L, 0.2L, 0.8L};
  ReplicateControl control;
  control.Threads = 2;
  const BootstrapResult r = RunBootstrap(ModelChoice::BoundsTriangular, FitStart{}, sample,
                                         Options(100, BootstrapKind::Nonparametric, 1), control);
  ASSERT_EQ(r.Status, BootstrapStatus::Done);
  ASSERT_TRUE(r.ManyFailed());
  const std::string count = std::to_string(r.Failed()) + " of 100 replicates";
  EXPECT_EQ(FailedReplicatesWarning(r).rfind(count, 0), 0u) << FailedReplicatesWarning(r);
  for (const ParameterInterval& p : r.Parameters) {
    ASSERT_FALSE(p.Notes.empty());
    EXPECT_EQ(p.Notes.front(), count + " refused or faulted");
  }
}

}  // namespace
}  // namespace ostrevy
