// Samples of 10^5 values: the fast routines (running sums screened in double,
// the search's pruning) give the answers of a reference that forms every
// candidate's log product in extended precision without any screening.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "command/FitSample.h"
#include "oracle/ReferenceLogM.h"
#include "oracle/SupportLiteral.h"
#include "support/TestSupport.h"

namespace ostrevy {
namespace {

constexpr std::int32_t kSize = 100000;

// Three shapes: triangular, a skewed TSP and values piled towards 1.
std::vector<std::vector<extended>> Samples() {
  return {test::DrawSorted(kSize, 1, [](double p) { return test::TSPQuantile(p, 0.3, 2); }),
          test::DrawSorted(kSize, 2, [](double p) { return test::TSPQuantile(p, 0.8, 5); }),
          test::DrawSorted(kSize, 3, [](double p) { return 1 - std::pow(1 - p, 3.0); })};
}

// The sample standardised on [a, b] in an engine of its own.
struct Standardised {
  FitWorkspace ws;
  Standardised(const std::vector<extended>& x, extended a, extended b) {
    LoadSample(ws.Store, x, kMaxLargeSampleSize);
    ws.Engine.ParamA = a;
    ws.Engine.ParamB = b;
    ws.Engine.StandardiseSample();
  }
};

TEST(LargeSampleReference, MaxLogMAndTheFixedBoundsEstimate) {
  for (const auto& x : Samples()) {
    Standardised st(x, -0.25L, 1.5L);
    const Engine& g = st.ws.Engine;
    for (const auto& [lower, upper] : {std::pair<extended, extended>{0, 1}, {-0.001L, 1.2L}, {-3, 1.0001L}}) {
      SCOPED_TRACE(static_cast<double>(lower));
      std::int32_t R = 0, Rref = 0;
      const extended v = g.MaxLogM(1, kSize, lower, upper, R);
      const extended ref = oracle::ReferenceMaxLogM(g, 1, kSize, lower, upper, Rref);
      EXPECT_EQ(R, Rref);
      EXPECT_EQ(v, ref);
    }
    // The triangular estimate is MaxLogM's winner and value finished.
    extended M = 0, N = 0, L = 0;
    g.EstimateUnimodal(true, M, N, L);
    std::int32_t R = 0;
    const extended ref = oracle::ReferenceMaxLogM(g, 1, kSize, 0, 1, R);
    EXPECT_EQ(M, g.Z[R]);
    EXPECT_EQ(L, kSize * std::log(extended(2)) + ref);
  }
}

TEST(LargeSampleReference, BoundsSearch) {
  const auto samples = Samples();
  for (const bool triangular : {true, false}) {
    SCOPED_TRACE(triangular ? "triangular" : "TSP");
    Standardised st(samples[0], -0.25L, 1.5L);
    const Engine& g = st.ws.Engine;
    extended U = 0, M = 0, N = 0, LogMMax = 0, LogLik = 0;
    extended Uref = 0, Mref = 0, Nref = 0, LogMMaxRef = 0, LogLikRef = 0;
    std::int32_t R = 0, Rref = 0;
    const extended A = g.EstimateSupport(1, kSize, triangular, U, M, N, R, LogMMax, LogLik);
    const extended Aref = oracle::SupportEstimateReference(g, 1, kSize, triangular, Uref, Mref, Nref, Rref, LogMMaxRef,
                                                           LogLikRef);
    EXPECT_EQ(A, Aref);
    EXPECT_EQ(U, Uref);
    EXPECT_EQ(R, Rref);
    EXPECT_EQ(M, Mref);
    EXPECT_EQ(N, Nref);
    EXPECT_EQ(LogMMax, LogMMaxRef);
    EXPECT_EQ(LogLik, LogLikRef);
  }
}

}  // namespace
}  // namespace ostrevy
