#pragma once
// Internal to the GTSP/UTSP estimator: the log-likelihood terms in their one
// order of evaluation, shared by the public routine and the gap search so that
// both give bitwise equal values for equal inputs.
#include <cmath>
#include <cstdint>
#include <limits>

#include "engine/Faults.h"
#include "text/Extended.h"

namespace ostrevy::utsp {

// A logarithm taken on first use. The search takes ln n1, ln n3 and ln alpha
// once per iteration; taking them lazily makes a fault (a negative n1, say)
// surface at the same evaluation as when each call takes its own logarithms.
class LazyLn {
 public:
  explicit LazyLn(extended x) : x_(x) {}
  extended operator()() {
    if (!done_) {
      v_ = Ln(x_);
      done_ = true;
    }
    return v_;
  }

 private:
  extended x_;
  extended v_ = 0;
  bool done_ = false;
};

// ln(alpha m n3 + (1 - m) n1) kept for a second evaluation at the same m and
// parameters (the observation that closes one gap opens the next).
struct LnCache {
  bool Done = false;
  extended Value = 0;
};

// Arithmetic in the two modes of engine/Faults.h (CheckedIf and friends),
// with bitwise equal results. Unchecked, these routines test the values they
// compare or drop and report whether every step was finite; BestInGap then
// runs the work again checked.
inline bool Finite(extended x) { return std::isfinite(x); }

// The log-likelihood at threshold m with split r. lnM and ln1mM are ln m and
// ln(1 - m), read only when 0 < m < 1. AbsSum, when given, receives the sum of
// the absolute values of the terms (a scale for rounding bounds). LnW, when
// given, holds or receives the logarithm of the sixth term. Unchecked, the
// result is NaN where the checked evaluation would fault at + - *.
template <bool kChecked = true>
inline extended LogLikTerms(std::int32_t r, std::int32_t s, extended m, extended n1, extended n3,
                            extended alpha, extended SL, extended SR, LazyLn& lnN1, LazyLn& lnN3,
                            LazyLn& lnAlpha, extended lnM, extended ln1mM, extended* AbsSum = nullptr,
                            LnCache* LnW = nullptr) {
  const extended sx = static_cast<extended>(s);
  extended v = 0;
  extended a = 0;
  auto add = [&](extended t) {
    t = CheckedIf<kChecked>(t);
    v = CheckedIf<kChecked>(v + t);
    a += std::fabs(t);
  };
  if (m > 0 && m < 1) {
    // The logarithms of n1, n3 and alpha come before any step that could
    // overflow, so unchecked they raise their faults in the same place.
    add(sx * lnN1());
    add(sx * lnN3());
    add(static_cast<extended>(r) * lnAlpha());
    add(CheckedIf<kChecked>(n1 - 1) * SL);
    add(CheckedIf<kChecked>(n3 - 1) * SR);
    extended lw;
    if (LnW != nullptr && LnW->Done) {
      lw = LnW->Value;
    } else {
      const extended left = CheckedIf<kChecked>(CheckedIf<kChecked>(alpha * m) * n3);
      const extended right = CheckedIf<kChecked>(CheckedIf<kChecked>(1 - m) * n1);
      const extended w = CheckedIf<kChecked>(left + right);
      if (!kChecked && !(Finite(v) && Finite(w))) return std::numeric_limits<extended>::quiet_NaN();
      lw = Ln(w);
      if (LnW != nullptr) *LnW = LnCache{true, lw};
    }
    add(-(sx * lw));
    add(-(CheckedIf<kChecked>(CheckedIf<kChecked>(n1 - 1) * static_cast<extended>(r)) * lnM));
    add(-(CheckedIf<kChecked>(CheckedIf<kChecked>(n3 - 1) * static_cast<extended>(s - r)) * ln1mM));
  } else if (m == 0) {
    add(sx * lnN3());
    add(CheckedIf<kChecked>(n3 - 1) * SR);
  } else if (m == 1) {
    add(sx * lnN1());
    add(CheckedIf<kChecked>(n1 - 1) * SL);
  }
  // else m lies outside [0, 1]: the value is 0.
  if (AbsSum != nullptr) *AbsSum = a;
  return v;
}

// Candidate thresholds of gap k (c1, c2, c3 in this order); Has[j] says
// whether slot j holds a value. Formulas as the estimator defines them; they
// are not the exact stationary points, the evaluation decides.
struct GapCandidates {
  extended C[3] = {0, 0, 0};
  bool Has[3] = {false, false, false};
};

// Real roots of q2 x^2 + q1 x + q0 with D = q1^2 - 4 q2 q0: 0, 1 (linear case,
// Root1) or 2 (Root1 with -sqrt D, Root2 with +sqrt D, unsorted). Roots not
// found stay 0.
// Unchecked, Finite says whether every step was finite.
template <bool kChecked>
inline int RootsOf(extended q2, extended q1, extended q0, extended D, extended& Root1, extended& Root2,
                   bool& Finite_) {
  Root1 = 0;
  Root2 = 0;
  Finite_ = true;
  if (D < 0) return 0;
  if (q2 == 0) {
    Root1 = DivCheckedIf<kChecked>(-q0, q1);
    Finite_ = Finite(Root1);
    return 1;
  }
  const extended sq = Sqrt(D);
  const extended den = CheckedIf<kChecked>(2 * q2);
  const extended a1 = CheckedIf<kChecked>(-q1 - sq);
  if (!kChecked && !(Finite(den) && Finite(a1))) {
    Finite_ = false;
    return 0;
  }
  Root1 = DivCheckedIf<kChecked>(a1, den);
  const extended a2 = CheckedIf<kChecked>(-q1 + sq);
  Root2 = DivCheckedIf<kChecked>(a2, den);
  Finite_ = Finite(Root1) && Finite(a2) && Finite(Root2);
  return 2;
}

template <bool kChecked>
inline extended Discriminant(extended q2, extended q1, extended q0) {
  return CheckedIf<kChecked>(CheckedIf<kChecked>(q1 * q1) - CheckedIf<kChecked>(CheckedIf<kChecked>(4 * q2) * q0));
}

inline int SolveQuadratic(extended q2, extended q1, extended q0, extended& Root1, extended& Root2) {
  bool finite = true;
  return RootsOf<true>(q2, q1, q0, Discriminant<true>(q2, q1, q0), Root1, Root2, finite);
}

// Fills g with the candidates of gap k. Unchecked, returns false where the
// checked computation would fault at + - * or at an overflowing quotient.
template <bool kChecked = true>
inline bool CandidatesInGap(std::int32_t k, std::int32_t s, extended n1, extended n3, extended alpha,
                            GapCandidates& g) {
  g = GapCandidates{};
  const extended diff = CheckedIf<kChecked>(n1 - CheckedIf<kChecked>(alpha * n3));  // n1 - alpha n3
  if (k == 0 || k == s) {
    extended d = 0, num = 0;
    if (diff != 0) {
      g.C[0] = DivCheckedIf<kChecked>(n1, diff);
      g.Has[0] = true;
    }
    if (k == 0) {
      d = CheckedIf<kChecked>(CheckedIf<kChecked>(diff * CheckedIf<kChecked>(n3 - 1)) + 1);
      if (d != 0) {
        num = CheckedIf<kChecked>(CheckedIf<kChecked>(CheckedIf<kChecked>(n3 - 1) * n1) + 1);
        g.C[1] = DivCheckedIf<kChecked>(num, d);
        g.Has[1] = true;
      }
    } else {
      d = CheckedIf<kChecked>(CheckedIf<kChecked>(diff * CheckedIf<kChecked>(n1 - 1)) - 1);
      if (d != 0) {
        num = CheckedIf<kChecked>(CheckedIf<kChecked>(n1 - 1) * n1);
        g.C[1] = DivCheckedIf<kChecked>(num, d);
        g.Has[1] = true;
      }
    }
    // No quotient here can fault but by overflow: test everything at the end.
    return kChecked || (Finite(diff) && Finite(d) && Finite(num) && Finite(g.C[0]) && Finite(g.C[1]));
  }
  const extended kx = static_cast<extended>(k);
  const extended sx = static_cast<extended>(s);
  const extended S = CheckedIf<kChecked>(CheckedIf<kChecked>(CheckedIf<kChecked>(n1 - 1) * kx) +
                                  CheckedIf<kChecked>(CheckedIf<kChecked>(n3 - 1) * static_cast<extended>(s - k)));
  const extended q2 = CheckedIf<kChecked>(CheckedIf<kChecked>(diff * S) - sx);
  const extended q1 = CheckedIf<kChecked>(
      CheckedIf<kChecked>(sx - CheckedIf<kChecked>(n1 * S)) +
      CheckedIf<kChecked>(CheckedIf<kChecked>(kx * CheckedIf<kChecked>(n1 - 1)) * CheckedIf<kChecked>(CheckedIf<kChecked>(alpha * n3) - n1)));
  const extended q0 = CheckedIf<kChecked>(CheckedIf<kChecked>(kx * n1) * CheckedIf<kChecked>(n1 - 1));
  const extended D = Discriminant<kChecked>(q2, q1, q0);
  // The square root and the linear quotient can fault: their arguments first.
  if (!kChecked && !(Finite(q2) && Finite(q1) && Finite(q0) && Finite(D))) return false;
  bool finite = true;
  const int roots = RootsOf<kChecked>(q2, q1, q0, D, g.C[1], g.C[2], finite);
  g.Has[1] = roots >= 1;
  g.Has[2] = roots == 2;
  return kChecked || finite;
}

}  // namespace ostrevy::utsp
