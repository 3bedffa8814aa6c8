/*
 * Estimates the bounds by two nested bisections on the sign of the profile slopes. For each trial
 * lower bound a, UpperBound searches for the b that goes with it, then EvaluateAt forms the log
 * product, its index and the slope in a at that pair, and Estimate narrows a. The form of MaxLogM
 * is passed down as a function pointer, so both public estimates run the same search.
 */
#include "oracle/SupportLiteral.h"

#include <cmath>

#include "oracle/LiteralLogM.h"
#include "oracle/ReferenceLogM.h"

namespace ostrevy::oracle {

extended SupportUpperBoundLimit(const Engine& g, std::int32_t lo, std::int32_t hi, extended a) {
  return g.UpperBoundLimit(lo, hi, a);
}

namespace {

using MaxLogMForm = extended (*)(const Engine&, std::int32_t, std::int32_t, extended, extended, std::int32_t&);

// The midpoint of the bracket for b.
extended Midpoint(extended lo, extended hi) { return Checked(Checked(lo + hi) / 2); }

extended SlopeInUpper(MaxLogMForm form, const Engine& g, std::int32_t lo, std::int32_t hi, extended a, bool NIsTwo,
                      extended b) {
  // The form has to run first: it sets the R that SumDUpper takes.
  std::int32_t R = 0;
  const extended L = form(g, lo, hi, a, b, R);
  const extended S = g.SumDUpper(R, hi, b);
  return g.DLogLikDUpper(lo, hi, NIsTwo, S, L, a, b);
}

extended UpperBound(MaxLogMForm form, const Engine& g, std::int32_t lo, std::int32_t hi, extended a, bool NIsTwo);

void EvaluateAt(MaxLogMForm form, const Engine& g, std::int32_t lo, std::int32_t hi, bool NIsTwo, extended a,
                extended& Upper, std::int32_t& R, extended& L, extended& D) {
  Upper = UpperBound(form, g, lo, hi, a, NIsTwo);
  L = form(g, lo, hi, a, Upper, R);
  const extended S = g.SumDLower(R, lo, a);
  D = g.DLogLikDLower(lo, hi, NIsTwo, S, L, a, Upper);
}

// Bisects on the sign of the slope: when it is negative the likelihood falls at b, so b becomes
// the high end, otherwise the low end. From a bracket of 1 to 3, a negative slope at 2 leaves 1 to
// 2 and a next trial of 1.5.
extended UpperBound(MaxLogMForm form, const Engine& g, std::int32_t lo, std::int32_t hi, extended a, bool NIsTwo) {
  const extended zs = g.Z[g.SampleSize];
  extended lowB = zs;
  extended highB = SupportUpperBoundLimit(g, lo, hi, a);
  extended b = Midpoint(lowB, highB);
  extended D = SlopeInUpper(form, g, lo, hi, a, NIsTwo, b);
  if (std::fabs(D) <= 1e-6L || std::fabs(Checked(highB - lowB)) <= 1e-10L) return b;
  // The first midpoint's slope is already known from the test above, so the first pass does not
  // form it again.
  bool first = true;
  for (;;) {
    if (!first) D = SlopeInUpper(form, g, lo, hi, a, NIsTwo, b);
    first = false;
    if (D < 0)
      highB = b;
    else
      lowB = b;
    b = Midpoint(lowB, highB);
    if (std::fabs(D) <= 1e-6L || std::fabs(Checked(highB - lowB)) <= 1e-10L) return b;
  }
}

extended Estimate(MaxLogMForm form, const Engine& g, std::int32_t lo, std::int32_t hi, bool NIsTwo, extended& Upper,
                  extended& M, extended& N, std::int32_t& R, extended& LogMMax, extended& LogLik) {
  bool distinct = false;
  for (std::int32_t i = lo + 1; i <= hi; ++i)
    if (g.Z[i] != g.Z[lo]) distinct = true;
  if (!distinct) throw SampleRefusal("Estimating the bounds needs at least two distinct values");

  const std::int32_t cnt = hi - lo + 1;
  // Positive for an ascending sample with two distinct values, so each step below moves a.
  const extended w = Checked(g.Z[g.SampleSize] - g.Z[1]);
  extended a = g.Z[1];
  extended aUp = a;
  extended U = 0, L = 0, D = -1;
  std::int32_t r = 0;
  std::int32_t steps = 0;
  // Steps a down by one sample range until the slope stops being negative, with aUp one step
  // behind as the bracket's upper end. For Z[1] = 2 and w = 3 the trials are -1, -4, -7.
  while (D < 0) {
    if (steps == Engine::SupportStepLimit)
      throw SampleRefusal("The likelihood keeps rising as the lower bound decreases: no finite estimate");
    ++steps;
    aUp = a;
    a = Checked(aUp - w);
    EvaluateAt(form, g, lo, hi, NIsTwo, a, U, r, L, D);
  }
  extended aLow = a;
  extended aMid = Checked(Checked(aLow + aUp) / 2);
  for (;;) {
    if (std::fabs(D) <= 1e-10L || std::fabs(Checked(aUp - aLow)) <= 1e-10L) break;
    EvaluateAt(form, g, lo, hi, NIsTwo, aMid, U, r, L, D);
    if (D >= 0)
      aLow = aMid;
    else
      aUp = aMid;
    aMid = Checked(Checked(aLow + aUp) / 2);
  }
  Upper = U;
  R = r;
  LogMMax = L;
  M = g.Z[r];
  // L sums logarithms of ratios up to 1, so it is negative and the power positive: 4 values with L
  // = -2 give 2.
  N = NIsTwo ? extended(2) : Div(static_cast<extended>(-cnt), L);
  LogLik = g.TSPLogLik(aMid, M, Upper, N);
  return aMid;
}

}  // namespace

extended SupportEstimateUpperBound(const Engine& g, std::int32_t lo, std::int32_t hi, extended a, bool NIsTwo) {
  return UpperBound(MaxLogM, g, lo, hi, a, NIsTwo);
}

extended SupportEstimate(const Engine& g, std::int32_t lo, std::int32_t hi, bool NIsTwo, extended& Upper, extended& M,
                         extended& N, std::int32_t& R, extended& LogMMax, extended& LogLik) {
  return Estimate(MaxLogM, g, lo, hi, NIsTwo, Upper, M, N, R, LogMMax, LogLik);
}

extended SupportEstimateReference(const Engine& g, std::int32_t lo, std::int32_t hi, bool NIsTwo, extended& Upper,
                                  extended& M, extended& N, std::int32_t& R, extended& LogMMax, extended& LogLik) {
  return Estimate(ReferenceMaxLogM, g, lo, hi, NIsTwo, Upper, M, N, R, LogMMax, LogLik);
}

}  // namespace ostrevy::oracle
