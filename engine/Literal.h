#pragma once
// The fixed-bounds estimators in their literal form: every candidate's log
// product formed afresh, left terms then right terms in increasing index
// order, compared with strict comparisons. They define the results that the
// running-sum forms (LogMFast.h) reproduce bit for bit: those fall back on
// them for samples their screening does not cover, and the tests check them
// against these.
#include <cstdint>

#include "engine/Faults.h"
#include "engine/StandardisedSample.h"
#include "text/Extended.h"

namespace ostrevy {

// The log product at the threshold t over Z[lo..hi]: the left terms
// ln((Z[i] - Lower) / (t - Lower)) for i = lo..leftEnd, then the right terms
// ln((Upper - Z[i]) / (Upper - t)) for i = rightBegin..hi, each added to the
// running sum in increasing index order. Checked (LogM, LogMAt), or in
// ProvenMode where the screening has shown that no step can fault: the same
// operations, hence the same value.
template <class Mode>
extended LogProduct(Mode, StandardisedSample Z, std::int32_t lo, std::int32_t leftEnd, std::int32_t rightBegin,
                    std::int32_t hi, extended t, extended Lower, extended Upper) {
  constexpr bool k = Mode::value;
  extended sum = 0;
  const extended d1 = CheckedIf<k>(t - Lower);
  for (std::int32_t i = lo; i <= leftEnd; ++i)
    sum = CheckedIf<k>(sum + LnCheckedIf<k>(DivCheckedIf<k>(CheckedIf<k>(Z[i] - Lower), d1)));
  const extended d2 = CheckedIf<k>(Upper - t);
  for (std::int32_t i = rightBegin; i <= hi; ++i)
    sum = CheckedIf<k>(sum + LnCheckedIf<k>(DivCheckedIf<k>(CheckedIf<k>(Upper - Z[i]), d2)));
  return sum;
}

// LogM and LogMAt of the engine: the log product at the threshold Z[r] (left
// lo..r-1, right r+1..hi), or at M (left lo..k, right k+1..hi), checked.
inline extended LiteralLogM(StandardisedSample Z, std::int32_t r, std::int32_t lo, std::int32_t hi, extended Lower,
                            extended Upper) {
  return LogProduct(CheckedMode{}, Z, lo, r - 1, r + 1, hi, Z[r], Lower, Upper);
}
inline extended LiteralLogMAt(StandardisedSample Z, std::int32_t k, std::int32_t lo, std::int32_t hi, extended M,
                              extended Lower, extended Upper) {
  return LogProduct(CheckedMode{}, Z, lo, k, k + 1, hi, M, Lower, Upper);
}

// Largest LogM(r, lo, hi, Lower, Upper) over r = lo..hi; R is the first
// index attaining it.
extended LiteralMaxLogM(StandardisedSample z, std::int32_t lo, std::int32_t hi, extended Lower, extended Upper,
                        std::int32_t& R);

// Smallest log product over one candidate threshold per gap (see
// Engine::MinLogM); K and M are the first candidate attaining it.
extended LiteralMinLogM(StandardisedSample z, std::int32_t lo, std::int32_t hi, extended Lower, extended Upper,
                        std::int32_t& K, extended& M);

// ---- The steps after the log products, the same for both forms ----

// The n >= 1 branch once v = MaxLogM(1, s, 0, 1) and its index R are known:
// m = Z[R], n = -s / v (or 2) kept at 1 or above, and the log-likelihood at
// (m, n).
void FinishUnimodal(StandardisedSample z, extended v, std::int32_t R, bool NIsTwo, extended& M, extended& N,
                    extended& LogLik);

// The n <= 1 branch once v = MinLogM(1, s, 0, 1) is known: n = -s / v kept at
// 1 or below, and the log-likelihood.
void FinishUShaped(StandardisedSample z, extended v, extended& N, extended& LogLik);

// The TSP estimate from its two branches (1: n >= 1, 2: n <= 1); on equal
// log-likelihoods the n <= 1 branch wins.
void PickTSPBranch(extended M1, extended N1, extended L1, extended M2, extended N2, extended L2, extended& M,
                   extended& N, extended& LogLik);

}  // namespace ostrevy
