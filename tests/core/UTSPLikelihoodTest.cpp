// GTSP/UTSP likelihood pieces: sums, products, the log-likelihood, the
// quadratic solvers and the closed-form updates.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/Engine.h"

namespace ostrevy {
namespace {

using G = Engine;

// z = (0.1, 0.25, 0.4, 0.7, 0.85), s = 5.
Engine FiveValues() {
  Engine g;
  g.LoadStandardised({0.1L, 0.25L, 0.4L, 0.7L, 0.85L});
  return g;
}

extended SumLog(const std::vector<extended>& v) {
  extended t = 0;
  for (extended x : v) t += std::log(x);
  return t;
}

std::string FaultOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const ArithmeticFault& e) {
    return e.what();
  }
  return "no fault";
}

TEST(UTSPLikelihood, SumsAndProductsOfEmptyAndFullParts) {
  const Engine g = FiveValues();
  EXPECT_EQ(g.SumLogLeft(0), 0.0L);
  EXPECT_EQ(g.SumLogRight(5, 5), 0.0L);
  EXPECT_EQ(g.LeftProduct(0, 0.3L), 1.0L);
  EXPECT_EQ(g.RightProduct(5, 5, 0.3L), 1.0L);
  EXPECT_EQ(g.LogLeftProduct(0, 0.3L), 0.0L);
  EXPECT_EQ(g.LogRightProduct(5, 5, 0.3L), 0.0L);
  EXPECT_NEAR(g.SumLogLeft(5), SumLog({0.1L, 0.25L, 0.4L, 0.7L, 0.85L}), 1e-17);
  EXPECT_NEAR(g.SumLogRight(2, 5), SumLog({0.6L, 0.3L, 0.15L}), 1e-17);
  // The log forms are the logarithms of the products.
  for (std::int32_t r = 0; r <= 5; ++r) {
    EXPECT_NEAR(g.LogLeftProduct(r, 0.55L), std::log(g.LeftProduct(r, 0.55L)), 1e-17) << r;
    EXPECT_NEAR(g.LogRightProduct(r, 5, 0.55L), std::log(g.RightProduct(r, 5, 0.55L)), 1e-17) << r;
  }
  // Every left observation equal to m: the log product is exactly 0.
  Engine tie;
  tie.LoadStandardised({0.3L, 0.3L, 0.3L, 0.9L});
  EXPECT_EQ(tie.LogLeftProduct(3, 0.3L), 0.0L);
}

TEST(UTSPLikelihood, LogProductsDoNotUnderflowOnLargeSamples) {
  // 10000 ratios of 1/4: the product underflows to 0, its logarithm does not.
  Engine g;
  g.LoadStandardised(std::vector<extended>(10000, 0.125L));
  EXPECT_EQ(g.LeftProduct(10000, 0.5L), 0.0L);
  EXPECT_NEAR(g.LogLeftProduct(10000, 0.5L), 10000 * std::log(0.25L), 1e-8);
  EXPECT_NEAR(g.LogRightProduct(0, 10000, 0.96875L), 10000 * std::log(28.0L), 1e-8);
}

// Each row: a case of the log-likelihood on z = (0.1, 0.25, 0.4, 0.7, 0.85)
// with its expected value (an independent high-precision value or an
// identity the log-likelihood must satisfy).
TEST(UTSPLikelihood, LogLikTable) {
  const Engine g = FiveValues();
  auto LL = [&](std::int32_t r, extended m, extended n1, extended n3, extended alpha) {
    return G::UTSPLogLik(r, 5, m, n1, n3, alpha, g.SumLogLeft(r), g.SumLogRight(r, 5));
  };
  const extended sumLnZ = SumLog({0.1L, 0.25L, 0.4L, 0.7L, 0.85L});
  const extended sumLn1mZ = SumLog({0.9L, 0.75L, 0.6L, 0.3L, 0.15L});
  // TSP log-likelihood with n = 1.7 and m = 0.55 (split 3).
  const extended tsp = 5 * std::log(1.7L) + 0.7L * (SumLog({0.1L / 0.55L, 0.25L / 0.55L, 0.4L / 0.55L}) +
                                                   SumLog({0.3L / 0.45L, 0.15L / 0.45L}));
  struct Row {
    const char* what;
    extended got;
    extended expected;
  };
  const Row rows[] = {
      {"interior m, UTSP", LL(2, 0.3L, 2.5L, 1.5L, 0.8L), -0.763295198930599811230361477782L},
      {"m = 0 with r = 0", LL(0, 0, 2.5L, 1.5L, 0.8L), 0.0248450399971143066225862572622L},
      {"m = 0 identity", LL(0, 0, 2.5L, 1.5L, 0.8L), 5 * std::log(1.5L) + 0.5L * sumLn1mZ},
      {"m = 1 with r = s", LL(5, 1, 2.5L, 1.5L, 0.8L), -3.10509242976612266428382980948L},
      {"m = 1 identity", LL(5, 1, 2.5L, 1.5L, 0.8L), 5 * std::log(2.5L) + 1.5L * sumLnZ},
      {"alpha 1, n1 = n3: TSP", LL(3, 0.55L, 1.7L, 1.7L, 1), tsp},
      {"m below 0", LL(0, -0.1L, 2.5L, 1.5L, 0.8L), 0},
      {"m above 1", LL(5, 1.2L, 2.5L, 1.5L, 0.8L), 0},
      {"split r+1 at m = Z[r+1] adds ln alpha", LL(3, 0.4L, 2.5L, 1.5L, 0.8L) - LL(2, 0.4L, 2.5L, 1.5L, 0.8L),
       std::log(0.8L)},
      {"same with alpha 1", LL(3, 0.4L, 2.5L, 1.5L, 1) - LL(2, 0.4L, 2.5L, 1.5L, 1), 0},
  };
  for (const Row& row : rows) EXPECT_NEAR(row.got, row.expected, 1e-17L * (1 + std::fabs(row.expected))) << row.what;
}

TEST(UTSPLikelihood, LargerRootTable) {
  struct Row {
    extended q2, q1, q0, expected;
  };
  const Row rows[] = {
      {1, -3, 2, 2},    // roots 1 and 2
      {-1, 3, -2, 2},   // q2 < 0: the larger root is the first one formed
      {1, -2, 1, 1},    // double root
      {-2, 1, 6, 2},    // roots -1.5 and 2
      {1, 0, 1, -1},    // D < 0: code -1
      {0, 0, 5, -2},    // D = 0 passes, q2 = 0: code -2
      {0, 3, 5, -2},    // the linear case is not solved
      {0, 0, 0, -2},
  };
  for (const Row& r : rows)
    EXPECT_EQ(G::LargerRoot(r.q2, r.q1, r.q0), r.expected) << r.q2 << " " << r.q1 << " " << r.q0;
}

TEST(UTSPLikelihood, QuadRootsTable) {
  struct Row {
    extended q2, q1, q0, root1, root2;
  };
  const Row rows[] = {
      {1, -3, 2, 1, 2},    // q2 > 0: Root1 <= Root2
      {-1, 3, -2, 2, 1},   // q2 < 0: Root1 >= Root2
      {1, -2, 1, 1, 1},    // double root
      {0, 2, -4, 2, 0},    // linear: Root1 = -q0/q1, Root2 stays 0
      {1, 0, 1, 0, 0},     // no real root: both stay 0
  };
  for (const Row& r : rows) {
    extended a = 99, b = 99;
    G::QuadRoots(r.q2, r.q1, r.q0, a, b);
    EXPECT_EQ(a, r.root1) << r.q2 << " " << r.q1 << " " << r.q0;
    EXPECT_EQ(b, r.root2) << r.q2 << " " << r.q1 << " " << r.q0;
  }
  extended a = 0, b = 0;
  EXPECT_EQ(FaultOf([&] { G::QuadRoots(0, 0, 1, a, b); }), "Floating point division by zero");
  EXPECT_EQ(FaultOf([&] { G::QuadRoots(0, 0, 0, a, b); }), "Invalid floating point operation");
}

// The updates solve the stationarity conditions of the log-likelihood.
TEST(UTSPLikelihood, UpdatesSolveTheirConditions) {
  const Engine g = FiveValues();
  const std::int32_t s = 5, r = 2;
  const extended m = 0.3L, n3 = 1.5L, alpha = 0.8L;
  const extended lnP = g.LogLeftProduct(r, m);
  const extended n1 = G::NextN1(s, m, n3, alpha, lnP);
  ASSERT_GT(n1, 0);
  const extended w1 = alpha * m * n3 + (1 - m) * n1;
  EXPECT_NEAR(s / n1 + lnP - s * (1 - m) / w1, 0, 1e-15);

  const extended lnQ = g.LogRightProduct(r, s, m);
  const extended n3new = G::NextN3(s, m, n1, alpha, lnQ);
  ASSERT_GT(n3new, 0);
  const extended w3 = alpha * m * n3new + (1 - m) * n1;
  EXPECT_NEAR(s / n3new + lnQ - s * alpha * m / w3, 0, 1e-15);

  const extended a = G::NextAlpha(r, s, m, n1, n3new);
  EXPECT_NEAR(r / a - s * m * n3new / (a * m * n3new + (1 - m) * n1), 0, 1e-15);
}

TEST(UTSPLikelihood, UpdateEdgeCases) {
  // ln P = 0 (empty left part): q2 = q1 = 0 and the code -2 comes back.
  EXPECT_EQ(G::NextN1(5, 0.3L, 1.5L, 0.8L, 0), -2);
  EXPECT_EQ(G::NextN3(5, 0.3L, 1.5L, 0.8L, 0), -2);
  // n1 = n3 and r/s = m give alpha 1.
  EXPECT_EQ(G::NextAlpha(2, 4, 0.5L, 1.75L, 1.75L), 1);
  EXPECT_EQ(G::NextAlpha(1, 4, 0.25L, 3, 3), 1);
  EXPECT_EQ(G::NextAlpha(0, 4, 0.25L, 3, 2), 0);
  EXPECT_EQ(FaultOf([] { G::NextAlpha(4, 4, 0.25L, 3, 2); }), "Floating point division by zero");
  EXPECT_EQ(FaultOf([] { G::NextAlpha(2, 4, 0, 3, 2); }), "Floating point division by zero");
}

TEST(UTSPLikelihood, LogLikFaults) {
  const Engine g = FiveValues();
  const extended SL = g.SumLogLeft(2), SR = g.SumLogRight(2, 5);
  EXPECT_EQ(FaultOf([&] { G::UTSPLogLik(2, 5, 0.3L, -2, 1.5L, 1, SL, SR); }), "Invalid floating point operation");
  EXPECT_EQ(FaultOf([&] { G::UTSPLogLik(2, 5, 0.3L, 2, -1, 1, SL, SR); }), "Invalid floating point operation");
  EXPECT_EQ(FaultOf([&] { G::UTSPLogLik(2, 5, 0.3L, 2, 1.5L, 0, SL, SR); }), "Floating point division by zero");
  // alpha = 0 is read also when the split is empty.
  EXPECT_EQ(FaultOf([&] { G::UTSPLogLik(0, 5, 0.05L, 2, 1.5L, 0, 0, g.SumLogRight(0, 5)); }),
            "Floating point division by zero");
  // At m = 0 only n3 is read.
  EXPECT_EQ(FaultOf([&] { G::UTSPLogLik(0, 5, 0, -2, 1.5L, 0, 0, g.SumLogRight(0, 5)); }), "no fault");
  Engine edge;
  edge.LoadStandardised({0, 0.5L});
  EXPECT_EQ(FaultOf([&] { edge.SumLogLeft(1); }), "Floating point division by zero");
}

}  // namespace
}  // namespace ostrevy
