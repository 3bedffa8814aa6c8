#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "analysis/GoodnessOfFit.h"
#include "analysis/Notices.h"
#include "command/FitSample.h"
#include "command/Vocabulary.h"

namespace ostrevy {

// All six model choices fitted to one sample from the same starting solution,
// each through the Estimate command's own estimators, with the
// goodness-of-fit statistics and information criteria of each fit.

struct BootstrapPValues {
  extended KS = 0;
  extended CvM = 0;
  extended AD = 0;
  int Replicates = 0;  // replicates drawn
  int Failed = 0;      // of those, the ones whose refit was refused or faulted
};

struct ComparisonRow {
  ModelChoice Choice = ModelChoice::FixedTriangular;
  int K = 0;  // estimated parameters
  // The fit as the Estimate command would show it.
  FitOutcome Outcome;
  // What analysis/Notices says beside it: the fit offered (a better fit, or
  // the best regular fit of a degenerate estimate) and the notices.
  FitNotices Analysis;
  // The criteria and statistics of the fit the row is ranked by (below);
  // valid only when the row is Ranked().
  InformationCriteria Criteria;
  FitStatistics Statistics;
  std::optional<BootstrapPValues> PValues;

  bool Done() const { return Outcome.Status == FitStatus::Done; }
  // The row has a fit to rank by: the one offered beside the search's
  // answer, else that answer.
  bool Ranked() const { return Analysis.Best.has_value() || Done(); }
  const FittedDistribution& RankedFit() const { return Analysis.Best ? Analysis.Best->Fit : Outcome.Results.Fit; }
  extended RankedLogLik() const { return Analysis.Best ? Analysis.Best->LogLik : Outcome.Results.LogLik; }
  // "ok", "degenerate" or "no_maximum" for a finished search, else "refused"
  // or "fault".
  const char* StatusName() const;
  // The outcome's messages, then the notices (a degenerate row's notice first).
  std::string Message() const;
};

struct Comparison {
  // Ranked: the rows with a fit to rank by, by the AIC of that fit ascending
  // (the earlier choice first on equal values), then the others in choice
  // order.
  std::vector<ComparisonRow> Rows;
  std::int32_t SampleSize = 0;
  FitStart Start;

  // The best row (the first), or null when no fit finished.
  const ComparisonRow* Best() const;
};

// Fits every choice to the sample in workspace.Store, in parallel on
// `threads` threads (0: one per core), each on a workspace of its own; the
// rows do not depend on the threads. A refused or faulted choice becomes a
// row with its messages; the others still run. Returns nothing when `cancel`
// became true before every fit had run.
std::optional<Comparison> CompareModels(const FitStart& start, const FitWorkspace& workspace,
                                        const std::atomic<bool>* cancel = nullptr, int threads = 0);

struct BootstrapRequest {
  int Replicates = 0;
  std::uint64_t Seed = 0;
  // The choices to give p-values; empty: every finished row.
  std::vector<ModelChoice> Choices;
  // Cancel, progress (over all replicates of all rows) and threads.
  const std::atomic<bool>* Cancel = nullptr;
  std::function<void(int done, int total)> Progress;
  int Threads = 0;
};

// Parametric-bootstrap p-values of the three statistics: for each ranked
// row, Replicates samples of the sample's size are drawn from the fit it is
// ranked by and refitted by the same estimator (the choice from the same
// start, then the fit offered beside it where the row's own was); the p-value of a statistic T is
// (1 + #{T* >= T}) / (1 + n) over the n replicates whose refit finished.
// Replicate r of the choice with index c in kAllModelChoices draws from the
// stream ReplicateStream(Seed, c * Replicates + r), so the p-values depend
// on the seed alone, not on the threads. Returns false, leaving `comparison`
// untouched, when cancelled.
bool AddBootstrapPValues(Comparison& comparison, const BootstrapRequest& request);

// One numeric column of a comparison table: its header and the row's value,
// absent where the row has none.
struct ComparisonColumn {
  const char* Name;
  std::optional<extended> (*Value)(const ComparisonRow&);
};

// The columns after the model's name and k, in order: the estimates of the
// fit the row is ranked by (the fitted distribution's parameters, so that a
// row describes it whole: the typed bounds where they are fixed, n = 2 and
// alpha = 1 where the model holds them), the search's log-likelihood, the
// ranked fit's log-likelihood (best_loglik), its criteria and statistics.
std::span<const ComparisonColumn> ComparisonValueColumns();
// The bootstrap p-values' columns, absent where no p-values were formed.
std::span<const ComparisonColumn> ComparisonPValueColumns();

}  // namespace ostrevy
