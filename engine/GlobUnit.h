#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "engine/Dist_Unit.h"
#include "engine/Faults.h"
#include "sample/BetaCalcUnit.h"
#include "text/Extended.h"

namespace ostrevy {

// The estimation engine: the current parameters, the standardised sample and
// every estimator. Estimators read only Z[1..SampleSize] and SampleSize.
class TGlobForm {
 public:
  std::int32_t SampleSize = 0;
  extended ParamA = 0;
  extended ParamB = 0;
  extended ParamM = 0;
  extended ParamN = 0;
  extended LogLik = 0;
  // Z[1..kMaxSampleSize]; slot 0 is unused.
  std::array<extended, kMaxSampleSize + 1> Z{};

  // Links the engine to the sample store and the density holder. Start-up
  // does this once every object of the window set exists.
  void Connect(const TBetaCalcForm& store, const TDistForm& dist) {
    store_ = &store;
    dist_ = &dist;
  }

  // Creation handler: the start values a = 0, m = 0.5, b = 1, n = 2, s = 10.
  void FormCreate();

  // Z[i] = (X[i] - ParamA) / (ParamB - ParamA) for every slot 1..10000, then
  // SampleSize = DataCount.
  void StandardiseSample();

  // Test seam: puts an already standardised sample into Z[1..s] and sets
  // SampleSize = s.
  void LoadStandardised(const std::vector<extended>& z);

  // ---- Fixed-support triangular and TSP (FixedTSP.cpp) ----
  extended LogM(std::int32_t r, std::int32_t lo, std::int32_t hi, extended Lower, extended Upper) const;
  extended LogMAt(std::int32_t k, std::int32_t lo, std::int32_t hi, extended M, extended Lower,
                  extended Upper) const;
  extended MaxLogM(std::int32_t lo, std::int32_t hi, extended Lower, extended Upper, std::int32_t& R) const;
  extended MinLogM(std::int32_t lo, std::int32_t hi, extended Lower, extended Upper, std::int32_t& K,
                   extended& M) const;
  void EstimateUnimodal(bool NIsTwo, extended& M, extended& N, extended& LogLik) const;
  void EstimateUShaped(extended& M, extended& N, extended& LogLik) const;
  void EstimateTSPFixed(extended& M, extended& N, extended& LogLik) const;

  // ---- GTSP / UTSP likelihood pieces (UTSPLikelihood.cpp) ----
  // (declared by the GTSP/UTSP work)

  // ---- GTSP / UTSP search (UTSPSearch.cpp) ----
  // Iterations is the number of iterations run; Converged is false when the
  // iteration cap stopped the search (the outputs then hold the last
  // iteration's estimate).
  void EstimateUTSPFixed(extended& N1, extended& N3, extended& M, extended& Alpha, bool AlphaIsOne,
                         extended& LogLikOut, std::int32_t* Iterations = nullptr,
                         bool* Converged = nullptr) const;

  // ---- Support estimation pieces (SupportPieces.cpp) ----
  // (declared by the support estimation work)

  // ---- Support estimation driver (SupportSearch.cpp) ----
  // Returns the estimate of a; all values on the unit scale.
  extended EstimateSupport(std::int32_t lo, std::int32_t hi, bool NIsTwo, extended& Upper, extended& M,
                           extended& N, std::int32_t& R, extended& LogMMax, extended& LogLik) const;

 private:
  const TBetaCalcForm* store_ = nullptr;
  const TDistForm* dist_ = nullptr;
};

}  // namespace ostrevy
