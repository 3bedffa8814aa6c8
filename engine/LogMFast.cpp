// MaxLogM and MinLogM without forming every candidate's sum afresh.
//
// With the bounds fixed, the log product at the threshold Z[r] is
//   sum_{i<r} ln(Z[i] - Lower) - (r - lo) ln(Z[r] - Lower)
//   + sum_{i>r} ln(Upper - Z[i]) - (hi - r) ln(Upper - Z[r]),
// so running sums of the logarithms give every candidate in O(s) logarithms.
// These screening values differ from the candidate-by-candidate sums by
// rounding only, within a bound computed for each candidate. Every candidate
// that could still be the winner under that bound is then formed afresh with
// LogM / LogMAt and compared in the original order with the original strict
// comparisons, so the winner, its index and the returned value are exactly
// those of the candidate-by-candidate form.
#include "engine/LogMFast.h"

#include <cmath>
#include <limits>
#include <unordered_map>

#include "engine/GlobUnit.h"

namespace ostrevy {
namespace {

// Differences inside [2^-8000, 2^8000]: every quotient of two of them is a
// normal extended number, so no term overflows, underflows or faults. A
// sample with a difference outside this range (including 0, a negative value
// or NaN, which fault) takes the candidate-by-candidate path instead.
bool Screenable(extended d) { return d >= 0x1p-8000L && d <= 0x1p8000L; }

constexpr extended kLn2 = 0.693147180559945309417232121458176568L;

// ln x to double accuracy for x in the screening range. Its error is at most
// about 2^-52 (1 + |ln x|); the screening bound allows four times that.
extended ScreenLn(extended x) {
  if (x >= 0x1p-1000L && x <= 0x1p1000L) return std::log(static_cast<double>(x));
  int e = 0;
  const extended m = std::frexp(x, &e);
  return static_cast<extended>(std::log(static_cast<double>(m))) + static_cast<extended>(e) * kLn2;
}

// Factor c_n of the per-candidate bound (mag + n) * c_n on
// |screening value - candidate-by-candidate value|, where n is the number of
// sample values and mag the sum of the magnitudes of the logarithms that make
// up the screening value (which also bounds the sum of the terms' magnitudes).
//   screening logarithms:       eta (n + mag),       eta = 2^-50
//   screening sums and products: (n + 3) u mag,       u = 2^-64
//   the sum formed afresh:       (n + 4) u mag + 1.01 n u
//                                (quotient rounding, ln to 2 ulp, summation)
// The total is below (eta + (2n + 8) u) (mag + n); the factor 2 covers the
// rounding of the bound itself and of the screening comparisons.
extended BoundFactor(std::int32_t n) {
  constexpr extended u = 0x1p-64L;
  constexpr extended eta = 0x1p-50L;
  return 2 * (eta + (2 * static_cast<extended>(n) + 8) * u);
}

// The candidate-by-candidate forms, for samples the screening does not cover.
extended LiteralMaxLogM(const TGlobForm& g, std::int32_t lo, std::int32_t hi, extended Lower,
                        extended Upper, std::int32_t& R) {
  extended best = g.LogM(lo, lo, hi, Lower, Upper);
  R = lo;
  for (std::int32_t r = lo + 1; r <= hi; ++r) {
    const extended v = g.LogM(r, lo, hi, Lower, Upper);
    if (best < v) {
      best = v;
      R = r;
    }
  }
  return best;
}

extended LiteralMinLogM(const TGlobForm& g, std::int32_t lo, std::int32_t hi, extended Lower,
                        extended Upper, std::int32_t& K, extended& M) {
  const std::int32_t s = hi;
  const auto& Z = g.Z;
  extended best = g.LogMAt(0, lo, s, 0, Lower, Upper);
  K = 0;
  M = 0;
  for (std::int32_t r = 1; r <= s; ++r) {
    const extended q = Div(static_cast<extended>(r), static_cast<extended>(s));
    extended v = 0;
    extended c = 0;
    if (r == s) {
      v = g.LogMAt(s, lo, s, q, Lower, Upper);
      c = 1;
    } else {
      if (Z[r] > q) {
        v = g.LogM(r, lo, s, Lower, Upper);
        c = Z[r];
      }
      if (Z[r + 1] < q) {
        v = g.LogM(r + 1, lo, s, Lower, Upper);
        c = Z[r + 1];
      }
      if (!(Z[r] > q) && !(Z[r + 1] < q)) {
        v = g.LogMAt(r, lo, s, q, Lower, Upper);
        c = q;
      }
    }
    if (best > v) {
      best = v;
      M = c;
      K = r;
    }
  }
  return best;
}

}  // namespace

TLowerBoundSums::TLowerBoundSums(const TGlobForm& engine, std::int32_t lo, std::int32_t hi,
                                 extended Lower)
    : engine_(engine), lo_(lo), hi_(hi), lower_(Lower) {
  const std::int32_t n = hi - lo + 1;
  if (n <= 0) return;
  const auto& Z = engine.Z;
  for (std::int32_t j = 0; j < n; ++j)
    if (!Screenable(Z[lo + j] - Lower)) return;
  screenable_ = true;
  lnLeft_.resize(n);
  sumLeft_.resize(n + 1);
  magLeft_.resize(n + 1);
  sumLeft_[0] = 0;
  magLeft_[0] = 0;
  for (std::int32_t j = 0; j < n; ++j) {
    const extended l = ScreenLn(Z[lo + j] - Lower);
    lnLeft_[j] = l;
    sumLeft_[j + 1] = sumLeft_[j] + l;
    magLeft_[j + 1] = magLeft_[j] + std::fabs(l);
  }
  // Equal neighbours give bitwise equal log products (the terms between them
  // are ln 1 = 0), so only the first index of a run can win.
  for (std::int32_t j = 0; j < n; ++j)
    if (j == 0 || Z[lo + j] != Z[lo + j - 1]) runStarts_.push_back(j);
  value_.resize(runStarts_.size());
  bound_.resize(runStarts_.size());
}

extended TLowerBoundSums::MaxLogM(extended Upper, std::int32_t& R) const {
  if (!screenable_) return LiteralMaxLogM(engine_, lo_, hi_, lower_, Upper, R);
  const auto& Z = engine_.Z;
  const std::int32_t n = hi_ - lo_ + 1;
  for (std::int32_t j = 0; j < n; ++j)
    if (!Screenable(Upper - Z[lo_ + j])) return LiteralMaxLogM(engine_, lo_, hi_, lower_, Upper, R);

  // Screening values of the run starts, right to left with the suffix sums.
  const extended c = BoundFactor(n);
  extended sumRight = 0;  // sum of ln(Upper - Z[i]) over offsets above j
  extended magRight = 0;
  std::size_t k = runStarts_.size();
  for (std::int32_t j = n - 1; j >= 0; --j) {
    const extended l2 = ScreenLn(Upper - Z[lo_ + j]);
    if (k > 0 && runStarts_[k - 1] == j) {
      --k;
      const extended l1 = lnLeft_[j];
      const extended above = static_cast<extended>(n - 1 - j);
      value_[k] = (sumLeft_[j] - j * l1) + (sumRight - above * l2);
      const extended mag = magLeft_[j] + j * std::fabs(l1) + magRight + above * std::fabs(l2);
      bound_[k] = (mag + n) * c;
    }
    sumRight += l2;
    magRight += std::fabs(l2);
  }

  // No candidate whose value plus bound falls below the best guaranteed value
  // can win; the others are formed afresh and compared in the original order.
  extended floor = -std::numeric_limits<extended>::infinity();
  for (std::size_t i = 0; i < runStarts_.size(); ++i) floor = std::fmax(floor, value_[i] - bound_[i]);
  bool have = false;
  extended best = 0;
  std::int32_t bestR = lo_;
  for (std::size_t i = 0; i < runStarts_.size(); ++i) {
    if (!(value_[i] + bound_[i] >= floor)) continue;
    const std::int32_t r = lo_ + runStarts_[i];
    const extended v = engine_.LogM(r, lo_, hi_, lower_, Upper);
    if (!have || best < v) {
      best = v;
      bestR = r;
      have = true;
    }
  }
  R = bestR;
  return best;
}

extended FastMinLogM(const TGlobForm& g, std::int32_t lo, std::int32_t hi, extended Lower,
                     extended Upper, std::int32_t& K, extended& M) {
  // The estimators call it with lo = 1, Lower = 0 and Upper = 1 only.
  const std::int32_t s = hi;
  if (lo != 1 || Lower != 0 || Upper != 1 || s < 1) return LiteralMinLogM(g, lo, hi, Lower, Upper, K, M);
  const auto& Z = g.Z;
  for (std::int32_t i = 1; i <= s; ++i)
    if (!Screenable(Z[i]) || !Screenable(1 - Z[i])) return LiteralMinLogM(g, lo, hi, Lower, Upper, K, M);

  // lnZ[i] = ln Z[i], ln1Z[i] = ln(1 - Z[i]); left[j] and magL[j] sum lnZ over
  // 1..j, right[j] and magR[j] sum ln1Z over j+1..s.
  std::vector<extended> lnZ(s + 2), ln1Z(s + 2), left(s + 1), magL(s + 1), right(s + 1), magR(s + 1);
  std::vector<std::int32_t> runStart(s + 1);
  left[0] = magL[0] = 0;
  for (std::int32_t i = 1; i <= s; ++i) {
    lnZ[i] = ScreenLn(Z[i]);
    ln1Z[i] = ScreenLn(1 - Z[i]);
    left[i] = left[i - 1] + lnZ[i];
    magL[i] = magL[i - 1] + std::fabs(lnZ[i]);
    runStart[i] = (i > 1 && Z[i] == Z[i - 1]) ? runStart[i - 1] : i;
  }
  right[s] = magR[s] = 0;
  for (std::int32_t j = s - 1; j >= 0; --j) {
    right[j] = right[j + 1] + ln1Z[j + 1];
    magR[j] = magR[j + 1] + std::fabs(ln1Z[j + 1]);
  }

  // One candidate per position r = 0..s, chosen by the same tests in the same
  // order as the candidate-by-candidate form.
  enum class Kind : std::uint8_t { Below, AtSample, AtFraction, Above };
  struct Candidate {
    Kind kind;
    std::int32_t index;  // the sample index for AtSample
    extended q;          // the fraction r/s for AtFraction
    extended c;          // the threshold kept if it wins
    extended value;
    extended bound;
  };
  const extended cf = BoundFactor(s);
  std::vector<Candidate> cands(s + 1);
  cands[0] = {Kind::Below, 0, 0, 0, right[0], (magR[0] + s) * cf};
  for (std::int32_t r = 1; r <= s; ++r) {
    const extended q = static_cast<extended>(r) / static_cast<extended>(s);
    Candidate& cd = cands[r];
    if (r == s) {
      cd = {Kind::Above, 0, q, 1, left[s], (magL[s] + s) * cf};
      continue;
    }
    std::int32_t j = 0;
    if (Z[r] > q) j = r;
    if (Z[r + 1] < q) j = r + 1;
    if (j != 0) {
      const extended below = static_cast<extended>(j - 1), above = static_cast<extended>(s - j);
      const extended value = (left[j - 1] - below * lnZ[j]) + (right[j] - above * ln1Z[j]);
      const extended mag = magL[j - 1] + below * std::fabs(lnZ[j]) + magR[j] + above * std::fabs(ln1Z[j]);
      cd = {Kind::AtSample, j, q, Z[j], value, (mag + s) * cf};
    } else {
      const extended lq = ScreenLn(q), l1q = ScreenLn(1 - q);
      const extended below = static_cast<extended>(r), above = static_cast<extended>(s - r);
      const extended value = (left[r] - below * lq) + (right[r] - above * l1q);
      const extended mag = magL[r] + below * std::fabs(lq) + magR[r] + above * std::fabs(l1q);
      cd = {Kind::AtFraction, 0, q, q, value, (mag + s) * cf};
    }
  }

  extended ceiling = std::numeric_limits<extended>::infinity();
  for (const Candidate& cd : cands) ceiling = std::fmin(ceiling, cd.value + cd.bound);

  // Log products at sample values, formed afresh once per run of equal values.
  std::unordered_map<std::int32_t, extended> atSample;
  bool have = false;
  extended best = 0;
  for (std::int32_t r = 0; r <= s; ++r) {
    const Candidate& cd = cands[r];
    if (!(cd.value - cd.bound <= ceiling)) continue;
    extended v = 0;
    switch (cd.kind) {
      case Kind::Below: v = g.LogMAt(0, lo, s, 0, Lower, Upper); break;
      case Kind::Above: v = g.LogMAt(s, lo, s, cd.q, Lower, Upper); break;
      case Kind::AtFraction: v = g.LogMAt(r, lo, s, cd.q, Lower, Upper); break;
      case Kind::AtSample: {
        const std::int32_t first = runStart[cd.index];
        auto it = atSample.find(first);
        if (it == atSample.end()) it = atSample.emplace(first, g.LogM(first, lo, s, Lower, Upper)).first;
        v = it->second;
        break;
      }
    }
    if (!have || best > v) {
      best = v;
      M = cd.c;
      K = r;
      have = true;
    }
  }
  return best;
}

}  // namespace ostrevy
