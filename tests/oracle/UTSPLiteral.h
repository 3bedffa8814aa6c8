#pragma once
// The GTSP/UTSP estimator with fixed bounds in its plain order of evaluation:
// every sum formed afresh for every gap, P and Q as running products, the TSP
// start from log products summed afresh for every index. About s^2 logarithms
// per iteration: for tests and benchmarks only.
#include <cstdint>
#include <vector>

#include "engine/Engine.h"
#include "text/Extended.h"

namespace ostrevy::oracle {

struct UTSPLiteralResult {
  extended N1 = 0, N3 = 0, M = 0, Alpha = 0, LogLik = 0;
  std::int32_t R = 0;           // split paired with M
  std::int32_t Iterations = 0;
  bool Converged = true;
  extended StartLogLik = 0;     // log-likelihood of the TSP start
};

// Log-likelihood term by term (m inside (0, 1), m = 0, m = 1, else 0).
extended UTSPLogLikLiteral(std::int32_t r, std::int32_t s, extended m, extended n1, extended n3,
                           extended alpha, extended SL, extended SR);

// Best threshold of gap k with its sums formed afresh from g.Z.
extended BestMInGapLiteral(const Engine& g, std::int32_t k, std::int32_t s, extended n1, extended n3, extended alpha,
                           extended& GapLogLik);

// The whole search on g.Z[1..g.SampleSize]; stops after Cap iterations.
// With LogSums, ln P and ln Q are sums of ln Z[i] - ln m and
// ln(1 - Z[i]) - ln(1 - m) instead of logarithms of the products (no
// underflow on large samples).
UTSPLiteralResult EstimateUTSPFixedLiteral(const Engine& g, bool AlphaIsOne, std::int32_t Cap = 100000,
                                           bool LogSums = false);

}  // namespace ostrevy::oracle
