/*
 * Searches the candidate thresholds by summing each log product from scratch, so a search costs on
 * the order of s squared logarithms. The winning value v then goes to the finishing step of its
 * branch, which derives n and the log-likelihood from it, and the branch pick compares the two
 * log-likelihoods.
 */
#include "engine/Literal.h"

namespace ostrevy {

extended LiteralMaxLogM(StandardisedSample z, std::int32_t lo, std::int32_t hi, extended Lower, extended Upper,
                        std::int32_t& R) {
  extended best = LiteralLogM(z, lo, lo, hi, Lower, Upper);
  R = lo;
  for (std::int32_t r = lo + 1; r <= hi; ++r) {
    const extended v = LiteralLogM(z, r, lo, hi, Lower, Upper);
    if (best < v) {
      best = v;
      R = r;
    }
  }
  return best;
}

extended LiteralMinLogM(StandardisedSample z, std::int32_t lo, std::int32_t hi, extended Lower, extended Upper,
                        std::int32_t& K, extended& M) {
  const std::int32_t s = hi;
  const StandardisedSample Z = z;
  extended best = LiteralLogMAt(z, 0, lo, s, 0, Lower, Upper);
  K = 0;
  M = 0;
  for (std::int32_t r = 1; r <= s; ++r) {
    const extended q = Div(static_cast<extended>(r), static_cast<extended>(s));
    extended v = 0;
    extended c = 0;
    // The last gap stands apart because Z[s + 1] would lie past the sample.
    if (r == s) {
      v = LiteralLogMAt(z, s, lo, s, q, Lower, Upper);
      c = 1;
    } else {
      // On an ascending sample this clamps q to [Z[r], Z[r + 1]]: with s = 4 and r = 2, q = 0.5
      // becomes 0.6 if Z[2] = 0.6, or 0.4 if Z[3] = 0.4. K stays the gap number r even when Z[r +
      // 1] is taken.
      if (Z[r] > q) {
        v = LiteralLogM(z, r, lo, s, Lower, Upper);
        c = Z[r];
      }
      if (Z[r + 1] < q) {
        v = LiteralLogM(z, r + 1, lo, s, Lower, Upper);
        c = Z[r + 1];
      }
      if (!(Z[r] > q) && !(Z[r + 1] < q)) {
        v = LiteralLogMAt(z, r, lo, s, q, Lower, Upper);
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

void FinishUnimodal(StandardisedSample z, extended v, std::int32_t R, bool NIsTwo, extended& M, extended& N,
                    extended& LogLik) {
  const std::int32_t s = SizeOf(z);
  M = z[R];
  if (NIsTwo)
    N = 2;
  else
    N = Div(static_cast<extended>(-s), v);
  // With s = 10, v = -20 gives 0.5, raised to 1, and LogLik becomes 0.
  if (!(N >= 1)) N = 1;
  LogLik = Checked(Checked(Ln(N) * s) + Checked((N - 1) * v));
}

void FinishUShaped(StandardisedSample z, extended v, extended& N, extended& LogLik) {
  const std::int32_t s = SizeOf(z);
  N = Div(static_cast<extended>(-s), v);
  if (N > 1) N = 1;
  LogLik = Checked(Checked(Ln(N) * s) + Checked((N - 1) * v));
}

void PickTSPBranch(extended M1, extended N1, extended L1, extended M2, extended N2, extended L2, extended& M,
                   extended& N, extended& LogLik) {
  if (L2 >= L1) {
    M = M2;
    N = N2;
    LogLik = L2;
  } else {
    M = M1;
    N = N1;
    LogLik = L1;
  }
}

}  // namespace ostrevy
