#pragma once
// Support estimation for the triangular and TSP models: the bisection for the
// upper bound b given a, and the search for a, built on the support pieces
// (SupportPieces.h).
#include <cstdint>

#include "engine/SupportPieces.h"
#include "text/Extended.h"

namespace ostrevy {

class SupportSearch : public SupportPieces {
 public:
  using SupportPieces::SupportPieces;

  // Bisection for the b at which the slope in b vanishes, for this a.
  extended EstimateUpperBound(std::int32_t lo, std::int32_t hi, extended a, bool NIsTwo) const;
  // Trials of the stepping-down phase before the search reports that the
  // likelihood has no maximum at a finite lower bound.
  static constexpr std::int32_t SupportStepLimit = 1000;
  // Returns the estimate of a; all values on the unit scale.
  extended EstimateSupport(std::int32_t lo, std::int32_t hi, bool NIsTwo, extended& Upper, extended& M, extended& N,
                           std::int32_t& R, extended& LogMMax, extended& LogLik) const;
};

}  // namespace ostrevy
