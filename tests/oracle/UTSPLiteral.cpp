/*
 * Fits the two powers, alpha and the threshold m to a sample on (0, 1) by improving them in turn.
 * The search starts from the TSP fit, then each pass solves for n1, n3 and alpha with m and its
 * split r held, and afterwards tries every gap between neighbouring values for a better m. It ends
 * when the best log-likelihood of two successive passes differs by at most 1e-9, or at the cap.
 * The sums take logarithms of Z[i] and 1 - Z[i], so the values must lie strictly between 0 and 1.
 */
#include "oracle/UTSPLiteral.h"

#include <cmath>

#include "engine/Faults.h"

namespace ostrevy::oracle {

namespace {

extended SumLogLeft(const Engine& g, std::int32_t r) {
  extended sum = 0;
  for (std::int32_t i = 1; i <= r; ++i) sum = Checked(sum + Ln(g.Z[i]));
  return sum;
}

extended SumLogRight(const Engine& g, std::int32_t r, std::int32_t s) {
  extended sum = 0;
  for (std::int32_t i = r + 1; i <= s; ++i) sum = Checked(sum + Ln(Checked(1 - g.Z[i])));
  return sum;
}

extended LeftProduct(const Engine& g, std::int32_t r, extended m) {
  extended p = 1;
  for (std::int32_t i = 1; i <= r; ++i) p = Checked(p * Div(g.Z[i], m));
  return p;
}

extended RightProduct(const Engine& g, std::int32_t r, std::int32_t s, extended m) {
  extended q = 1;
  for (std::int32_t i = r + 1; i <= s; ++i) q = Checked(q * Div(Checked(1 - g.Z[i]), Checked(1 - m)));
  return q;
}

// Gives -1 when there is no real root and -2 when q2 is zero, so a negative result can be a marker
// and not a root. Both roots are compared because a negative q2 turns their order round: q2 =
// -0.5, q1 = -1, q0 = 4 gives x1 = 2 and x2 = -4.
extended LargerRoot(extended q2, extended q1, extended q0) {
  const extended D = Checked(Checked(q1 * q1) - Checked(Checked(4 * q2) * q0));
  if (D < 0) return -1;
  if (q2 == 0) return -2;
  const extended x1 = Div(Checked(-q1 - Sqrt(D)), Checked(2 * q2));
  const extended x2 = Div(Checked(-q1 + Sqrt(D)), Checked(2 * q2));
  return x2 >= x1 ? x2 : x1;
}

// With q2 zero the equation is linear and has one root: q1 = 4, q0 = -2 gives 0.5. A double root
// is counted as two equal ones.
void QuadRoots(extended q2, extended q1, extended q0, extended& Root1, extended& Root2, int& count) {
  Root1 = 0;
  Root2 = 0;
  count = 0;
  const extended D = Checked(Checked(q1 * q1) - Checked(Checked(4 * q2) * q0));
  if (D < 0) return;
  if (q2 == 0) {
    Root1 = Div(-q0, q1);
    count = 1;
    return;
  }
  Root1 = Div(Checked(-q1 - Sqrt(D)), Checked(2 * q2));
  Root2 = Div(Checked(-q1 + Sqrt(D)), Checked(2 * q2));
  count = 2;
}

// Setting the log-likelihood's derivative in n1 to zero and clearing the denominators gives this
// quadratic, where L is the sum of ln(Z[i] / m) over the left part. For m inside (0, 1), positive
// n3 and alpha and a negative L, the roots have opposite signs, so the larger one is the positive
// power.
extended NextN1(std::int32_t s, extended m, extended n3, extended alpha, extended L) {
  return LargerRoot(Checked(L * Checked(1 - m)), Checked(L * Checked(Checked(alpha * m) * n3)),
                    Checked(Checked(Checked(alpha * m) * n3) * s));
}

extended NextN3(std::int32_t s, extended m, extended n1, extended alpha, extended L) {
  return LargerRoot(Checked(L * Checked(alpha * m)), Checked(L * Checked(Checked(1 - m) * n1)),
                    Checked(Checked(Checked(1 - m) * n1) * s));
}

// Zero of the derivative in alpha, with the powers held. For r = 3, s = 4, m = 0.5 and equal
// powers it gives 3, the ratio of the counts on the two sides.
extended NextAlpha(std::int32_t r, std::int32_t s, extended m, extended n1, extended n3) {
  return Div(Checked(Checked(Checked(1 - m) * n1) * r), Checked(Checked(m * n3) * (s - r)));
}

// Index r itself is left out of both sums, as its ratio is 1 and its logarithm 0.
extended LogM(const Engine& g, std::int32_t r, std::int32_t lo, std::int32_t hi) {
  extended sum = 0;
  const extended d1 = g.Z[r];
  for (std::int32_t i = lo; i <= r - 1; ++i) sum = Checked(sum + Ln(Div(g.Z[i], d1)));
  const extended d2 = Checked(1 - g.Z[r]);
  for (std::int32_t i = r + 1; i <= hi; ++i) sum = Checked(sum + Ln(Div(Checked(1 - g.Z[i]), d2)));
  return sum;
}

}  // namespace

extended UTSPLogLikLiteral(std::int32_t r, std::int32_t s, extended m, extended n1, extended n3,
                           extended alpha, extended SL, extended SR) {
  extended v = 0;
  // The ends need their own forms because ln(m) or ln(1 - m) does not exist there. At an end one
  // side is empty, and alpha cancels out.
  if (m > 0 && m < 1) {
    v = Checked(v + Checked(s * Ln(n1)));
    v = Checked(v + Checked(s * Ln(n3)));
    v = Checked(v + Checked(r * Ln(alpha)));
    v = Checked(v + Checked(Checked(n1 - 1) * SL));
    v = Checked(v + Checked(Checked(n3 - 1) * SR));
    v = Checked(v - Checked(s * Ln(Checked(Checked(Checked(alpha * m) * n3) + Checked(Checked(1 - m) * n1)))));
    v = Checked(v - Checked(Checked(Checked(n1 - 1) * r) * Ln(m)));
    v = Checked(v - Checked(Checked(Checked(n3 - 1) * (s - r)) * Ln(Checked(1 - m))));
  } else if (m == 0) {
    v = Checked(v + Checked(s * Ln(n3)));
    v = Checked(v + Checked(Checked(n3 - 1) * SR));
  } else if (m == 1) {
    v = Checked(v + Checked(s * Ln(n1)));
    v = Checked(v + Checked(Checked(n1 - 1) * SL));
  }
  return v;
}

// Gap k holds the thresholds with k values on their left; the outer gaps reach to 0 and 1. The
// result is the largest log-likelihood among the gap's two ends and the candidates in c, each
// evaluated directly.
extended BestMInGapLiteral(const Engine& g, std::int32_t k, std::int32_t s, extended n1, extended n3, extended alpha,
                           extended& GapLogLik) {
  const extended lo = k == 0 ? 0 : g.Z[k];
  const extended hi = k == s ? 1 : g.Z[k + 1];
  extended c[3] = {0, 0, 0};
  bool has[3] = {false, false, false};
  if (k == 0 || k == s) {
    if (Checked(n1 - Checked(alpha * n3)) != 0) {
      c[0] = Div(n1, Checked(n1 - Checked(alpha * n3)));
      has[0] = true;
    }
    if (k == 0) {
      const extended d = Checked(Checked(Checked(n1 - Checked(alpha * n3)) * Checked(n3 - 1)) + 1);
      if (d != 0) {
        c[1] = Div(Checked(Checked(Checked(n3 - 1) * n1) + 1), d);
        has[1] = true;
      }
    } else {
      const extended d = Checked(Checked(Checked(n1 - Checked(alpha * n3)) * Checked(n1 - 1)) - 1);
      if (d != 0) {
        c[1] = Div(Checked(Checked(n1 - 1) * n1), d);
        has[1] = true;
      }
    }
  } else {
    const extended S = Checked(Checked(Checked(n1 - 1) * k) + Checked(Checked(n3 - 1) * (s - k)));
    const extended q2 = Checked(Checked(Checked(n1 - Checked(alpha * n3)) * S) - s);
    const extended q1 =
        Checked(Checked(s - Checked(n1 * S)) + Checked(Checked(k * Checked(n1 - 1)) * Checked(Checked(alpha * n3) - n1)));
    const extended q0 = Checked(Checked(k * n1) * Checked(n1 - 1));
    int count = 0;
    QuadRoots(q2, q1, q0, c[1], c[2], count);
    has[1] = count >= 1;
    has[2] = count == 2;
  }
  // The split stays k throughout the gap, so one pair of sums serves all its evaluations.
  const extended SL = SumLogLeft(g, k);
  const extended SR = SumLogRight(g, k, s);
  extended best = UTSPLogLikLiteral(k, s, lo, n1, n3, alpha, SL, SR);
  extended bestM = lo;
  const extended vHi = UTSPLogLikLiteral(k, s, hi, n1, n3, alpha, SL, SR);
  if (vHi > best) {
    best = vHi;
    bestM = hi;
  }
  for (int j = 0; j < 3; ++j) {
    // The ends are already evaluated, so only candidates strictly between them count; a gap
    // between tied values has none.
    if (!has[j] || !(lo < c[j] && c[j] < hi)) continue;
    const extended v = UTSPLogLikLiteral(k, s, c[j], n1, n3, alpha, SL, SR);
    if (v > best) {
      best = v;
      bestM = c[j];
    }
  }
  GapLogLik = best;
  return bestM;
}

UTSPLiteralResult EstimateUTSPFixedLiteral(const Engine& g, bool AlphaIsOne, std::int32_t Cap, bool LogSums) {
  const std::int32_t s = g.SampleSize;
  UTSPLiteralResult out;
  // TSP start: the first index with the largest log product.
  std::int32_t R = 1;
  extended M0 = LogM(g, 1, 1, s);
  for (std::int32_t r = 2; r <= s; ++r) {
    const extended v = LogM(g, r, 1, s);
    if (M0 < v) {
      M0 = v;
      R = r;
    }
  }
  extended m = g.Z[R];
  std::int32_t r = R;
  // M0 is negative, so the power is positive: s = 4 and M0 = -2 give 2.
  extended n1 = Div(-s, M0);
  extended n3 = n1;
  extended alpha = 1;
  out.StartLogLik = UTSPLogLikLiteral(r, s, m, n1, n3, alpha, SumLogLeft(g, r), SumLogRight(g, r, s));

  extended prev = 0;
  extended change = 1;
  while (change > 1e-9L) {
    // Stopping here keeps the values of the last finished pass; a Cap of 0 returns the TSP start.
    if (out.Iterations >= Cap) {
      out.Converged = false;
      break;
    }
    ++out.Iterations;
    if (LogSums) {
      extended lnP = 0, lnQ = 0;
      for (std::int32_t i = 1; i <= r; ++i) lnP = Checked(lnP + Checked(Ln(g.Z[i]) - Ln(m)));
      for (std::int32_t i = r + 1; i <= s; ++i) lnQ = Checked(lnQ + Checked(Ln(Checked(1 - g.Z[i])) - Ln(Checked(1 - m))));
      n1 = NextN1(s, m, n3, alpha, lnP);
      // Uses the n1 just found, as alpha below uses both new powers; the order of the updates
      // shapes each pass.
      n3 = NextN3(s, m, n1, alpha, lnQ);
    } else {
      const extended P = LeftProduct(g, r, m);
      const extended Q = RightProduct(g, r, s, m);
      n1 = NextN1(s, m, n3, alpha, Ln(P));
      n3 = NextN3(s, m, n1, alpha, Ln(Q));
    }
    if (!AlphaIsOne) alpha = NextAlpha(r, s, m, n1, n3);
    extended best = 0;
    for (std::int32_t k = 0; k <= s; ++k) {
      extended v = 0;
      const extended mk = BestMInGapLiteral(g, k, s, n1, n3, alpha, v);
      // Log-likelihoods may be negative, so gap 0 sets the first best instead of competing with 0.
      // The split is stored with m because Z[k] ends two gaps: counting it on the left instead of
      // the right adds ln(alpha), about 0.69 for alpha = 2.
      if (k == 0 || v > best) {
        best = v;
        m = mk;
        r = k;
      }
    }
    change = std::fabs(best - prev);
    prev = best;
  }
  out.LogLik = UTSPLogLikLiteral(r, s, m, n1, n3, alpha, SumLogLeft(g, r), SumLogRight(g, r, s));
  out.N1 = n1;
  out.N3 = n3;
  out.M = m;
  out.Alpha = alpha;
  out.R = r;
  return out;
}

}  // namespace ostrevy::oracle
