#pragma once
// The GTSP/UTSP search with fixed bounds: it starts from the fixed-bounds TSP
// fit (FixedTSP.h) and alternates the closed-form updates of the likelihood
// pieces (UTSPLikelihood.h) with a scan of every gap for the best threshold.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/FixedTSP.h"
#include "engine/StandardisedSample.h"
#include "engine/UTSPLikelihood.h"
#include "text/Extended.h"

namespace ostrevy {

class UTSPSearch : public UTSPLikelihood {
 public:
  UTSPSearch(StandardisedSample z, FixedTSPScratch& scratch) : UTSPLikelihood(z), fixed_(z, scratch) {}

  // Iterations is the number of iterations run; Converged is false when the
  // iteration cap stopped the search (the outputs then hold the last
  // iteration's estimate).
  void EstimateUTSPFixed(extended& N1, extended& N3, extended& M, extended& Alpha, bool AlphaIsOne, extended& LogLikOut,
                         std::int32_t* Iterations = nullptr, bool* Converged = nullptr) const;
  // Most iterations EstimateUTSPFixed runs before it gives up; realistic
  // samples converge in 4 to about 30.
  static constexpr std::int32_t UTSPIterationCap = 200;
  // "The search stopped after N iterations without converging".
  static std::string NotConvergedMessage(std::int32_t Iterations);
  // Best threshold in gap k (between Z[k] and Z[k+1]; 0 and 1 close the
  // ends) for split k; GapLogLik is its log-likelihood.
  extended BestMInGap(std::int32_t k, std::int32_t s, extended n1, extended n3, extended alpha,
                      extended& GapLogLik) const;
  // One decision of the threshold scan: the iteration's parameters, the
  // winning threshold and split, the number of gaps within rounding of the
  // best, and whether compensated sums decided among them.
  struct UTSPDecision {
    extended N1, N3, Alpha, M;
    std::int32_t Split, NearTies;
    bool Compensated;
  };
  // Test seam: EstimateUTSPFixed with the iteration cap Cap; Split receives
  // the split paired with M, Decisions each iteration's decision.
  void EstimateUTSPFixedCapped(std::int32_t Cap, extended& N1, extended& N3, extended& M, extended& Alpha,
                               bool AlphaIsOne, extended& LogLikOut, std::int32_t* Iterations, bool* Converged,
                               std::int32_t* Split = nullptr, std::vector<UTSPDecision>* Decisions = nullptr) const;
  // Most gaps within rounding of the best that the threshold scan evaluates
  // again with sums formed afresh (each costs O(s)); beyond that, compensated
  // sums decide the winner, so that no sample makes the scan quadratic.
  static constexpr std::int32_t UTSPPlainNearTies = 32;

 private:
  // The start: the fixed-bounds log product's largest value and its index.
  extended MaxLogM(std::int32_t lo, std::int32_t hi, extended Lower, extended Upper, std::int32_t& R) const {
    return fixed_.MaxLogM(lo, hi, Lower, Upper, R);
  }

  FixedTSP fixed_;
};

}  // namespace ostrevy
