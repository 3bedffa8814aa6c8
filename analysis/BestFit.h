#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "analysis/FittedDistribution.h"
#include "command/EstimateCommand.h"
#include "command/FitSample.h"
#include "sample/SampleStore.h"
#include "text/Extended.h"

namespace ostrevy {

// The best fit with estimated bounds.
//
// The bounds search of the Estimate command is a local search: it can stop at
// an interior local maximum, at the top of its bracket for b, or run off with
// n below 1 or n growing without end. FindBestFit looks for the maximum of the
// log-likelihood over a < X(1), b > X(s) and the limits a -> X(1) with m = a,
// b -> X(s) with m = b (for the TSP also the uniform on [X(1), X(s)], the
// limit of both with n = 1). For every trial (a, b) m, and for the TSP
// n >= 1, are profiled exactly by the fixed-bounds estimators, so the fit
// found is what a fixed-bounds estimate with those a and b gives.
//
// How: the profile on a grid in the log gaps ln((X(1) - a)/w) and
// ln((b - X(s))/w) (w = X(s) - X(1)), edges included, screened with running
// sums; then, from the best local maxima of the grid and from the search's own
// answer, Newton steps on the log-likelihood with the mode held at one sample
// value, the mode taken again from the profile until it stays. The search's
// own answer is the first candidate, so the best fit is never worse than it.

// The cut-off above which the best fit counts as better than the search's
// answer.
constexpr extended kBetterFitMargin = 1e-6L;

struct BestFit {
  bool Triangular = true;  // else the TSP (n >= 1)

  // The best fit found, on the data's scale, and its log-likelihood.
  extended A = 0, M = 0, B = 0, N = 2;
  extended LogLik = 0;
  FittedDistribution Fit;

  // The search's answer as it was given.
  extended SearchLogLik = 0;
  extended SearchN = 2;
  extended SearchB = 0;

  // True when the best fit is offered beside the search's answer: it beats it
  // by more than kBetterFitMargin, or the search's n is below 1.
  bool Better = false;
  // The search's TSP estimate has n < 1, where the likelihood has no maximum.
  bool SearchNBelowOne = false;
  // The search's b sits at the top of its bracket, just above X(s), with the
  // likelihood still rising in b there.
  bool BracketLimited = false;
  extended BracketTop = 0;
  // TSP: the likelihood keeps rising as the bounds widen and n grows; its
  // supremum is that of the limit shape, a two-sided exponential with mode
  // LimitMode and scales LimitLeft, LimitRight. The fit above is then the best
  // one at the outer end of the search.
  bool NoFiniteMaximum = false;
  extended LimitLogLik = 0;
  extended LimitMode = 0, LimitLeft = 0, LimitRight = 0;

  // Exact evaluations of the profile made (fixed-bounds estimates).
  std::int32_t Evaluations = 0;
};

// The search's answer as the Estimate command left it (data's scale).
struct SearchAnswer {
  extended A = 0, M = 0, B = 0, N = 2;
  extended LogLik = 0;
};
SearchAnswer AnswerOf(const EstimateResults& results);

// Runs the best-fit search for the sample in workspace.Store (at least two
// distinct values), with the triangular or the TSP model, on the workspace's
// own engine. Arithmetic faults of degenerate samples propagate.
BestFit FindBestFit(FitWorkspace& workspace, bool triangular, const SearchAnswer& search);
// Likewise without the search's answer when `search` is null (it faulted):
// the grid and its polish alone; Better and the search flags stay false.
BestFit FindBestFit(FitWorkspace& workspace, bool triangular, const SearchAnswer* search);

// Likewise for the sample of `store`, on a workspace of its own.
BestFit FindBestFit(const SampleStore& store, bool triangular, const SearchAnswer& search);

// The best fit for an Estimate command's run, when it estimated the bounds
// and wrote its fields; nothing otherwise.
std::optional<BestFit> BestFitOfEstimate(const SampleStore& store, ModelChoice model,
                                         const EstimateResults& results);

// The best fit's eight fields, texts and values exactly as the window writes
// a result (alpha empty).
struct BestFitFields {
  std::array<std::string, kResultFieldCount> Texts{};
  std::array<std::optional<extended>, kResultFieldCount> Values{};
};
BestFitFields FieldsOf(const BestFit& fit);

// "A better fit exists: log-likelihood L at a = ..., m = ..., b = ...
// [, n = ...]", or empty when the best fit is not offered.
std::string BetterFitLine(const BestFit& fit);

// The plain words on the degenerate answers (n < 1, no finite maximum, the
// bracket), one line each, in that order.
std::vector<std::string> DegenerateNotices(const BestFit& fit);

// Every line to show: the better fit's line first, then the notices.
std::vector<std::string> BestFitNotices(const BestFit& fit);

}  // namespace ostrevy
