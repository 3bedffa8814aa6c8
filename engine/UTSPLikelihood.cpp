// GTSP/UTSP likelihood pieces: the log sums and products over the two parts
// of the sample, the log-likelihood, the quadratic solvers and the closed-form
// updates of n1, n3 and alpha.
#include "engine/Faults.h"
#include "engine/UTSPLikelihood.h"
#include "engine/UTSPTerms.h"

namespace ostrevy {

extended UTSPLikelihood::SumLogLeft(std::int32_t r) const {
  extended sum = 0;
  for (std::int32_t i = 1; i <= r; ++i) sum = Checked(sum + Ln(Z[i]));
  return sum;
}

extended UTSPLikelihood::SumLogRight(std::int32_t r, std::int32_t s) const {
  extended sum = 0;
  for (std::int32_t i = r + 1; i <= s; ++i) sum = Checked(sum + Ln(Checked(1 - Z[i])));
  return sum;
}

extended UTSPLikelihood::LeftProduct(std::int32_t r, extended m) const {
  extended p = 1;
  for (std::int32_t i = 1; i <= r; ++i) p = Checked(p * Div(Z[i], m));
  return p;
}

extended UTSPLikelihood::RightProduct(std::int32_t r, std::int32_t s, extended m) const {
  extended q = 1;
  const extended d = Checked(1 - m);
  for (std::int32_t i = r + 1; i <= s; ++i) q = Checked(q * Div(Checked(1 - Z[i]), d));
  return q;
}

// Each term is ln Z[i] - ln m, so an observation equal to m adds exactly 0 and
// a left part of such observations gives ln P = 0 exactly, as P = 1 does.
extended UTSPLikelihood::LogLeftProduct(std::int32_t r, extended m) const {
  extended sum = 0;
  if (r < 1) return sum;
  const extended lnM = Ln(m);
  for (std::int32_t i = 1; i <= r; ++i) sum = Checked(sum + Checked(Ln(Z[i]) - lnM));
  return sum;
}

extended UTSPLikelihood::LogRightProduct(std::int32_t r, std::int32_t s, extended m) const {
  extended sum = 0;
  if (r >= s) return sum;
  const extended ln1mM = Ln(Checked(1 - m));
  for (std::int32_t i = r + 1; i <= s; ++i) sum = Checked(sum + Checked(Ln(Checked(1 - Z[i])) - ln1mM));
  return sum;
}

extended UTSPLikelihood::UTSPLogLik(std::int32_t r, std::int32_t s, extended m, extended n1, extended n3,
                                    extended alpha, extended SL, extended SR) {
  utsp::LazyLn lnN1(n1), lnN3(n3), lnAlpha(alpha);
  extended lnM = 0, ln1mM = 0;
  if (m > 0 && m < 1) {
    // Neither logarithm can fault for 0 < m < 1, so taking them first changes
    // no fault.
    lnM = Ln(m);
    ln1mM = Ln(1 - m);
  }
  return utsp::LogLikTerms(r, s, m, n1, n3, alpha, SL, SR, lnN1, lnN3, lnAlpha, lnM, ln1mM);
}

extended UTSPLikelihood::LargerRoot(extended q2, extended q1, extended q0) {
  const extended D = Checked(Checked(q1 * q1) - Checked(Checked(4 * q2) * q0));
  if (D < 0) return -1;
  if (q2 == 0) return -2;  // the linear case is not solved here
  const extended sq = Sqrt(D);
  const extended den = Checked(2 * q2);
  const extended x1 = Div(Checked(-q1 - sq), den);
  const extended x2 = Div(Checked(-q1 + sq), den);
  return x2 >= x1 ? x2 : x1;
}

void UTSPLikelihood::QuadRoots(extended q2, extended q1, extended q0, extended& Root1, extended& Root2) {
  utsp::SolveQuadratic(q2, q1, q0, Root1, Root2);
}

extended UTSPLikelihood::NextN1(std::int32_t s, extended m, extended n3, extended alpha, extended LogP) {
  const extended amn3 = Checked(Checked(alpha * m) * n3);
  const extended q2 = Checked(LogP * Checked(1 - m));
  const extended q1 = Checked(LogP * amn3);
  const extended q0 = Checked(amn3 * static_cast<extended>(s));
  return LargerRoot(q2, q1, q0);
}

extended UTSPLikelihood::NextN3(std::int32_t s, extended m, extended n1, extended alpha, extended LogQ) {
  const extended mn1 = Checked(Checked(1 - m) * n1);
  const extended q2 = Checked(LogQ * Checked(alpha * m));
  const extended q1 = Checked(LogQ * mn1);
  const extended q0 = Checked(mn1 * static_cast<extended>(s));
  return LargerRoot(q2, q1, q0);
}

extended UTSPLikelihood::NextAlpha(std::int32_t r, std::int32_t s, extended m, extended n1, extended n3) {
  const extended num = Checked(Checked(Checked(1 - m) * n1) * static_cast<extended>(r));
  const extended den = Checked(Checked(m * n3) * static_cast<extended>(s - r));
  return Div(num, den);
}

}  // namespace ostrevy
