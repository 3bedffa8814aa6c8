#pragma once
// The GTSP/UTSP likelihood pieces on the standardised sample: the log sums
// and products over the two parts of a split, the log-likelihood, the
// quadratic solvers and the closed-form updates of n1, n3 and alpha.
#include <cstdint>

#include "engine/StandardisedSample.h"
#include "text/Extended.h"

namespace ostrevy {

class UTSPLikelihood {
 public:
  explicit UTSPLikelihood(StandardisedSample z) : Z(z), SampleSize(SizeOf(z)) {}

  const StandardisedSample Z;  // Z[0..SampleSize], slot 0 unused
  const std::int32_t SampleSize;

  // Split r: Z[1..r] form the left part (power n1), Z[r+1..s] the right part
  // (power n3). Sums and products run in ascending index order.
  extended SumLogLeft(std::int32_t r) const;                   // sum ln Z[i], i = 1..r
  extended SumLogRight(std::int32_t r, std::int32_t s) const;  // sum ln(1 - Z[i]), i = r+1..s
  extended LeftProduct(std::int32_t r, extended m) const;      // prod Z[i]/m, i = 1..r
  extended RightProduct(std::int32_t r, std::int32_t s, extended m) const;
  // ln of LeftProduct and RightProduct, formed as sums of logarithms so that
  // large samples cannot underflow the product to 0.
  extended LogLeftProduct(std::int32_t r, extended m) const;
  extended LogRightProduct(std::int32_t r, std::int32_t s, extended m) const;
  // Log-likelihood of the standardised sample; SL and SR are SumLogLeft(r)
  // and SumLogRight(r, s).
  static extended UTSPLogLik(std::int32_t r, std::int32_t s, extended m, extended n1, extended n3, extended alpha,
                             extended SL, extended SR);
  // Larger real root of q2 x^2 + q1 x + q0, or -1 (no real root) or -2 (q2 = 0).
  static extended LargerRoot(extended q2, extended q1, extended q0);
  static void QuadRoots(extended q2, extended q1, extended q0, extended& Root1, extended& Root2);
  // Closed-form updates; LogP = ln LeftProduct(r, m), LogQ = ln RightProduct(r, s, m).
  static extended NextN1(std::int32_t s, extended m, extended n3, extended alpha, extended LogP);
  static extended NextN3(std::int32_t s, extended m, extended n1, extended alpha, extended LogQ);
  static extended NextAlpha(std::int32_t r, std::int32_t s, extended m, extended n1, extended n3);
};

}  // namespace ostrevy
