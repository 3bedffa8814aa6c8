// MaxLogM and MinLogM without forming every candidate's sum afresh.
//
// With the bounds fixed, the log product at the threshold Z[r] is
//   sum_{i<r} ln(Z[i] - Lower) - (r - lo) ln(Z[r] - Lower)
//   + sum_{i>r} ln(Upper - Z[i]) - (hi - r) ln(Upper - Z[r]),
// so running sums of the logarithms give every candidate in O(s) logarithms.
// These screening values differ from the candidate-by-candidate sums by
// rounding only, within a bound computed for each candidate. Every candidate
// that could still be the winner under that bound is then formed afresh, term
// by term as LogM / LogMAt form it, and compared in the original order with
// the original strict comparisons. So the winner, its index and the returned
// value are exactly those of the candidate-by-candidate form.
#include "engine/LogMFast.h"

#include <cmath>
#include <limits>
#include <unordered_map>

#include "engine/GlobUnit.h"

namespace ostrevy {
namespace {

constexpr extended kLn2 = 0.693147180559945309417232121458176568L;

// ln x in double precision for the screening, when x lies in [2^-8000,
// 2^8000]; false otherwise. Inside that range every quotient of two
// differences is a normal extended number, so no term of the sums formed
// afresh can overflow, underflow or fault. A sample with a difference outside
// it (including 0, a negative value or NaN, which fault) takes the
// candidate-by-candidate path instead. The error of l is at most about
// 2^-52 (1 + |ln x|); the screening bound allows four times that.
inline bool ScreenLn(extended x, double& l) {
  if (x >= 0x1p-1000L && x <= 0x1p1000L) {
    l = std::log(static_cast<double>(x));
    return true;
  }
  if (!(x >= 0x1p-8000L && x <= 0x1p8000L)) return false;
  int e = 0;
  const extended m = std::frexp(x, &e);
  l = static_cast<double>(std::log(static_cast<double>(m)) + static_cast<extended>(e) * kLn2);
  return true;
}

// Factor c_n of the per-candidate bound (mag + n) * c_n on
// |screening value - candidate-by-candidate value|, where n is the number of
// sample values and mag the sum of the magnitudes of the logarithms that make
// up the screening value (which also bounds the sum of the terms' magnitudes).
//   screening logarithms:                  eta (n + mag),  eta = 2^-50
//   screening sums and products in double: (n + 4) ud mag, ud = 2^-53
//   the sum formed afresh in extended:     (n + 4) u mag + 1.01 n u, u = 2^-64
//                                          (quotient rounding, ln to 2 ulp, summation)
// The total is below (eta + (n + 4) (ud + u)) (mag + n); the factor 2 covers
// the rounding of the bound itself and of the screening comparisons.
double BoundFactor(std::int32_t n) {
  constexpr double ud = 0x1p-53;
  constexpr double u = 0x1p-64;
  constexpr double eta = 0x1p-50;
  return 2 * (eta + (static_cast<double>(n) + 4) * (ud + u));
}

// The sum of LogM (threshold Z[r], left lo..r-1, right r+1..hi) or LogMAt
// (threshold M, left lo..k, right k+1..hi) on a screened sample, where no term
// can fault: the same operations in the same order without the checks, hence
// the same value.
extended PlainSum(const TGlobForm& g, std::int32_t lo, std::int32_t leftEnd, std::int32_t rightBegin,
                  std::int32_t hi, extended threshold, extended Lower, extended Upper) {
  const auto& Z = g.Z;
  extended sum = 0;
  const extended d1 = threshold - Lower;
  for (std::int32_t i = lo; i <= leftEnd; ++i) sum += std::log((Z[i] - Lower) / d1);
  const extended d2 = Upper - threshold;
  for (std::int32_t i = rightBegin; i <= hi; ++i) sum += std::log((Upper - Z[i]) / d2);
  return sum;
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

// ---- TLowerBoundSums ----

TLowerBoundSums::TLowerBoundSums(const TGlobForm& engine, std::int32_t lo, std::int32_t hi,
                                 extended Lower) {
  Reset(engine, lo, hi, Lower);
}

void TLowerBoundSums::Reset(const TGlobForm& engine, std::int32_t lo, std::int32_t hi, extended Lower) {
  engine_ = &engine;
  lo_ = lo;
  hi_ = hi;
  lower_ = Lower;
  screenable_ = false;
  runStarts_.clear();
  const std::int32_t n = hi - lo + 1;
  if (n <= 0) return;
  const auto& Z = engine.Z;
  lnLeft_.resize(n);
  sumLeft_.resize(n + 1);
  magLeft_.resize(n + 1);
  sumLeft_[0] = 0;
  magLeft_[0] = 0;
  for (std::int32_t j = 0; j < n; ++j) {
    double l = 0;
    if (!ScreenLn(Z[lo + j] - Lower, l)) return;
    lnLeft_[j] = l;
    sumLeft_[j + 1] = sumLeft_[j] + l;
    magLeft_[j + 1] = magLeft_[j] + std::fabs(l);
  }
  screenable_ = true;
  // Equal neighbours give bitwise equal log products (the terms between them
  // are ln 1 = 0), so only the first index of a run can win.
  for (std::int32_t j = 0; j < n; ++j)
    if (j == 0 || Z[lo + j] != Z[lo + j - 1]) runStarts_.push_back(j);
  value_.resize(runStarts_.size());
  bound_.resize(runStarts_.size());
}

TLowerBoundSums::Enclosure TLowerBoundSums::EncloseMaxLogM(extended Upper) const {
  Enclosure e;
  auto literal = [&] {
    e.low = e.high = LiteralMaxLogM(*engine_, lo_, hi_, lower_, Upper, e.R);
    e.exact = true;
    return e;
  };
  if (!screenable_) return literal();
  const auto& Z = engine_->Z;
  const std::int32_t n = hi_ - lo_ + 1;

  // Screening values of the run starts, right to left with the suffix sums.
  const double c = BoundFactor(n);
  double sumRight = 0;  // sum of ln(Upper - Z[i]) over offsets above j
  double magRight = 0;
  std::size_t k = runStarts_.size();
  for (std::int32_t j = n - 1; j >= 0; --j) {
    double l2 = 0;
    if (!ScreenLn(Upper - Z[lo_ + j], l2)) return literal();
    if (k > 0 && runStarts_[k - 1] == j) {
      --k;
      const double l1 = lnLeft_[j];
      const double below = j, above = n - 1 - j;
      value_[k] = (sumLeft_[j] - below * l1) + (sumRight - above * l2);
      const double mag = magLeft_[j] + below * std::fabs(l1) + magRight + above * std::fabs(l2);
      bound_[k] = (mag + n) * c;
    }
    sumRight += l2;
    magRight += std::fabs(l2);
  }

  // No candidate whose value plus bound falls below the best guaranteed value
  // can win.
  double floor = -std::numeric_limits<double>::infinity();
  for (std::size_t i = 0; i < runStarts_.size(); ++i)
    if (value_[i] - bound_[i] > floor) floor = value_[i] - bound_[i];
  std::size_t first = runStarts_.size();
  std::size_t count = 0;
  for (std::size_t i = 0; i < runStarts_.size(); ++i)
    if (value_[i] + bound_[i] >= floor) {
      if (count++ == 0) first = i;
    }

  // A single candidate left is the winner; its sum lies within its bound of
  // the screening value (twice the bound, for the rounding of the ends).
  if (count == 1) {
    e.R = lo_ + runStarts_[first];
    const extended v = value_[first];
    const extended w = 2 * static_cast<extended>(bound_[first]);
    e.low = v - w;
    e.high = v + w;
    e.exact = false;
    return e;
  }

  // Otherwise the candidates left are formed afresh and compared in the
  // original order.
  bool have = false;
  extended best = 0;
  std::int32_t bestR = lo_;
  for (std::size_t i = first; i < runStarts_.size(); ++i) {
    if (!(value_[i] + bound_[i] >= floor)) continue;
    const std::int32_t r = lo_ + runStarts_[i];
    const extended v = PlainSum(*engine_, lo_, r - 1, r + 1, hi_, Z[r], lower_, Upper);
    if (!have || best < v) {
      best = v;
      bestR = r;
      have = true;
    }
  }
  e.R = bestR;
  e.low = e.high = best;
  e.exact = true;
  return e;
}

extended TLowerBoundSums::MaxLogM(extended Upper, std::int32_t& R) const {
  const Enclosure e = EncloseMaxLogM(Upper);
  R = e.R;
  if (e.exact) return e.low;
  return PlainSum(*engine_, lo_, R - 1, R + 1, hi_, engine_->Z[R], lower_, Upper);
}

// ---- TUnitIntervalSums ----

void TUnitIntervalSums::Reset(const TGlobForm& engine, std::int32_t s) {
  engine_ = &engine;
  s_ = s;
  screenable_ = false;
  if (s < 1) return;
  const auto& Z = engine.Z;
  for (auto* v : {&lnZ_, &ln1Z_, &left_, &magL_, &right_, &magR_, &value_, &bound_}) v->resize(s + 1);
  runStart_.resize(s + 1);
  left_[0] = magL_[0] = 0;
  for (std::int32_t i = 1; i <= s; ++i) {
    double l = 0, l1 = 0;
    if (!ScreenLn(Z[i], l) || !ScreenLn(1 - Z[i], l1)) return;
    lnZ_[i] = l;
    ln1Z_[i] = l1;
    left_[i] = left_[i - 1] + l;
    magL_[i] = magL_[i - 1] + std::fabs(l);
    runStart_[i] = (i > 1 && Z[i] == Z[i - 1]) ? runStart_[i - 1] : i;
  }
  right_[s] = magR_[s] = 0;
  for (std::int32_t j = s - 1; j >= 0; --j) {
    right_[j] = right_[j + 1] + ln1Z_[j + 1];
    magR_[j] = magR_[j + 1] + std::fabs(ln1Z_[j + 1]);
  }
  screenable_ = true;
}

extended TUnitIntervalSums::MaxLogM(std::int32_t& R) const {
  const TGlobForm& g = *engine_;
  const std::int32_t s = s_;
  if (!screenable_) return LiteralMaxLogM(g, 1, s, 0, 1, R);
  const double c = BoundFactor(s);
  // Screening values of the run starts; only the first index of a run can win.
  double floor = -std::numeric_limits<double>::infinity();
  for (std::int32_t r = 1; r <= s; ++r) {
    if (runStart_[r] != r) continue;
    const double below = r - 1, above = s - r;
    value_[r] = (left_[r - 1] - below * lnZ_[r]) + (right_[r] - above * ln1Z_[r]);
    const double mag = magL_[r - 1] + below * std::fabs(lnZ_[r]) + magR_[r] + above * std::fabs(ln1Z_[r]);
    bound_[r] = (mag + s) * c;
    if (value_[r] - bound_[r] > floor) floor = value_[r] - bound_[r];
  }
  bool have = false;
  extended best = 0;
  std::int32_t bestR = 1;
  for (std::int32_t r = 1; r <= s; ++r) {
    if (runStart_[r] != r || !(value_[r] + bound_[r] >= floor)) continue;
    const extended v = PlainSum(g, 1, r - 1, r + 1, s, g.Z[r], 0, 1);
    if (!have || best < v) {
      best = v;
      bestR = r;
      have = true;
    }
  }
  R = bestR;
  return best;
}

extended TUnitIntervalSums::MinLogM(std::int32_t& K, extended& M) const {
  const TGlobForm& g = *engine_;
  const std::int32_t s = s_;
  if (!screenable_) return LiteralMinLogM(g, 1, s, 0, 1, K, M);
  const auto& Z = g.Z;

  // The candidate at position r = 0..s, chosen by the same tests in the same
  // order as the candidate-by-candidate form: the threshold 0 (r = 0), the
  // threshold 1 (r = s), a sample value Z[j] (j = r or r + 1), or q = r / s.
  struct Choice {
    std::int32_t j;  // sample index, 0 when the threshold is 0, 1 or q
    extended q;
  };
  auto choose = [&](std::int32_t r) {
    const extended q = static_cast<extended>(r) / static_cast<extended>(s);
    std::int32_t j = 0;
    if (r > 0 && r < s) {
      if (Z[r] > q) j = r;
      if (Z[r + 1] < q) j = r + 1;
    }
    return Choice{j, q};
  };

  const double c = BoundFactor(s);
  double ceiling = std::numeric_limits<double>::infinity();
  for (std::int32_t r = 0; r <= s; ++r) {
    double value = 0, mag = 0;
    if (r == 0) {
      value = right_[0];
      mag = magR_[0];
    } else if (r == s) {
      value = left_[s];
      mag = magL_[s];
    } else {
      const Choice ch = choose(r);
      if (ch.j != 0) {
        const std::int32_t j = ch.j;
        const double below = j - 1, above = s - j;
        value = (left_[j - 1] - below * lnZ_[j]) + (right_[j] - above * ln1Z_[j]);
        mag = magL_[j - 1] + below * std::fabs(lnZ_[j]) + magR_[j] + above * std::fabs(ln1Z_[j]);
      } else {
        double lq = 0, l1q = 0;
        ScreenLn(ch.q, lq);  // q and 1 - q lie in [1/s, 1)
        ScreenLn(1 - ch.q, l1q);
        const double below = r, above = s - r;
        value = (left_[r] - below * lq) + (right_[r] - above * l1q);
        mag = magL_[r] + below * std::fabs(lq) + magR_[r] + above * std::fabs(l1q);
      }
    }
    value_[r] = value;
    bound_[r] = (mag + s) * c;
    if (value + bound_[r] < ceiling) ceiling = value + bound_[r];
  }

  // Log products at sample values, formed afresh once per run of equal values.
  std::unordered_map<std::int32_t, extended> atSample;
  bool have = false;
  extended best = 0;
  for (std::int32_t r = 0; r <= s; ++r) {
    if (!(value_[r] - bound_[r] <= ceiling)) continue;
    extended v = 0, threshold = 0;
    if (r == 0) {
      v = PlainSum(g, 1, 0, 1, s, 0, 0, 1);
      threshold = 0;
    } else if (r == s) {
      v = PlainSum(g, 1, s, s + 1, s, 1, 0, 1);
      threshold = 1;
    } else {
      const Choice ch = choose(r);
      if (ch.j != 0) {
        const std::int32_t first = runStart_[ch.j];
        auto it = atSample.find(first);
        if (it == atSample.end()) it = atSample.emplace(first, PlainSum(g, 1, first - 1, first + 1, s, Z[first], 0, 1)).first;
        v = it->second;
        threshold = Z[ch.j];
      } else {
        v = PlainSum(g, 1, r, r + 1, s, ch.q, 0, 1);
        threshold = ch.q;
      }
    }
    if (!have || best > v) {
      best = v;
      M = threshold;
      K = r;
      have = true;
    }
  }
  return best;
}

extended FastMinLogM(const TGlobForm& engine, std::int32_t lo, std::int32_t hi, extended Lower,
                     extended Upper, std::int32_t& K, extended& M) {
  // The estimators call it with lo = 1, Lower = 0 and Upper = 1 only.
  if (lo != 1 || Lower != 0 || Upper != 1 || hi < 1) return LiteralMinLogM(engine, lo, hi, Lower, Upper, K, M);
  // Storage kept between calls: fresh pages for every call cost more than the
  // arithmetic.
  static thread_local TUnitIntervalSums sums;
  sums.Reset(engine, hi);
  return sums.MinLogM(K, M);
}

}  // namespace ostrevy
