#pragma once
// The fitted distribution as a value: what the Estimate command hands back.
// Its density and distribution function are in analysis/FittedDistribution.h,
// its quantile in analysis/Quantile.h.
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
  extended N1 = 2;     // power left of M
  extended N3 = 2;     // power right of M
  extended Alpha = 1;  // density just left of M over density just right of M
};

inline FittedDistribution TriangularFit(extended a, extended m, extended b) {
  return {FitModel::Triangular, a, m, b, 2, 2, 1};
}
inline FittedDistribution TSPFit(extended a, extended m, extended b, extended n) {
  return {FitModel::TSP, a, m, b, n, n, 1};
}
inline FittedDistribution GTSPFit(extended a, extended m, extended b, extended n1, extended n3) {
  return {FitModel::GTSP, a, m, b, n1, n3, 1};
}
inline FittedDistribution UTSPFit(extended a, extended m, extended b, extended n1, extended n3, extended alpha) {
  return {FitModel::UTSP, a, m, b, n1, n3, alpha};
}

}  // namespace ostrevy
