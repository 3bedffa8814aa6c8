#pragma once
#include "command/FittedDistribution.h"
#include "text/Extended.h"

namespace ostrevy {

// The density and distribution function of a fitted distribution (the value
// type is command/FittedDistribution.h).

// The density at x: 0 outside [A, B]. At x = M it is the value from the left
// (from the right when M = A, where the left piece is empty). Where a power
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
