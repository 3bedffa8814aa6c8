/*
 * Finds the maximum-likelihood fit of a sorted sample by one of two routes: fixed bounds go
 * straight to FindFixedBoundsBestFit, estimated bounds to FindBestFit, whose answer is rewritten
 * here as a ModelBestFit. Both entry points first refuse a sample without two distinct values. For
 * estimated bounds the span overload stores the sample in a workspace of its own, while the other
 * searches on the caller's.
 */
#include "analysis/ModelBestFit.h"

#include <algorithm>
#include <memory>

#include "analysis/BestFit.h"
#include "analysis/BestFitUTSP.h"
#include "command/FitSample.h"
#include "engine/Faults.h"

namespace ostrevy {

namespace {

// The number of values counted in the left piece: those at or below m, none
// when m sits at a.
std::int32_t SplitAt(std::span<const extended> sample, const FittedDistribution& fit) {
  if (!(fit.M > fit.A)) return 0;
  // Values tied with M count as left: for 1, 2, 2, 5 and M = 2 the split is 3. With M = A = 1 this
  // would give 1, hence the early return of 0.
  return static_cast<std::int32_t>(std::upper_bound(sample.begin(), sample.end(), fit.M) - sample.begin());
}

// The estimated-bounds search on `workspace`, whose store holds `sample`.
ModelBestFit EstimatedBoundsBestFit(ModelChoice model, FitWorkspace& workspace, std::span<const extended> sample,
                                    const std::optional<SearchFit>& search) {
  const bool triangular = model == ModelChoice::BoundsTriangular;
  SearchAnswer answer;
  if (search) {
    answer.A = search->Fit.A;
    answer.M = search->Fit.M;
    answer.B = search->Fit.B;
    answer.N = search->Fit.N1;
    answer.LogLik = search->LogLik;
  }
  BestFit found;
  try {
    found = FindBestFit(workspace, triangular, search ? &answer : nullptr);
  } catch (const ArithmeticFault& fault) {
    throw SampleRefusal(std::string("The best fit could not be formed: ") + fault.what());
  }

  ModelBestFit out;
  out.Model = model;
  out.Best.Fit = found.Fit;
  out.Best.LogLik = found.LogLik;
  out.Best.Split = SplitAt(sample, found.Fit);
  out.BestLogLik = found.LogLik;
  out.SearchNBelowOne = found.SearchNBelowOne;
  out.BracketLimited = found.BracketLimited;
  out.BracketTop = found.BracketTop;
  if (!triangular) {
    out.Rule = RegularRule::PowersAtLeastOne;
    if (found.NoFiniteMaximum) {
      out.Kind = BestFitKind::Limit;
      out.Limit = LimitShape::TwoSidedExponential;
      // Best stays the finite fit while BestLogLik takes the larger value, so the reported
      // supremum never lies below a fit in hand: limit -100.2 and fit -100.1 give -100.1.
      out.BestLogLik = std::max(found.LimitLogLik, found.LogLik);
      out.LimitMode = found.LimitMode;
      out.LimitLeft = found.LimitLeft;
      out.LimitRight = found.LimitRight;
      out.Regular = out.Best;
    }
  }
  return out;
}

void RefuseFewDistinct(std::span<const extended> sample) {
  // Comparing the ends is enough because the sample is ascending. The negated form also refuses a
  // NaN at either end.
  if (sample.empty() || !(sample.front() < sample.back()))
    throw SampleRefusal("The best fit needs at least two distinct values");
}

}  // namespace

ModelBestFit FindModelBestFit(ModelChoice model, std::span<const extended> sample, extended a, extended b,
                              const std::optional<SearchFit>& search) {
  RefuseFewDistinct(sample);
  if (BoundsEstimated(model)) {
    auto workspace = std::make_unique<FitWorkspace>();
    workspace->Store.Store(sample);
    return EstimatedBoundsBestFit(model, *workspace, sample, search);
  }
  return FindFixedBoundsBestFit(model, sample, a, b);
}

ModelBestFit FindModelBestFit(ModelChoice model, FitWorkspace& workspace, extended a, extended b,
                              const std::optional<SearchFit>& search) {
  const std::span<const extended> sample = workspace.Store.Values();
  RefuseFewDistinct(sample);
  if (BoundsEstimated(model)) return EstimatedBoundsBestFit(model, workspace, sample, search);
  return FindFixedBoundsBestFit(model, sample, a, b);
}

}  // namespace ostrevy
