#pragma once
#include <span>

#include "analysis/ModelBestFit.h"
#include "text/Extended.h"

namespace ostrevy {

// The global maximum-likelihood fit with fixed bounds a < X(1), b > X(s) for
// the triangular, TSP, GTSP and UTSP models (FindModelBestFit's fixed-bounds
// half).
//
// For a threshold m with r values left of it, let A = sum ln(m/z_i) over the
// left values and B = sum ln((1-m)/(1-z_i)) over the right ones (unit scale
// z = (x - a)/(b - a)). The powers have closed forms given m:
//  - UTSP: the density is a mixture of the two power pieces with weight
//    r/s, so n1 = r/A, n3 = (s-r)/B and alpha follows; the profile is convex
//    in m within each gap between neighbouring values, so its maximum over a
//    gap lies at one of the gap's ends (a value counted on either side).
//  - GTSP: with K = sqrt(A m) + sqrt(B (1-m)), n1 = s sqrt(m)/(sqrt(A) K),
//    n3 = s sqrt(1-m)/(sqrt(B) K) and the log-likelihood is
//    s ln s - s - 2 s ln K + A + B; the profile is continuous in m and
//    smooth within a gap, where its stationary points are bracketed and
//    solved.
//  - TSP: n = s/(A + B); triangular: n = 2.
// A and B come from running sums of nonnegative terms (no cancellation), so
// every candidate costs O(1) and the search O(s). GTSP and UTSP screen the
// thresholds in double first and form in extended only those a rigorous
// bound leaves in the running; `screened` false forms every one in extended
// (the same answer bit for bit, for tests).
ModelBestFit FindFixedBoundsBestFit(ModelChoice model, std::span<const extended> sample, extended a, extended b,
                                    bool screened = true);

// The log-likelihood of `fit` at the sorted sample, summed term by term, with
// the values at index <= split counted in the left piece (the UTSP's values
// at m). Infinite or NaN where a density is 0 or unbounded at a value.
extended SampleLogLik(const FittedDistribution& fit, std::span<const extended> sample, std::int32_t split);

}  // namespace ostrevy
