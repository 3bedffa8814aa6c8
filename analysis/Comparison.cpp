/*
 * Fits the six model choices to one sample, ranks the fits by AIC, and can then add bootstrap
 * p-values and expose the rows as table columns. CompareModels comes first and fills the rows;
 * AddBootstrapPValues takes the finished Comparison and writes nothing but PValues into it. Both
 * hand indexed jobs to RunReplicates, and a job writes only the slot of its own index, so the
 * slots need no lock. Ranking, criteria, statistics and resampling go through Ranked(),
 * RankedFit() and RankedLogLik(), so an offered fit replaces the search's answer in all four.
 */
#include "analysis/Comparison.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <span>
#include <string>

#include "analysis/Quantile.h"
#include "analysis/RefitStart.h"
#include "analysis/Replicates.h"

namespace ostrevy {

namespace {

// The place in kAllModelChoices fixes which random streams a choice uses in AddBootstrapPValues,
// so reordering that array changes the p-values a given seed yields.
std::size_t ChoiceIndex(ModelChoice choice) {
  return static_cast<std::size_t>(std::find(kAllModelChoices.begin(), kAllModelChoices.end(), choice) -
                                  kAllModelChoices.begin());
}

}  // namespace

// Looking at the first row is enough because CompareModels sorts ranked rows to the front. The
// pointer refers into Rows and is lost when Rows is resized or replaced.
const ComparisonRow* Comparison::Best() const {
  return !Rows.empty() && Rows.front().Ranked() ? &Rows.front() : nullptr;
}

// A finished search is named by the condition held in Analysis, so Analysis must be filled before
// this is asked.
const char* ComparisonRow::StatusName() const {
  return Done() ? FitConditionName(Analysis.Condition) : FitStatusName(Outcome.Status);
}

std::string ComparisonRow::Message() const {
  std::string text = Outcome.Message();
  for (const std::string& line : Analysis.Lines()) text += (text.empty() ? "" : "; ") + line;
  return text;
}

std::optional<Comparison> CompareModels(const FitStart& start, const FitWorkspace& workspace,
                                        const std::atomic<bool>* cancel, int threads) {
  Comparison out;
  out.SampleSize = workspace.Store.DataCount;
  out.Start = start;
  // The span views the caller's store, which the jobs read while they run, so that store must not
  // change until RunReplicates returns.
  const std::span<const extended> sample = workspace.Store.Values();
  // The six fits in parallel, each on a thread's own workspace holding the
  // sample; the two with the bounds estimated, by far the longest, first.
  constexpr std::array<ModelChoice, 6> kOrder = {ModelChoice::BoundsTSP,   ModelChoice::BoundsTriangular,
                                                 ModelChoice::FixedUTSP,   ModelChoice::FixedGTSP,
                                                 ModelChoice::FixedTSP,    ModelChoice::FixedTriangular};
  std::array<ComparisonRow, 6> rows;
  ReplicateControl control;
  control.Cancel = cancel;
  control.Threads = threads;
  const auto work = [&](int index, FitWorkspace& own, std::mt19937_64&) {
    ComparisonRow& row = rows[static_cast<std::size_t>(index)];
    row.Choice = kOrder[static_cast<std::size_t>(index)];
    row.K = EstimatedParameterCount(row.Choice);
    LoadSample(own.Store, sample);
    // The texts parsed once for the choice; a text that is not a number
    // refuses the row as the Estimate command would.
    const ParsedStart parsed = ParseStart(start, row.Choice);
    if (parsed.Values) {
      row.Outcome = FitSample(row.Choice, *parsed.Values, own);
      row.Analysis = AnalyseFit(row.Choice, *parsed.Values, row.Outcome, own);
    } else {
      row.Outcome = RefusedStart(parsed);
      // A refused start still goes through AnalyseFit, with default start values, so its row gets
      // an analysis as well.
      row.Analysis = AnalyseFit(row.Choice, StartValues{}, row.Outcome, own);
    }
    // This test must follow the setting of Analysis, since an offered fit makes a row ranked even
    // when the search did not finish.
    if (row.Ranked()) {
      row.Criteria = Criteria(row.RankedLogLik(), row.K, out.SampleSize);
      row.Statistics = GoodnessOfFit(row.RankedFit(), sample);
    }
  };
  if (!RunReplicates(static_cast<int>(rows.size()), control, work)) return std::nullopt;
  // Choice order first, so that equal AIC values keep it.
  for (const ModelChoice choice : kAllModelChoices) {
    // The result of find_if is dereferenced unchecked, so a choice added to kAllModelChoices must
    // be added to kOrder and to the array sizes too.
    out.Rows.push_back(*std::find_if(rows.begin(), rows.end(), [&](const ComparisonRow& r) { return r.Choice == choice; }));
  }
  // Two unranked rows compare as equal, so the stable sort leaves them in choice order. Rows with
  // AIC 10, none and 7 come out as 7, 10, none.
  std::stable_sort(out.Rows.begin(), out.Rows.end(), [](const ComparisonRow& x, const ComparisonRow& y) {
    if (x.Ranked() != y.Ranked()) return x.Ranked();
    return x.Ranked() && x.Criteria.AIC < y.Criteria.AIC;
  });
  return out;
}

// Flattens the asked rows and their replicates into one run of jobs, then counts per row. A count
// of 0 or less, or no matching ranked row, is a success that changes nothing.
bool AddBootstrapPValues(Comparison& comparison, const BootstrapRequest& request) {
  const int count = request.Replicates;
  if (count <= 0) return true;
  std::vector<const ComparisonRow*> rows;
  // The jobs read rows through const pointers; rowIndex remembers the same rows' places so that
  // the p-values can be written back at the end.
  std::vector<std::size_t> rowIndex;
  for (std::size_t i = 0; i < comparison.Rows.size(); ++i) {
    const ComparisonRow& row = comparison.Rows[i];
    const bool asked = request.Choices.empty() ||
                       std::find(request.Choices.begin(), request.Choices.end(), row.Choice) != request.Choices.end();
    if (row.Ranked() && asked) {
      rows.push_back(&row);
      rowIndex.push_back(i);
    }
  }
  if (rows.empty()) return true;

  // One slot per (row, replicate), written by the replicate alone.
  std::vector<std::optional<FitStatistics>> found(rows.size() * static_cast<std::size_t>(count));
  ReplicateControl control;
  control.Cancel = request.Cancel;
  control.Progress = request.Progress;
  control.Threads = request.Threads;
  control.Seed = request.Seed;
  const std::int32_t size = comparison.SampleSize;
  // A ranked row's start parsed, so each replicate only moves its bounds.
  std::vector<StartValues> starts;
  for (const ComparisonRow* row : rows) starts.push_back(ParseStart(comparison.Start, row->Choice).Values.value_or(StartValues{}));

  // RunReplicates derives each index's stream from the seed; the stream
  // index c * Replicates + r is formed here so that a row's replicates are
  // the same whichever other rows run.
  const auto work = [&](int index, FitWorkspace& workspace, std::mt19937_64&) {
    // With 1000 replicates, index 2345 is replicate 345 of the third asked row (k = 2).
    const std::size_t k = static_cast<std::size_t>(index / count);
    const ComparisonRow& row = *rows[k];
    const int r = index % count;
    // If that row's choice stands at place 4, its stream is 4 * 1000 + 345 = 4345. The place comes
    // from the choice and not from k, which shifts with the rows asked for.
    std::mt19937_64 rng = ReplicateStream(request.Seed, ChoiceIndex(row.Choice) * static_cast<std::uint64_t>(count) +
                                                            static_cast<std::uint64_t>(r));
    const std::vector<extended> draw = DrawSortedSample(row.RankedFit(), size, rng);
    LoadSample(workspace.Store, draw);
    ComparisonRow refit;
    const StartValues replicateStart = RefitStart(starts[k], row.Choice, draw);
    refit.Outcome = FitSample(row.Choice, replicateStart, workspace);
    // The same estimator as the row's: where the row is ranked by the fit
    // offered beside the search's answer, so is each replicate.
    if (row.Analysis.Best) refit.Analysis = AnalyseFit(row.Choice, replicateStart, refit.Outcome, workspace);
    // A refit with nothing to rank by leaves its slot empty, and the count below takes that as a
    // failure. The statistics measure the refit against its own draw, not the original sample.
    if (refit.Ranked()) found[static_cast<std::size_t>(index)] = GoodnessOfFit(refit.RankedFit(), draw);
  };
  // The rows are first written after this point, which is what leaves them untouched on a
  // cancelled run.
  if (!RunReplicates(static_cast<int>(found.size()), control, work)) return false;

  for (std::size_t k = 0; k < rows.size(); ++k) {
    const FitStatistics& observed = rows[k]->Statistics;
    BootstrapPValues p;
    p.Replicates = count;
    int ks = 0, cvm = 0, ad = 0, finished = 0;
    for (int r = 0; r < count; ++r) {
      const auto& t = found[k * static_cast<std::size_t>(count) + static_cast<std::size_t>(r)];
      if (!t) {
        ++p.Failed;
        continue;
      }
      ++finished;
      // Each comparison adds 0 or 1, and a tie counts as being as extreme as the observed value.
      ks += t->KS >= observed.KS;
      cvm += t->CvM >= observed.CvM;
      ad += t->AD >= observed.AD;
    }
    // With 1000 replicates, 4 failed and 49 at or above the observed value, p = 50 / 997, about
    // 0.050. Adding 1 to both parts keeps p above 0 and gives 1 when no refit finished.
    p.KS = static_cast<extended>(1 + ks) / (1 + finished);
    p.CvM = static_cast<extended>(1 + cvm) / (1 + finished);
    p.AD = static_cast<extended>(1 + ad) / (1 + finished);
    comparison.Rows[rowIndex[k]].PValues = p;
  }
  return true;
}

namespace {

// For the search's own result, which a row ranked by an offered fit may lack. The value is
// computed before the test, so the column's expression must be readable on an unfinished row too.
std::optional<extended> IfDone(const ComparisonRow& r, extended value) {
  return r.Done() ? std::optional<extended>(value) : std::nullopt;
}

std::optional<extended> IfRanked(const ComparisonRow& r, extended value) {
  return r.Ranked() ? std::optional<extended>(value) : std::nullopt;
}

// The array order is the column order. AICc is itself optional and so is passed on without
// IfRanked, staying absent when the criteria have none.
const ComparisonColumn kValueColumns[] = {
    {"a", [](const ComparisonRow& r) { return IfRanked(r, r.RankedFit().A); }},
    {"m", [](const ComparisonRow& r) { return IfRanked(r, r.RankedFit().M); }},
    {"b", [](const ComparisonRow& r) { return IfRanked(r, r.RankedFit().B); }},
    {"n1", [](const ComparisonRow& r) { return IfRanked(r, r.RankedFit().N1); }},
    {"n3", [](const ComparisonRow& r) { return IfRanked(r, r.RankedFit().N3); }},
    {"alpha", [](const ComparisonRow& r) { return IfRanked(r, r.RankedFit().Alpha); }},
    {"loglik", [](const ComparisonRow& r) { return IfDone(r, r.Outcome.Results.LogLik); }},
    {"best_loglik", [](const ComparisonRow& r) { return IfRanked(r, r.RankedLogLik()); }},
    {"AIC", [](const ComparisonRow& r) { return IfRanked(r, r.Criteria.AIC); }},
    {"AICc", [](const ComparisonRow& r) { return r.Ranked() ? r.Criteria.AICc : std::nullopt; }},
    {"BIC", [](const ComparisonRow& r) { return IfRanked(r, r.Criteria.BIC); }},
    {"KS", [](const ComparisonRow& r) { return IfRanked(r, r.Statistics.KS); }},
    {"CvM", [](const ComparisonRow& r) { return IfRanked(r, r.Statistics.CvM); }},
    {"AD", [](const ComparisonRow& r) { return IfRanked(r, r.Statistics.AD); }},
};

// These test PValues and not Ranked(), because a ranked row that was not asked for has no
// p-values.
const ComparisonColumn kPValueColumns[] = {
    {"p_KS", [](const ComparisonRow& r) { return r.PValues ? std::optional<extended>(r.PValues->KS) : std::nullopt; }},
    {"p_CvM", [](const ComparisonRow& r) { return r.PValues ? std::optional<extended>(r.PValues->CvM) : std::nullopt; }},
    {"p_AD", [](const ComparisonRow& r) { return r.PValues ? std::optional<extended>(r.PValues->AD) : std::nullopt; }},
};

}  // namespace

// Both spans view static arrays, so callers may keep them.
std::span<const ComparisonColumn> ComparisonValueColumns() { return kValueColumns; }
std::span<const ComparisonColumn> ComparisonPValueColumns() { return kPValueColumns; }

}  // namespace ostrevy
