/*
 * Evaluates log products and fixed-support estimates from the sample an engine already holds,
 * keeping no state of its own. Sums at one threshold go to the engine's methods, while the
 * searches use its literal forms. Each one-branch estimate searches over the bounds 0 and 1, then
 * passes the extreme value to a finishing step; the TSP estimate runs both branches before
 * picking.
 */
#include "oracle/LiteralLogM.h"

#include <cmath>

#include "engine/Literal.h"

namespace ostrevy::oracle {

extended LogM(const Engine& g, std::int32_t r, std::int32_t lo, std::int32_t hi, extended Lower, extended Upper) {
  return g.LogM(r, lo, hi, Lower, Upper);
}

extended LogMAt(const Engine& g, std::int32_t k, std::int32_t lo, std::int32_t hi, extended M, extended Lower,
                extended Upper) {
  return g.LogMAt(k, lo, hi, M, Lower, Upper);
}

extended MaxLogM(const Engine& g, std::int32_t lo, std::int32_t hi, extended Lower, extended Upper, std::int32_t& R) {
  return LiteralMaxLogM(g.Standardised(), lo, hi, Lower, Upper, R);
}

extended MinLogM(const Engine& g, std::int32_t lo, std::int32_t hi, extended Lower, extended Upper, std::int32_t& K,
                 extended& M) {
  return LiteralMinLogM(g.Standardised(), lo, hi, Lower, Upper, K, M);
}

void EstimateUnimodal(const Engine& g, bool NIsTwo, extended& M, extended& N, extended& LogLik) {
  std::int32_t R = 0;
  const extended v = LiteralMaxLogM(g.Standardised(), 1, g.SampleSize, 0, 1, R);
  FinishUnimodal(g.Standardised(), v, R, NIsTwo, M, N, LogLik);
}

void EstimateUShaped(const Engine& g, extended& M, extended& N, extended& LogLik) {
  std::int32_t K = 0;
  // The search writes the threshold straight into M, so the finishing step needs only v, whereas
  // the unimodal one is given the index R.
  const extended v = LiteralMinLogM(g.Standardised(), 1, g.SampleSize, 0, 1, K, M);
  FinishUShaped(g.Standardised(), v, N, LogLik);
}

void EstimateTSPFixed(const Engine& g, extended& M, extended& N, extended& LogLik) {
  extended M1 = 0, N1 = 0, L1 = 0, M2 = 0, N2 = 0, L2 = 0;
  EstimateUnimodal(g, false, M1, N1, L1);
  EstimateUShaped(g, M2, N2, L2);
  PickTSPBranch(M1, N1, L1, M2, N2, L2, M, N, LogLik);
}

extended LogProductMagnitude(const Engine& g, std::int32_t lo, std::int32_t hi, extended M, extended Lower,
                             extended Upper) {
  extended sum = 0;
  for (std::int32_t i = lo; i <= hi; ++i) {
    const extended z = g.Z[i];
    // With bounds 0 and 1 and M = 0.5, z = 0.25 and z = 0.75 each add |ln 0.5|, about 0.693. A z
    // on a bound that differs from M makes the sum infinite.
    if (z < M) sum += std::fabs(std::log((z - Lower) / (M - Lower)));
    if (z > M) sum += std::fabs(std::log((Upper - z) / (Upper - M)));
  }
  return sum;
}

}  // namespace ostrevy::oracle
