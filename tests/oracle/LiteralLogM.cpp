#include "oracle/LiteralLogM.h"

#include <cmath>

namespace ostrevy::oracle {

extended LogM(const TGlobForm& g, std::int32_t r, std::int32_t lo, std::int32_t hi, extended Lower,
              extended Upper) {
  const auto& Z = g.Z;
  extended sum = 0;
  const extended d1 = Checked(Z[r] - Lower);
  for (std::int32_t i = lo; i <= r - 1; ++i) sum = Checked(sum + Ln(Div(Checked(Z[i] - Lower), d1)));
  const extended d2 = Checked(Upper - Z[r]);
  for (std::int32_t i = r + 1; i <= hi; ++i) sum = Checked(sum + Ln(Div(Checked(Upper - Z[i]), d2)));
  return sum;
}

extended LogMAt(const TGlobForm& g, std::int32_t k, std::int32_t lo, std::int32_t hi, extended M,
                extended Lower, extended Upper) {
  const auto& Z = g.Z;
  extended sum = 0;
  const extended d1 = Checked(M - Lower);
  for (std::int32_t i = lo; i <= k; ++i) sum = Checked(sum + Ln(Div(Checked(Z[i] - Lower), d1)));
  const extended d2 = Checked(Upper - M);
  for (std::int32_t i = k + 1; i <= hi; ++i) sum = Checked(sum + Ln(Div(Checked(Upper - Z[i]), d2)));
  return sum;
}

extended MaxLogM(const TGlobForm& g, std::int32_t lo, std::int32_t hi, extended Lower, extended Upper,
                 std::int32_t& R) {
  extended best = LogM(g, lo, lo, hi, Lower, Upper);
  R = lo;
  for (std::int32_t r = lo + 1; r <= hi; ++r) {
    const extended v = LogM(g, r, lo, hi, Lower, Upper);
    if (best < v) {
      best = v;
      R = r;
    }
  }
  return best;
}

extended MinLogM(const TGlobForm& g, std::int32_t lo, std::int32_t hi, extended Lower, extended Upper,
                 std::int32_t& K, extended& M) {
  const auto& Z = g.Z;
  const std::int32_t s = hi;
  extended best = LogMAt(g, 0, lo, s, 0, Lower, Upper);
  K = 0;
  M = 0;
  for (std::int32_t r = 1; r <= s; ++r) {
    const extended q = Div(static_cast<extended>(r), static_cast<extended>(s));
    extended v = 0;
    extended c = 0;
    if (r == s) {
      v = LogMAt(g, s, lo, s, q, Lower, Upper);
      c = 1;
    } else {
      bool a = false, b = false;
      if (Z[r] > q) {
        a = true;
        v = LogM(g, r, lo, s, Lower, Upper);
        c = Z[r];
      }
      if (Z[r + 1] < q) {
        b = true;
        v = LogM(g, r + 1, lo, s, Lower, Upper);
        c = Z[r + 1];
      }
      if (!a && !b) {
        v = LogMAt(g, r, lo, s, q, Lower, Upper);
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

void EstimateUnimodal(const TGlobForm& g, bool NIsTwo, extended& M, extended& N, extended& LogLik) {
  const std::int32_t s = g.SampleSize;
  std::int32_t R = 0;
  const extended v = MaxLogM(g, 1, s, 0, 1, R);
  M = g.Z[R];
  if (NIsTwo)
    N = 2;
  else
    N = Div(static_cast<extended>(-s), v);
  if (!(N >= 1)) N = 1;
  LogLik = Checked(Checked(Ln(N) * s) + Checked((N - 1) * v));
}

void EstimateUShaped(const TGlobForm& g, extended& M, extended& N, extended& LogLik) {
  const std::int32_t s = g.SampleSize;
  std::int32_t K = 0;
  const extended v = MinLogM(g, 1, s, 0, 1, K, M);
  N = Div(static_cast<extended>(-s), v);
  if (N > 1) N = 1;
  LogLik = Checked(Checked(Ln(N) * s) + Checked((N - 1) * v));
}

void EstimateTSPFixed(const TGlobForm& g, extended& M, extended& N, extended& LogLik) {
  extended M1 = 0, N1 = 0, L1 = 0, M2 = 0, N2 = 0, L2 = 0;
  EstimateUnimodal(g, false, M1, N1, L1);
  EstimateUShaped(g, M2, N2, L2);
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

extended LogProductMagnitude(const TGlobForm& g, std::int32_t lo, std::int32_t hi, extended M,
                             extended Lower, extended Upper) {
  extended sum = 0;
  for (std::int32_t i = lo; i <= hi; ++i) {
    const extended z = g.Z[i];
    if (z < M) sum += std::fabs(std::log((z - Lower) / (M - Lower)));
    if (z > M) sum += std::fabs(std::log((Upper - z) / (Upper - M)));
  }
  return sum;
}

}  // namespace ostrevy::oracle
