#pragma once
#include <cstdint>
#include <optional>
#include <span>

#include "analysis/FittedDistribution.h"
#include "command/ModelChoice.h"
#include "text/Extended.h"

namespace ostrevy {

// The distance of a sample to a fitted distribution function F, with
// u_i = F(x_(i)) for the ascending sample x_(1) <= ... <= x_(s):
//   KS   D  = max_i max(i/s - u_i, u_i - (i - 1)/s)
//   CvM  W2 = 1/(12 s) + sum_i (u_i - (2i - 1)/(2s))^2
//   AD   A2 = -s - (1/s) sum_i (2i - 1) (ln u_i + ln(1 - u_(s+1-i)))
// 1 - u is formed from the upper tail directly, not as a difference, so a
// value far out in a thin right tail keeps its digits. A value where u or
// 1 - u is exactly 0 (on or outside the support, or a tail below the range
// of extended) makes A2 +infinity: the fitted model gives such a value no
// room, which is the worst fit there is, not a number to be clipped.
struct FitStatistics {
  extended KS = 0;
  extended CvM = 0;
  extended AD = 0;
};

// `sorted` ascending and not empty.
FitStatistics GoodnessOfFit(const FittedDistribution& fit, std::span<const extended> sorted);

// The tails of the fitted distribution (UpperTail, LowerTail, TailsAt) are in
// analysis/FittedDistribution.h.

// The number of parameters a model choice estimates: triangular 1 (m), TSP 2,
// GTSP 3, UTSP 4; with the bounds estimated triangular 3, TSP 4.
int EstimatedParameterCount(ModelChoice choice);

// Information criteria of a log-likelihood with k parameters from s values:
// AIC = 2k - 2 lnL, AICc = AIC + 2k(k + 1)/(s - k - 1), BIC = k ln s - 2 lnL.
// AICc is absent when s <= k + 1.
struct InformationCriteria {
  extended AIC = 0;
  std::optional<extended> AICc;
  extended BIC = 0;
};
InformationCriteria Criteria(extended logLik, int k, std::int32_t s);

}  // namespace ostrevy
