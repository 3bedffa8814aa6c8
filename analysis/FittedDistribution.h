#pragma once
#include "command/FittedDistribution.h"
#include "text/Extended.h"

namespace ostrevy {

// The density and distribution function of a fitted distribution (the value
// type is command/FittedDistribution.h).

// The density at x: 0 outside [A, B]. At x = M strictly inside (A, B) it is
// the larger of the values from the left and from the right (they differ by
// the UTSP's jump Alpha), the side on which a maximum-likelihood fit counts an
// observation at M; at M = A the right piece's value, at M = B the left's. Where a power
// below 1 makes the density unbounded (at A when N1 < 1, at B when N3 < 1)
// the value there is +infinity.
extended Density(const FittedDistribution& fit, extended x);

// The limits of the density at M from the left and from the right; they
// differ by the factor Alpha (the jump of the UTSP).
extended DensityLeftOfM(const FittedDistribution& fit);
extended DensityRightOfM(const FittedDistribution& fit);

// The distribution function at x: 0 below A, 1 above B, continuous on [A, B].
extended Cdf(const FittedDistribution& fit, extended x);

}  // namespace ostrevy
