// Pieces of the support estimation: the TSP log-likelihood of the sample, the
// derivatives of the log product in its bounds, the profile slopes and the
// bracket for the upper bound.
#include <cmath>
#include <stdexcept>

#include "engine/Faults.h"
#include "engine/LogMFast.h"
#include "engine/SupportPieces.h"

namespace ostrevy {

const TDistForm& SupportPieces::DistForm() const {
  if (dist_ == nullptr) throw std::logic_error("Engine is not connected to a density holder");
  return *dist_;
}

// ln f(z_i) summed over the whole sample 1..SampleSize in index order.
extended SupportPieces::TSPLogLik(extended a, extended m, extended b, extended n) const {
  const TDistForm& dist = DistForm();
  extended sum = 0;
  for (std::int32_t i = 1; i <= SampleSize; ++i) sum = Checked(sum + Ln(dist.TSPDensity(Z[i], a, m, b, n)));
  return sum;
}

// Sum over i = lo..r-1 of (z_i - z_r) / ((z_r - a)(z_i - a)); 0 when r = lo.
extended SupportPieces::SumDLower(std::int32_t r, std::int32_t lo, extended a) const {
  const extended zr = Z[r];
  const extended dr = Checked(zr - a);
  extended sum = 0;
  for (std::int32_t i = lo; i <= r - 1; ++i)
    sum = Checked(sum + Div(Checked(Z[i] - zr), Checked(dr * Checked(Z[i] - a))));
  return sum;
}

// Sum over i = r+1..hi of (z_i - z_r) / ((b - z_r)(b - z_i)); 0 when r = hi.
// The support search forms it for every trial b, so it runs fast, then
// checked. Unchecked, a step that would fault leaves the sum NaN or infinite,
// except a divisor beyond the range, whose quotient is merely 0: the divisors
// are summed as well, and their sum is then not finite (it may also overflow
// on its own, which costs only the checked run).
extended SupportPieces::SumDUpper(std::int32_t r, std::int32_t hi, extended b) const {
  extended out = 0;
  FastThenChecked([&](auto mode) {
    constexpr bool kChecked = decltype(mode)::value;
    const extended zr = Z[r];
    const extended dr = CheckedIf<kChecked>(b - zr);
    extended sum = 0;
    extended divisors = 0;
    for (std::int32_t i = r + 1; i <= hi; ++i) {
      const extended d = CheckedIf<kChecked>(dr * CheckedIf<kChecked>(b - Z[i]));
      if constexpr (!kChecked) divisors += d;
      sum = CheckedIf<kChecked>(sum + DivCheckedIf<kChecked>(CheckedIf<kChecked>(Z[i] - zr), d));
    }
    out = sum;
    return std::isfinite(sum) && std::isfinite(divisors) && std::isfinite(dr);
  });
  return out;
}

extended SupportPieces::DProductDLower(std::int32_t r, std::int32_t lo, extended L, extended a) const {
  return Checked(Exp(L) * SumDLower(r, lo, a));
}

extended SupportPieces::DProductDUpper(std::int32_t r, std::int32_t hi, extended L, extended b) const {
  return Checked(Exp(L) * SumDUpper(r, hi, b));
}

namespace {

// The common part of both slopes: q = -S, then t = -q for the triangular
// model (n = 2) or t = q (cnt / L + 1) for the TSP model with n = -cnt / L.
extended SlopeTerm(std::int32_t cnt, bool NIsTwo, extended S, extended L) {
  const extended q = -S;
  if (NIsTwo) return -q;
  return Checked(q * Checked(Div(static_cast<extended>(cnt), L) + 1));
}

}  // namespace

extended SupportPieces::DLogLikDLower(std::int32_t lo, std::int32_t hi, bool NIsTwo, extended S, extended L, extended a,
                                      extended b) const {
  const std::int32_t cnt = hi - lo + 1;
  const extended t = SlopeTerm(cnt, NIsTwo, S, L);
  return Checked(t + Div(static_cast<extended>(cnt), Checked(b - a)));
}

extended SupportPieces::DLogLikDUpper(std::int32_t lo, std::int32_t hi, bool NIsTwo, extended S, extended L, extended a,
                                      extended b) const {
  const std::int32_t cnt = hi - lo + 1;
  const extended t = SlopeTerm(cnt, NIsTwo, S, L);
  return Checked(t - Div(static_cast<extended>(cnt), Checked(b - a)));
}

// For each k, the partner j is the first later index whose value differs from
// z_k (or hi), and v = (z_j - d z_k) / (1 - d) with d = ((z_k - a)/(z_j - a))^(k/(cnt - k))
// is the b at which LogM(k) and LogM(j) meet. The largest v is the bracket's
// upper end. A pair whose partner equals z_k (the top values tie) has no such
// b and is passed over.
extended UpperLimitOfPair(StandardisedSample Z, std::int32_t k, std::int32_t j, std::int32_t cnt, extended a) {
  const extended p = Div(static_cast<extended>(k), static_cast<extended>(cnt - k));
  const extended d = Exp(Checked(p * Ln(Div(Checked(Z[k] - a), Checked(Z[j] - a)))));
  return Div(Checked(Z[j] - Checked(d * Z[k])), Checked(1 - d));
}

extended UpperBoundLimitOf(StandardisedSample Z, std::int32_t lo, std::int32_t hi, extended a) {
  bool found = false;
  extended best = 0;
  // The partner index never decreases with k, so one pointer serves every k.
  std::int32_t j = lo;
  for (std::int32_t k = lo; k <= hi - 1; ++k) {
    if (j < k + 1) j = k + 1;
    while (Z[j] == Z[k] && j < hi) ++j;
    if (Z[j] == Z[k]) continue;
    const extended v = UpperLimitOfPair(Z, k, j, hi - lo + 1, a);
    if (!found || best < v) {
      best = v;
      found = true;
    }
  }
  if (!found) throw SampleRefusal("Estimating the bounds needs at least two distinct values");
  return best;
}

extended SupportPieces::UpperBoundLimit(std::int32_t lo, std::int32_t hi, extended a) const {
  return UpperBoundLimitOf(Standardised(), lo, hi, a);
}

}  // namespace ostrevy
