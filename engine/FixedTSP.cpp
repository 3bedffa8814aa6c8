// Fixed-support triangular and TSP estimation on the standardised sample.
#include <cmath>

#include "engine/Faults.h"
#include "engine/FixedTSP.h"
#include "engine/Literal.h"
#include "engine/LogMFast.h"
#include "engine/WorkCancel.h"
#include "sample/SampleStore.h"

namespace ostrevy {
namespace {

// Whether the n <= 1 branch's log-likelihood, formed from any v in
// [low, high] as FinishUShaped forms it, lies below L: then that branch
// loses, and forming v (and the branch) would raise no fault (v < 0 and
// finite: N = -s / v in (0, 1], all finite). In exact terms the
// log-likelihood f(v) = s ln N + (N - 1) v, N = min(1, -s / v), falls as v
// rises (f' = N - 1), so f(low) is its largest value on the interval (0
// when low >= -s). The rounding of N, of ln N (logl, within 2 u of it), of
// the products and the sum stays within 8 u (s (1 + |ln N|) + |v| + |f|)
// (u = 2^-64), largest at low; 2^-56 covers that and f(low)'s own rounding.
bool UShapedBelow(std::int32_t s, extended low, extended high, extended L) {
  if (!(high < 0) || !std::isfinite(low) || !std::isfinite(L)) return false;
  const extended n = s;
  extended top = 0, lnN = 0;
  if (low < -n) {
    const extended N = -n / low;
    lnN = std::log(N);
    top = n * lnN + (N - 1) * low;
  }
  const extended slack = 0x1p-56L * (n * (1 + std::fabs(lnN)) + std::fabs(low) + std::fabs(top));
  return std::isfinite(top) && top + slack < L;
}

}  // namespace

// Log product at the threshold Z[r] over lo..hi: the left terms
// ln((Z[i] - Lower) / d1), then the right terms ln((Upper - Z[i]) / d2), each
// added to the running sum in increasing index order. Z[r] adds no term.
extended FixedTSP::LogM(std::int32_t r, std::int32_t lo, std::int32_t hi, extended Lower, extended Upper) const {
  return LiteralLogM(Standardised(), r, lo, hi, Lower, Upper);
}

// Log product at a threshold M with Z[k] <= M <= Z[k+1]: left terms over
// lo..k, right terms over k+1..hi.
extended FixedTSP::LogMAt(std::int32_t k, std::int32_t lo, std::int32_t hi, extended M, extended Lower,
                          extended Upper) const {
  return LiteralLogMAt(Standardised(), k, lo, hi, M, Lower, Upper);
}

// Largest LogM over r = lo..hi; on equal values the smallest r wins. The
// running-sum form (LogMFast.h) returns the same value and R.
extended FixedTSP::MaxLogM(std::int32_t lo, std::int32_t hi, extended Lower, extended Upper, std::int32_t& R) const {
  PollCancel();
  LowerBoundSums& sums = scratch_.lowerBound;
  sums.Reset(Standardised(), lo, hi, Lower);
  return sums.MaxLogM(Upper, R);
}

// Smallest log product over one candidate threshold per gap of the sample:
// 0 below z_1, then for each r the sample value or the fraction r/s that lies
// in or next to [z_r, z_(r+1)], and 1 above z_s; on equal values the earliest
// candidate wins. The running-sum form returns the same value, K and M.
extended FixedTSP::MinLogM(std::int32_t lo, std::int32_t hi, extended Lower, extended Upper, std::int32_t& K,
                           extended& M) const {
  PollCancel();
  // The estimators call it with lo = 1, Lower = 0 and Upper = 1 only.
  if (lo != 1 || Lower != 0 || Upper != 1 || hi < 1) return LiteralMinLogM(Standardised(), lo, hi, Lower, Upper, K, M);
  UnitIntervalSums& sums = scratch_.unitInterval;
  sums.Reset(Standardised(), hi);
  return sums.MinLogM(K, M);
}

// The n >= 1 branch: m at the sample value with the largest log product,
// n = -s / MaxLogM kept at 1 or above (or n = 2 for the triangular model).
void FixedTSP::EstimateUnimodal(bool NIsTwo, extended& M, extended& N, extended& LogLik) const {
  std::int32_t R = 0;
  const extended v = MaxLogM(1, SampleSize, 0, 1, R);
  FinishUnimodal(Standardised(), v, R, NIsTwo, M, N, LogLik);
}

// The n <= 1 branch: m where the log product is smallest over [0, 1],
// n = -s / MinLogM kept at 1 or below.
void FixedTSP::EstimateUShaped(extended& M, extended& N, extended& LogLik) const {
  std::int32_t K = 0;
  const extended v = MinLogM(1, SampleSize, 0, 1, K, M);
  FinishUShaped(Standardised(), v, N, LogLik);
}

// Both branches, in this order; on equal log-likelihoods the n <= 1 branch
// wins. A fault in either leaves the out-arguments unwritten. The two branches
// share the logarithms of Z[i] and 1 - Z[i] (their results are those of
// MaxLogM and MinLogM all the same).
void FixedTSP::EstimateTSPFixed(extended& M, extended& N, extended& LogLik) const {
  PollCancel();
  UnitIntervalSums& sums = scratch_.unitInterval;
  sums.Reset(Standardised(), SampleSize);
  extended M1 = 0, N1 = 0, L1 = 0;
  std::int32_t R = 0;
  const extended v1 = sums.MaxLogM(R);
  FinishUnimodal(Standardised(), v1, R, false, M1, N1, L1);
  // Where the bounds on MinLogM's value already show the n >= 1 branch
  // ahead, its sum is not formed.
  extended low = 0, high = 0;
  if (sums.EncloseMinLogM(low, high) && UShapedBelow(SampleSize, low, high, L1)) {
    M = M1;
    N = N1;
    LogLik = L1;
    return;
  }
  extended M2 = 0, N2 = 0, L2 = 0;
  std::int32_t K = 0;
  const extended v2 = sums.MinLogM(K, M2);
  FinishUShaped(Standardised(), v2, N2, L2);
  PickTSPBranch(M1, N1, L1, M2, N2, L2, M, N, LogLik);
}

void FixedTSP::ReleaseLargeScratch() const {
  if (SampleSize > kMaxSampleSize) scratch_.Release();
}

}  // namespace ostrevy
