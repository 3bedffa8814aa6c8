#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "engine/Dist_Unit.h"
#include "engine/Faults.h"
#include "engine/LogMFast.h"
#include "engine/StandardisedSample.h"
#include "sample/SampleStore.h"
#include "text/Extended.h"

namespace ostrevy {

// The estimation engine: the current parameters, the standardised sample and
// every estimator. Estimators read only Z[1..SampleSize] and SampleSize.
class Engine {
 public:
  std::int32_t SampleSize = 0;
  extended ParamA = 0;
  extended ParamB = 0;
  extended ParamM = 0;
  extended ParamN = 0;
  extended LogLik = 0;
  // Z[1..]; slot 0 is unused. As many slots as the store's X (at least
  // kMaxSampleSize), or as LoadStandardised needs.
  std::vector<extended> Z = std::vector<extended>(kMaxSampleSize + 1);

  // Z[0..SampleSize] as the helpers take it (slot 0 unused).
  StandardisedSample Standardised() const { return {Z.data(), static_cast<std::size_t>(SampleSize) + 1}; }

  // Links the engine to the sample store and the density holder. Start-up
  // does this once every object of the window set exists.
  void Connect(const SampleStore& store, const TDistForm& dist) {
    store_ = &store;
    dist_ = &dist;
  }

  // The store linked by Connect; throws std::logic_error before Connect.
  const SampleStore& Store() const;

  // Creation handler: the start values a = 0, m = 0.5, b = 1, n = 2, s = 10.
  void FormCreate();

  // Z[i] = (X[i] - ParamA) / (ParamB - ParamA) for every slot of the store
  // (1..10000 unless it holds a larger sample), then SampleSize = DataCount.
  void StandardiseSample();

  // Test seam: puts an already standardised sample into Z[1..s] and sets
  // SampleSize = s.
  void LoadStandardised(const std::vector<extended>& z);

  // ---- Fixed-support triangular and TSP (FixedTSP.cpp) ----
  extended LogM(std::int32_t r, std::int32_t lo, std::int32_t hi, extended Lower, extended Upper) const;
  extended LogMAt(std::int32_t k, std::int32_t lo, std::int32_t hi, extended M, extended Lower, extended Upper) const;
  extended MaxLogM(std::int32_t lo, std::int32_t hi, extended Lower, extended Upper, std::int32_t& R) const;
  extended MinLogM(std::int32_t lo, std::int32_t hi, extended Lower, extended Upper, std::int32_t& K,
                   extended& M) const;
  void EstimateUnimodal(bool NIsTwo, extended& M, extended& N, extended& LogLik) const;
  void EstimateUShaped(extended& M, extended& N, extended& LogLik) const;
  void EstimateTSPFixed(extended& M, extended& N, extended& LogLik) const;

  // ---- GTSP / UTSP likelihood pieces (UTSPLikelihood.cpp) ----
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

  // ---- GTSP / UTSP search (UTSPSearch.cpp) ----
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

  // ---- Support estimation pieces (SupportPieces.cpp) ----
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
  // Bisection for the b at which the slope in b vanishes, for this a.
  extended EstimateUpperBound(std::int32_t lo, std::int32_t hi, extended a, bool NIsTwo) const;
  // The density holder linked by Connect.
  const TDistForm& DistForm() const;

  // ---- Support estimation driver (SupportSearch.cpp) ----
  // Trials of the stepping-down phase before the search reports that the
  // likelihood has no maximum at a finite lower bound.
  static constexpr std::int32_t SupportStepLimit = 1000;
  // Returns the estimate of a; all values on the unit scale.
  extended EstimateSupport(std::int32_t lo, std::int32_t hi, bool NIsTwo, extended& Upper, extended& M, extended& N,
                           std::int32_t& R, extended& LogMMax, extended& LogLik) const;

 private:
  const SampleStore* store_ = nullptr;
  const TDistForm* dist_ = nullptr;

  // Storage the fixed-bounds estimators reuse from call to call (fresh pages
  // for every call cost more than the arithmetic): the running sums of one
  // lower bound (MaxLogM) and those of the unit interval (MinLogM, the TSP
  // estimate). It holds nothing of an estimate, so a copy of the engine starts
  // without it; and it makes one engine object serve one thread at a time.
  struct Scratch {
    LowerBoundSums lowerBound;
    UnitIntervalSums unitInterval;
    Scratch() = default;
    Scratch(const Scratch&) {}
    Scratch& operator=(const Scratch&) { return *this; }
  };
  mutable Scratch scratch_;
};

}  // namespace ostrevy
