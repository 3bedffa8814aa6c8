#pragma once
#include "text/Extended.h"

namespace ostrevy {

// A fitted member of the two-sided power family on the data's scale, with
// its density and distribution function. On the unit scale z = (x - a)/(b - a)
// the density is
//   w * alpha * (z/m)^(n1 - 1)           for z <= m,
//   w * ((1 - z)/(1 - m))^(n3 - 1)       for z >  m,
// with w = n1*n3/(alpha*m*n3 + (1 - m)*n1); GTSP holds alpha at 1, TSP also
// n1 = n3 = n, triangular also n = 2. On the data's scale the density is
// divided by b - a.

enum class FitModel { Triangular, TSP, GTSP, UTSP };

struct FittedDistribution {
  FitModel Model = FitModel::Triangular;
  extended A = 0;  // support [A, B] on the data's scale, A < B
  extended M = 0;  // mode or threshold, A <= M <= B
  extended B = 1;
  extended N1 = 2;  // power left of M
  extended N3 = 2;  // power right of M
  extended Alpha = 1;  // density just left of M over density just right of M
};

FittedDistribution TriangularFit(extended a, extended m, extended b);
FittedDistribution TSPFit(extended a, extended m, extended b, extended n);
FittedDistribution GTSPFit(extended a, extended m, extended b, extended n1, extended n3);
FittedDistribution UTSPFit(extended a, extended m, extended b, extended n1, extended n3, extended alpha);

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
