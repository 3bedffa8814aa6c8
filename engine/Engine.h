#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/Dist_Unit.h"
#include "engine/Faults.h"
#include "engine/FixedTSP.h"
#include "engine/StandardisedSample.h"
#include "engine/SupportPieces.h"
#include "engine/SupportSearch.h"
#include "engine/UTSPLikelihood.h"
#include "engine/UTSPSearch.h"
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

  // Ends a phase of work on this engine: on a sample beyond the window's
  // size the fixed-bounds scratch storage is given back (FixedTSP.h), so
  // that the analyses run next do not hold it beside their own.
  void ReleaseLargeScratch() const { FixedBounds().ReleaseLargeScratch(); }

  // Test seam: puts an already standardised sample into Z[1..s] and sets
  // SampleSize = s.
  void LoadStandardised(const std::vector<extended>& z);

  // The estimators, one header per family; each member below forwards to its
  // family over Standardised().

  // ---- Fixed-support triangular and TSP (FixedTSP.h) ----
  extended LogM(std::int32_t r, std::int32_t lo, std::int32_t hi, extended Lower, extended Upper) const {
    return FixedBounds().LogM(r, lo, hi, Lower, Upper);
  }
  extended LogMAt(std::int32_t k, std::int32_t lo, std::int32_t hi, extended M, extended Lower, extended Upper) const {
    return FixedBounds().LogMAt(k, lo, hi, M, Lower, Upper);
  }
  extended MaxLogM(std::int32_t lo, std::int32_t hi, extended Lower, extended Upper, std::int32_t& R) const {
    return FixedBounds().MaxLogM(lo, hi, Lower, Upper, R);
  }
  extended MinLogM(std::int32_t lo, std::int32_t hi, extended Lower, extended Upper, std::int32_t& K,
                   extended& M) const {
    return FixedBounds().MinLogM(lo, hi, Lower, Upper, K, M);
  }
  void EstimateUnimodal(bool NIsTwo, extended& M, extended& N, extended& LogLik) const {
    FixedBounds().EstimateUnimodal(NIsTwo, M, N, LogLik);
  }
  void EstimateUShaped(extended& M, extended& N, extended& LogLik) const {
    FixedBounds().EstimateUShaped(M, N, LogLik);
  }
  void EstimateTSPFixed(extended& M, extended& N, extended& LogLik) const {
    FixedBounds().EstimateTSPFixed(M, N, LogLik);
  }

  // ---- GTSP / UTSP likelihood pieces (UTSPLikelihood.h) ----
  extended SumLogLeft(std::int32_t r) const { return UTSPPieces().SumLogLeft(r); }
  extended SumLogRight(std::int32_t r, std::int32_t s) const { return UTSPPieces().SumLogRight(r, s); }
  extended LeftProduct(std::int32_t r, extended m) const { return UTSPPieces().LeftProduct(r, m); }
  extended RightProduct(std::int32_t r, std::int32_t s, extended m) const { return UTSPPieces().RightProduct(r, s, m); }
  extended LogLeftProduct(std::int32_t r, extended m) const { return UTSPPieces().LogLeftProduct(r, m); }
  extended LogRightProduct(std::int32_t r, std::int32_t s, extended m) const {
    return UTSPPieces().LogRightProduct(r, s, m);
  }
  static extended UTSPLogLik(std::int32_t r, std::int32_t s, extended m, extended n1, extended n3, extended alpha,
                             extended SL, extended SR) {
    return UTSPLikelihood::UTSPLogLik(r, s, m, n1, n3, alpha, SL, SR);
  }
  static extended LargerRoot(extended q2, extended q1, extended q0) { return UTSPLikelihood::LargerRoot(q2, q1, q0); }
  static void QuadRoots(extended q2, extended q1, extended q0, extended& Root1, extended& Root2) {
    UTSPLikelihood::QuadRoots(q2, q1, q0, Root1, Root2);
  }
  static extended NextN1(std::int32_t s, extended m, extended n3, extended alpha, extended LogP) {
    return UTSPLikelihood::NextN1(s, m, n3, alpha, LogP);
  }
  static extended NextN3(std::int32_t s, extended m, extended n1, extended alpha, extended LogQ) {
    return UTSPLikelihood::NextN3(s, m, n1, alpha, LogQ);
  }
  static extended NextAlpha(std::int32_t r, std::int32_t s, extended m, extended n1, extended n3) {
    return UTSPLikelihood::NextAlpha(r, s, m, n1, n3);
  }

  // ---- GTSP / UTSP search (UTSPSearch.h) ----
  static constexpr std::int32_t UTSPIterationCap = UTSPSearch::UTSPIterationCap;
  static constexpr std::int32_t UTSPPlainNearTies = UTSPSearch::UTSPPlainNearTies;
  using UTSPDecision = UTSPSearch::UTSPDecision;
  void EstimateUTSPFixed(extended& N1, extended& N3, extended& M, extended& Alpha, bool AlphaIsOne, extended& LogLikOut,
                         std::int32_t* Iterations = nullptr, bool* Converged = nullptr) const {
    UTSP().EstimateUTSPFixed(N1, N3, M, Alpha, AlphaIsOne, LogLikOut, Iterations, Converged);
  }
  static std::string NotConvergedMessage(std::int32_t Iterations) {
    return UTSPSearch::NotConvergedMessage(Iterations);
  }
  extended BestMInGap(std::int32_t k, std::int32_t s, extended n1, extended n3, extended alpha,
                      extended& GapLogLik) const {
    return UTSP().BestMInGap(k, s, n1, n3, alpha, GapLogLik);
  }
  void EstimateUTSPFixedCapped(std::int32_t Cap, extended& N1, extended& N3, extended& M, extended& Alpha,
                               bool AlphaIsOne, extended& LogLikOut, std::int32_t* Iterations, bool* Converged,
                               std::int32_t* Split = nullptr, std::vector<UTSPDecision>* Decisions = nullptr) const {
    UTSP().EstimateUTSPFixedCapped(Cap, N1, N3, M, Alpha, AlphaIsOne, LogLikOut, Iterations, Converged, Split,
                                   Decisions);
  }

  // ---- Support estimation pieces (SupportPieces.h) ----
  extended TSPLogLik(extended a, extended m, extended b, extended n) const { return Support().TSPLogLik(a, m, b, n); }
  extended SumDLower(std::int32_t r, std::int32_t lo, extended a) const { return Support().SumDLower(r, lo, a); }
  extended SumDUpper(std::int32_t r, std::int32_t hi, extended b) const { return Support().SumDUpper(r, hi, b); }
  extended DProductDLower(std::int32_t r, std::int32_t lo, extended L, extended a) const {
    return Support().DProductDLower(r, lo, L, a);
  }
  extended DProductDUpper(std::int32_t r, std::int32_t hi, extended L, extended b) const {
    return Support().DProductDUpper(r, hi, L, b);
  }
  extended DLogLikDLower(std::int32_t lo, std::int32_t hi, bool NIsTwo, extended S, extended L, extended a,
                         extended b) const {
    return Support().DLogLikDLower(lo, hi, NIsTwo, S, L, a, b);
  }
  extended DLogLikDUpper(std::int32_t lo, std::int32_t hi, bool NIsTwo, extended S, extended L, extended a,
                         extended b) const {
    return Support().DLogLikDUpper(lo, hi, NIsTwo, S, L, a, b);
  }
  extended UpperBoundLimit(std::int32_t lo, std::int32_t hi, extended a) const {
    return Support().UpperBoundLimit(lo, hi, a);
  }
  // The density holder linked by Connect; throws std::logic_error before it.
  const TDistForm& DistForm() const { return Support().DistForm(); }

  // ---- Support estimation driver (SupportSearch.h) ----
  static constexpr std::int32_t SupportStepLimit = SupportSearch::SupportStepLimit;
  extended EstimateUpperBound(std::int32_t lo, std::int32_t hi, extended a, bool NIsTwo) const {
    return Support().EstimateUpperBound(lo, hi, a, NIsTwo);
  }
  extended EstimateSupport(std::int32_t lo, std::int32_t hi, bool NIsTwo, extended& Upper, extended& M, extended& N,
                           std::int32_t& R, extended& LogMMax, extended& LogLik) const {
    return Support().EstimateSupport(lo, hi, NIsTwo, Upper, M, N, R, LogMMax, LogLik);
  }

 private:
  const SampleStore* store_ = nullptr;
  const TDistForm* dist_ = nullptr;

  // The families over Z[0..SampleSize]. The fixed-bounds scratch storage
  // (FixedTSPScratch) makes one engine object serve one thread at a time.
  FixedTSP FixedBounds() const { return {Standardised(), scratch_}; }
  UTSPLikelihood UTSPPieces() const { return UTSPLikelihood(Standardised()); }
  UTSPSearch UTSP() const { return {Standardised(), scratch_}; }
  SupportSearch Support() const { return {Standardised(), dist_}; }

  mutable FixedTSPScratch scratch_;
};

}  // namespace ostrevy
