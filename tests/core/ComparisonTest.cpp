// The comparison of the six model choices and its bootstrap p-values.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <cmath>
#include <random>
#include <vector>

#include "analysis/Comparison.h"
#include "analysis/Quantile.h"

namespace ostrevy {
namespace {

// 60 values drawn from a triangular distribution on (0, 1) with mode 0.3.
std::vector<extended> TriangularSample() {
  std::mt19937_64 rng(5);
  return DrawSortedSample(TriangularFit(0, 0.3L, 1), 60, rng);
}

TEST(Comparison, EveryChoiceRankedByAIC) {
  FitWorkspace ws;
  LoadSample(ws.Store, TriangularSample());
  const auto comparison = CompareModels(FitStart{}, ws);
  ASSERT_TRUE(comparison);
  ASSERT_EQ(comparison->Rows.size(), 6u);
  EXPECT_EQ(comparison->SampleSize, 60);
  ASSERT_EQ(comparison->Best(), &comparison->Rows.front());
  for (std::size_t i = 0; i < comparison->Rows.size(); ++i) {
    const ComparisonRow& row = comparison->Rows[i];
    SCOPED_TRACE(ModelChoiceName(row.Choice));
    ASSERT_TRUE(row.Done()) << row.Outcome.Message();
    if (i > 0) {
      EXPECT_LE(comparison->Rows[i - 1].Criteria.AIC, row.Criteria.AIC);
    }
    // The same fit as the Estimate command on its own, and its figures.
    FitWorkspace alone;
    LoadSample(alone.Store, TriangularSample());
    const FitOutcome direct = FitSample(row.Choice, FitStart{}, alone);
    EXPECT_EQ(row.Outcome.Texts, direct.Texts);
    EXPECT_EQ(row.K, EstimatedParameterCount(row.Choice));
    // Ranked by the fit offered beside the search's answer, where one is.
    const FitNotices analysis = AnalyseFit(row.Choice, FitStart{}, direct, alone);
    const extended logLik = analysis.Best ? analysis.Best->LogLik : direct.Results.LogLik;
    const FittedDistribution& fit = analysis.Best ? analysis.Best->Fit : direct.Results.Fit;
    EXPECT_EQ(row.RankedLogLik(), logLik);
    EXPECT_EQ(row.Criteria.AIC, 2 * row.K - 2 * logLik);
    const std::vector<extended> sample = TriangularSample();
    EXPECT_EQ(row.Statistics.KS, GoodnessOfFit(fit, sample).KS);
    EXPECT_FALSE(row.PValues);
  }
  // Every choice once.
  for (const ModelChoice choice : kAllModelChoices) {
    EXPECT_EQ(std::count_if(comparison->Rows.begin(), comparison->Rows.end(),
                            [&](const ComparisonRow& r) { return r.Choice == choice; }),
              1);
  }
}

// The 8-value sample: the TSP search with the bounds estimated ends with
// n < 1. Its row says so (status "degenerate", the notice first in its
// message) and is ranked by the best regular fit, whose log-likelihood is
// shown beside the search's; the triangular row with the bounds estimated
// is ranked by the better fit beside its answer, status ok.
TEST(Comparison, DegenerateRowIsSaidAndRankedByItsBestRegularFit) {
  const std::vector<extended> eight = {0.1L, 0.25L, 0.3L, 0.4L, 0.45L, 0.6L, 0.75L, 0.8L};
  FitWorkspace ws;
  LoadSample(ws.Store, eight);
  const auto comparison = CompareModels(FitStart{}, ws);
  ASSERT_TRUE(comparison);
  const auto row = [&](ModelChoice choice) -> const ComparisonRow& {
    return *std::find_if(comparison->Rows.begin(), comparison->Rows.end(),
                         [&](const ComparisonRow& r) { return r.Choice == choice; });
  };
  const ComparisonRow& tsp = row(ModelChoice::BoundsTSP);
  ASSERT_TRUE(tsp.Done());
  EXPECT_STREQ(tsp.StatusName(), "degenerate");
  EXPECT_EQ(tsp.Message().rfind("The estimate has n = 0.2896", 0), 0u) << tsp.Message();
  EXPECT_NE(tsp.Message().find("; The best regular fit (n >= 1, finite bounds): "), std::string::npos);
  ASSERT_TRUE(tsp.Analysis.Best);
  EXPECT_LT(tsp.RankedLogLik(), tsp.Outcome.Results.LogLik);
  EXPECT_EQ(tsp.Criteria.AIC, 2 * tsp.K - 2 * tsp.RankedLogLik());
  EXPECT_GE(tsp.RankedFit().N1, 1);
  // By the search's answer (log-likelihood 13.05) it would rank first; by its
  // regular fit it does not.
  EXPECT_NE(comparison->Best(), &tsp);
  const ComparisonRow& tri = row(ModelChoice::BoundsTriangular);
  EXPECT_STREQ(tri.StatusName(), "ok");
  EXPECT_EQ(tri.Message().rfind("A better fit exists: log-likelihood 1.74", 0), 0u) << tri.Message();
  EXPECT_GT(tri.RankedLogLik(), tri.Outcome.Results.LogLik);
  // The columns: the search's and the ranked fit's log-likelihood side by side.
  const auto columns = ComparisonValueColumns();
  const auto column = [&](const char* name) {
    return *std::find_if(columns.begin(), columns.end(), [&](const ComparisonColumn& c) { return std::string(c.Name) == name; });
  };
  EXPECT_EQ(*column("loglik").Value(tsp), tsp.Outcome.Results.LogLik);
  EXPECT_EQ(*column("best_loglik").Value(tsp), tsp.RankedLogLik());
  EXPECT_EQ(*column("n1").Value(tsp), tsp.Analysis.Best->Fit.N1);
  // Its bootstrap refits take the same estimator: replicates drawn from the
  // regular fit and refitted to theirs.
  Comparison boot = *comparison;
  BootstrapRequest request;
  request.Replicates = 9;
  request.Choices = {ModelChoice::BoundsTSP};
  ASSERT_TRUE(AddBootstrapPValues(boot, request));
  const auto& p = std::find_if(boot.Rows.begin(), boot.Rows.end(),
                               [](const ComparisonRow& r) { return r.Choice == ModelChoice::BoundsTSP; })->PValues;
  ASSERT_TRUE(p);
  EXPECT_EQ(p->Replicates, 9);
  EXPECT_LT(p->Failed, 3);
}

TEST(Comparison, RefusedAndFaultedRowsKeepTheirMessages) {
  // All values equal: the triangular fits, the TSP faults, and the two
  // choices with the bounds estimated are refused.
  FitWorkspace ws;
  LoadSample(ws.Store, std::vector<extended>{0.5L, 0.5L, 0.5L});
  const auto comparison = CompareModels(FitStart{}, ws);
  ASSERT_TRUE(comparison);
  ASSERT_EQ(comparison->Rows.size(), 6u);
  const ComparisonRow& first = comparison->Rows.front();
  EXPECT_EQ(first.Choice, ModelChoice::FixedTriangular);
  EXPECT_TRUE(first.Done());
  bool sawFault = false, sawRefusal = false;
  for (std::size_t i = 1; i < comparison->Rows.size(); ++i) {
    const ComparisonRow& row = comparison->Rows[i];
    if (row.Done()) continue;
    EXPECT_FALSE(row.Outcome.Message().empty());
    sawFault |= row.Outcome.Status == FitStatus::Fault;
    sawRefusal |= row.Outcome.Status == FitStatus::Refused;
    // The unfinished rows follow the finished ones, in choice order.
    EXPECT_TRUE(comparison->Rows[i - 1].Done() || comparison->Rows[i - 1].Choice < row.Choice);
  }
  EXPECT_TRUE(sawFault);
  EXPECT_TRUE(sawRefusal);
  // A bad start refuses every row and leaves no best.
  FitStart bad;
  bad.A = "x";
  const auto refused = CompareModels(bad, ws);
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->Best(), nullptr);

  std::atomic<bool> cancel = true;
  EXPECT_FALSE(CompareModels(FitStart{}, ws, &cancel));
}

TEST(Comparison, BootstrapPValuesDependOnTheSeedAlone) {
  FitWorkspace ws;
  LoadSample(ws.Store, TriangularSample());
  const auto base = CompareModels(FitStart{}, ws);
  ASSERT_TRUE(base);
  const auto run = [&](int threads, std::uint64_t seed) {
    Comparison c = *base;
    BootstrapRequest request;
    request.Replicates = 19;
    request.Seed = seed;
    request.Threads = threads;
    request.Choices = {ModelChoice::FixedTriangular, ModelChoice::FixedTSP, ModelChoice::BoundsTSP};
    EXPECT_TRUE(AddBootstrapPValues(c, request));
    return c;
  };
  const Comparison one = run(1, 11), three = run(3, 11), other = run(2, 12);
  int withP = 0;
  bool differs = false;
  for (std::size_t i = 0; i < one.Rows.size(); ++i) {
    const auto& p1 = one.Rows[i].PValues;
    const auto& p3 = three.Rows[i].PValues;
    ASSERT_EQ(p1.has_value(), p3.has_value());
    if (!p1) continue;
    ++withP;
    EXPECT_EQ(p1->KS, p3->KS);
    EXPECT_EQ(p1->CvM, p3->CvM);
    EXPECT_EQ(p1->AD, p3->AD);
    EXPECT_EQ(p1->Replicates, 19);
    for (extended p : {p1->KS, p1->CvM, p1->AD}) {
      EXPECT_GE(p, 1.0L / 20);
      EXPECT_LE(p, 1);
    }
    const auto& po = other.Rows[i].PValues;
    differs |= po->KS != p1->KS || po->CvM != p1->CvM || po->AD != p1->AD;
  }
  EXPECT_EQ(withP, 3);
  EXPECT_TRUE(differs);
}

TEST(Comparison, BootstrapRejectsAPlainlyWrongModel) {
  // Values piled at both ends: no triangular shape comes close, so every
  // replicate fits better than the sample and each p-value is its least, 1/(1 + B).
  std::vector<extended> sample;
  for (int i = 1; i <= 30; ++i) {
    sample.push_back(0.001L * i);
    sample.push_back(1 - 0.001L * i);
  }
  FitWorkspace ws;
  LoadSample(ws.Store, sample);
  auto comparison = CompareModels(FitStart{"-0.01", "0.5", "1.01", "2"}, ws);
  ASSERT_TRUE(comparison);
  BootstrapRequest request;
  request.Replicates = 24;
  request.Seed = 3;
  request.Choices = {ModelChoice::FixedTriangular};
  ASSERT_TRUE(AddBootstrapPValues(*comparison, request));
  for (const ComparisonRow& row : comparison->Rows) {
    if (row.Choice != ModelChoice::FixedTriangular) continue;
    ASSERT_TRUE(row.PValues);
    EXPECT_EQ(row.PValues->KS, 1.0L / 25);
    EXPECT_EQ(row.PValues->AD, 1.0L / 25);
    EXPECT_EQ(row.PValues->Failed, 0);
  }
}

TEST(Comparison, CancelledBootstrapLeavesNoResult) {
  FitWorkspace ws;
  LoadSample(ws.Store, TriangularSample());
  auto comparison = CompareModels(FitStart{}, ws);
  ASSERT_TRUE(comparison);
  std::atomic<bool> cancel = false;
  std::atomic<int> calls = 0;
  BootstrapRequest request;
  request.Replicates = 200;
  request.Seed = 1;
  request.Threads = 2;
  request.Cancel = &cancel;
  request.Progress = [&](int done, int) {
    ++calls;
    if (done == 10) cancel = true;
  };
  EXPECT_FALSE(AddBootstrapPValues(*comparison, request));
  const int seen = calls.load();
  EXPECT_LT(seen, 6 * 200);
  for (const ComparisonRow& row : comparison->Rows) EXPECT_FALSE(row.PValues);
  // Nothing runs on after the return.
  EXPECT_EQ(calls.load(), seen);
}

}  // namespace
}  // namespace ostrevy
