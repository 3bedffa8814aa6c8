#pragma once
// The fixed-bounds family: triangular and TSP estimation on the standardised
// sample with the bounds fixed at 0 and 1, and the log products behind it.
#include <cstdint>

#include "engine/LogMFast.h"
#include "engine/StandardisedSample.h"
#include "text/Extended.h"

namespace ostrevy {

// Storage the fixed-bounds estimators reuse from call to call (fresh pages
// for every call cost more than the arithmetic): the running sums of one
// lower bound (MaxLogM) and those of the unit interval (MinLogM, the TSP
// estimate). It holds nothing of an estimate, so a copy starts without it;
// and it serves one thread at a time.
struct FixedTSPScratch {
  LowerBoundSums lowerBound;
  UnitIntervalSums unitInterval;
  FixedTSPScratch() = default;
  FixedTSPScratch(const FixedTSPScratch&) {}
  FixedTSPScratch& operator=(const FixedTSPScratch&) { return *this; }
  // Gives the storage back (the next estimate allocates it afresh).
  void Release() {
    lowerBound = LowerBoundSums();
    unitInterval = UnitIntervalSums();
  }
};

// The fixed-bounds estimators over Z[1..SampleSize], working in the caller's
// scratch storage.
class FixedTSP {
 public:
  FixedTSP(StandardisedSample z, FixedTSPScratch& scratch) : Z(z), SampleSize(SizeOf(z)), scratch_(scratch) {}

  const StandardisedSample Z;  // Z[0..SampleSize], slot 0 unused
  const std::int32_t SampleSize;
  StandardisedSample Standardised() const { return Z; }

  extended LogM(std::int32_t r, std::int32_t lo, std::int32_t hi, extended Lower, extended Upper) const;
  extended LogMAt(std::int32_t k, std::int32_t lo, std::int32_t hi, extended M, extended Lower, extended Upper) const;
  extended MaxLogM(std::int32_t lo, std::int32_t hi, extended Lower, extended Upper, std::int32_t& R) const;
  extended MinLogM(std::int32_t lo, std::int32_t hi, extended Lower, extended Upper, std::int32_t& K,
                   extended& M) const;
  void EstimateUnimodal(bool NIsTwo, extended& M, extended& N, extended& LogLik) const;
  void EstimateUShaped(extended& M, extended& N, extended& LogLik) const;
  void EstimateTSPFixed(extended& M, extended& N, extended& LogLik) const;

  // Ends a phase: on a sample beyond the window's size (whose scratch holds
  // about a hundred bytes a value) the scratch storage is given back, so
  // that what runs next does not stack its own on it. Smaller samples keep
  // it for the next estimate.
  void ReleaseLargeScratch() const;

 private:
  FixedTSPScratch& scratch_;
};

}  // namespace ostrevy
