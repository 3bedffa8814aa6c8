#pragma once
// The pieces of the support estimation on the standardised sample: the TSP
// log-likelihood, the derivatives of the log product in its bounds, the
// profile slopes and the bracket for the upper bound.
#include <cstdint>

#include "engine/Dist_Unit.h"
#include "engine/StandardisedSample.h"
#include "text/Extended.h"

namespace ostrevy {

class SupportPieces {
 public:
  // dist may be null until a caller needs the density (DistForm()).
  SupportPieces(StandardisedSample z, const TDistForm* dist) : Z(z), SampleSize(SizeOf(z)), dist_(dist) {}

  const StandardisedSample Z;  // Z[0..SampleSize], slot 0 unused
  const std::int32_t SampleSize;
  StandardisedSample Standardised() const { return Z; }

  // Sum of ln TSPDensity(Z[i], a, m, b, n) over i = 1..SampleSize; 0 when empty.
  extended TSPLogLik(extended a, extended m, extended b, extended n) const;
  // The sums S behind the derivatives of the product P(r) = e^LogM(r):
  // S = dP(r)/da / P(r) over i = lo..r-1, and dP(r)/db / P(r) over i = r+1..hi.
  extended SumDLower(std::int32_t r, std::int32_t lo, extended a) const;
  extended SumDUpper(std::int32_t r, std::int32_t hi, extended b) const;
  // dP(r)/da and dP(r)/db: e^L times the sums above (L = LogM(r)).
  extended DProductDLower(std::int32_t r, std::int32_t lo, extended L, extended a) const;
  extended DProductDUpper(std::int32_t r, std::int32_t hi, extended L, extended b) const;
  // Slopes of the profile log-likelihood in a and in b. S is the sum of
  // SumDLower / SumDUpper, the derivative of P divided by P, taken directly
  // rather than as dP divided by e^L (which underflows for very negative L).
  extended DLogLikDLower(std::int32_t lo, std::int32_t hi, bool NIsTwo, extended S, extended L, extended a,
                         extended b) const;
  extended DLogLikDUpper(std::int32_t lo, std::int32_t hi, bool NIsTwo, extended S, extended L, extended a,
                         extended b) const;
  // Upper end of the bracket for b given a; pairs of equal values are passed over.
  extended UpperBoundLimit(std::int32_t lo, std::int32_t hi, extended a) const;
  // The density holder; throws std::logic_error when there is none.
  const TDistForm& DistForm() const;

 private:
  const TDistForm* dist_;
};

}  // namespace ostrevy
