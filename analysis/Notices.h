#pragma once
// What Ostrevy says beside a described search's answer: the fit it offers
// (a better fit, or the best regular fit where the estimate is degenerate)
// and one table of notices, each a kind and a sentence. The fit view,
// ostrevy-fit, the comparison and the Python module all take their lines
// from here, so every door says the same thing in the same order.
#include <array>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "analysis/ModelBestFit.h"
#include "command/FitSample.h"

namespace ostrevy {

enum class NoticeKind {
  NBelowOne,        // a TSP estimate with n < 1: the likelihood has no maximum there
  NoFiniteMaximum,  // the likelihood rises without end towards a limit
  RegularFit,       // the best regular fit, offered for a degenerate estimate
  BetterFit,        // a fit with a higher log-likelihood than the estimate
  BestFit,          // the maximum-likelihood fit, offered where the search gave none
  BracketLimited,   // b held at the top of the search's bracket
  SearchFault,      // the search faulted; a fit is offered beside the fault
  NotConverged,     // the search stopped at its iteration cap
};

// "n_below_one", "no_finite_maximum", "regular_fit", "better_fit",
// "best_fit", "bracket_limited", "search_fault", "not_converged".
const char* NoticeKindName(NoticeKind kind);

struct Notice {
  NoticeKind Kind = NoticeKind::BetterFit;
  std::string Text;
};

// How the search's own estimate stands.
enum class FitCondition {
  Regular,     // a maximum, or a local one (a better fit may be offered)
  Degenerate,  // where the likelihood has no maximum (n < 1)
  NoMaximum,   // the likelihood has no finite maximum: its supremum is a limit
};

// "ok", "degenerate", "no_maximum" (the comparison's status words).
const char* FitConditionName(FitCondition condition);

// The fit offered beside the search's answer, on the data's scale, with its
// eight fields written as the window writes a result of its model choice.
struct OfferedFit {
  ModelChoice Choice = ModelChoice::FixedTriangular;
  FittedDistribution Fit;
  extended LogLik = 0;
  // True: the best regular fit (the estimate is degenerate, or the search
  // gave none); false: a better fit than a regular estimate.
  bool Regular = false;
  std::array<std::string, kResultFieldCount> Texts{};
  std::array<std::optional<extended>, kResultFieldCount> Values{};
};

struct FitNotices {
  FitCondition Condition = FitCondition::Regular;
  std::optional<OfferedFit> Best;
  // In the order to show: the sentence on a degenerate estimate first, then
  // the fit offered, then the rest.
  std::vector<Notice> Notices;

  bool Degenerate() const { return Condition != FitCondition::Regular; }
  // The notices' texts, one line each, leaving out those the Estimate command
  // itself already reported (the iteration cap, the fault).
  std::vector<std::string> Lines() const;
  // The notices joined by "; ", for one cell of a table.
  std::string Message() const;
};

// For the choices with the bounds estimated, the sentence that says their
// bootstrap intervals of a and b are approximate; empty for the others.
std::string SupportBoundIntervalNote(ModelChoice choice);

// The eight fields of a fit of `choice` as the Estimate command writes them
// (a and b only when estimated, alpha only for two powers).
void WriteFields(ModelChoice choice, const FittedDistribution& fit, extended logLik, OfferedFit& out);

// The notices of the best-fit analysis `best` of a sorted sample beside the
// described search's outcome (done or faulted).
FitNotices NoticesOf(const ModelBestFit& best, const FitOutcome& outcome, std::span<const extended> sorted);

// True when AnalyseFit searches for a fit for `choice` after a finished
// estimate (long work on large samples); otherwise it only reads the outcome
// and returns at once. The triangular and TSP fits with fixed bounds are
// their maxima already: the search runs for them only beside a fault.
bool AnalysisSearches(ModelChoice choice);

// The one analysis every door runs after a fit of `choice` from `start`:
// the fit to offer and the notices, for the sample in workspace.Store (the
// one the outcome belongs to). Beside a finished estimate: a better fit, or
// the best regular fit where the estimate is degenerate or the likelihood
// has no finite maximum; beside a fault: the best fit of the sample. A
// refused outcome gets nothing; a sample the analysis cannot take gets the
// notices of the outcome alone. The estimated-bounds search runs on
// workspace.Engine (FindModelBestFit), so the engine's parameters and
// standardised sample are those of the analysis afterwards.
FitNotices AnalyseFit(ModelChoice choice, const FitStart& start, const FitOutcome& outcome, FitWorkspace& workspace);
// Likewise for a sorted sample, on a workspace of its own.
FitNotices AnalyseFit(ModelChoice choice, const FitStart& start, const FitOutcome& outcome,
                      std::span<const extended> sorted);
// Likewise from parsed start values.
FitNotices AnalyseFit(ModelChoice choice, const StartValues& start, const FitOutcome& outcome,
                      FitWorkspace& workspace);
FitNotices AnalyseFit(ModelChoice choice, const StartValues& start, const FitOutcome& outcome,
                      std::span<const extended> sorted);

}  // namespace ostrevy
