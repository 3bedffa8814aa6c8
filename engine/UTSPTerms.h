#pragma once
// Internal to the GTSP/UTSP estimator: the log-likelihood terms in their one
// order of evaluation, shared by the public routine and the gap search so that
// both give bitwise equal values for equal inputs.
#include <cmath>
#include <cstdint>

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

// The log-likelihood at threshold m with split r. lnM and ln1mM are ln m and
// ln(1 - m), read only when 0 < m < 1. AbsSum, when given, receives the sum of
// the absolute values of the terms (a scale for rounding bounds). LnW, when
// given, holds or receives the logarithm of the sixth term.
inline extended LogLikTerms(std::int32_t r, std::int32_t s, extended m, extended n1, extended n3,
                            extended alpha, extended SL, extended SR, LazyLn& lnN1, LazyLn& lnN3,
                            LazyLn& lnAlpha, extended lnM, extended ln1mM, extended* AbsSum = nullptr,
                            LnCache* LnW = nullptr) {
  const extended sx = static_cast<extended>(s);
  extended v = 0;
  extended a = 0;
  auto add = [&](extended t) {
    t = Checked(t);
    v = Checked(v + t);
    a += std::fabs(t);
  };
  if (m > 0 && m < 1) {
    add(sx * lnN1());
    add(sx * lnN3());
    add(static_cast<extended>(r) * lnAlpha());
    add(Checked(n1 - 1) * SL);
    add(Checked(n3 - 1) * SR);
    extended lw;
    if (LnW != nullptr && LnW->Done) {
      lw = LnW->Value;
    } else {
      const extended left = Checked(Checked(alpha * m) * n3);
      const extended right = Checked(Checked(1 - m) * n1);
      lw = Ln(Checked(left + right));
      if (LnW != nullptr) *LnW = LnCache{true, lw};
    }
    add(-(sx * lw));
    add(-(Checked(Checked(n1 - 1) * static_cast<extended>(r)) * lnM));
    add(-(Checked(Checked(n3 - 1) * static_cast<extended>(s - r)) * ln1mM));
  } else if (m == 0) {
    add(sx * lnN3());
    add(Checked(n3 - 1) * SR);
  } else if (m == 1) {
    add(sx * lnN1());
    add(Checked(n1 - 1) * SL);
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

// Real roots of q2 x^2 + q1 x + q0: 0, 1 (linear case, Root1) or 2 (Root1 with
// -sqrt D, Root2 with +sqrt D, unsorted). Roots not found stay 0.
inline int SolveQuadratic(extended q2, extended q1, extended q0, extended& Root1, extended& Root2) {
  Root1 = 0;
  Root2 = 0;
  const extended D = Checked(Checked(q1 * q1) - Checked(Checked(4 * q2) * q0));
  if (D < 0) return 0;
  if (q2 == 0) {
    Root1 = Div(-q0, q1);
    return 1;
  }
  const extended sq = Sqrt(D);
  const extended den = Checked(2 * q2);
  Root1 = Div(Checked(-q1 - sq), den);
  Root2 = Div(Checked(-q1 + sq), den);
  return 2;
}

inline GapCandidates CandidatesInGap(std::int32_t k, std::int32_t s, extended n1, extended n3,
                                     extended alpha) {
  GapCandidates g;
  const extended diff = Checked(n1 - Checked(alpha * n3));  // n1 - alpha n3
  if (k == 0 || k == s) {
    if (diff != 0) {
      g.C[0] = Div(n1, diff);
      g.Has[0] = true;
    }
    if (k == 0) {
      const extended d = Checked(Checked(diff * Checked(n3 - 1)) + 1);
      if (d != 0) {
        g.C[1] = Div(Checked(Checked(Checked(n3 - 1) * n1) + 1), d);
        g.Has[1] = true;
      }
    } else {
      const extended d = Checked(Checked(diff * Checked(n1 - 1)) - 1);
      if (d != 0) {
        g.C[1] = Div(Checked(Checked(n1 - 1) * n1), d);
        g.Has[1] = true;
      }
    }
    return g;
  }
  const extended kx = static_cast<extended>(k);
  const extended sx = static_cast<extended>(s);
  const extended S =
      Checked(Checked(Checked(n1 - 1) * kx) + Checked(Checked(n3 - 1) * static_cast<extended>(s - k)));
  const extended q2 = Checked(Checked(diff * S) - sx);
  const extended q1 = Checked(Checked(sx - Checked(n1 * S)) +
                              Checked(Checked(kx * Checked(n1 - 1)) * Checked(Checked(alpha * n3) - n1)));
  const extended q0 = Checked(Checked(kx * n1) * Checked(n1 - 1));
  const int roots = SolveQuadratic(q2, q1, q0, g.C[1], g.C[2]);
  g.Has[1] = roots >= 1;
  g.Has[2] = roots == 2;
  return g;
}

}  // namespace ostrevy::utsp
