// Pieces of the support estimation: the TSP density and the sample's
// log-likelihood, the derivatives of the log product in its bounds and the
// profile slopes (against central differences), the bracket limit for b and
// the bisection for b (against the plain form of the oracle).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "oracle/LiteralLogM.h"
#include "oracle/SupportLiteral.h"
#include "support/TestSupport.h"

namespace ostrevy {
namespace {

using Sample = std::vector<extended>;

constexpr extended kEps = 1e-17L;

TEST(SupportPieces, TSPDensity) {
  struct Row {
    const char* name;
    extended z, a, m, b, n, expected;
  };
  const Row rows[] = {
      {"at the mode: n/(b-a)", 0.4L, 0.1L, 0.4L, 1.1L, 3, 3},
      {"at a, mode above a", 0.1L, 0.1L, 0.4L, 1.1L, 3, 0},
      {"at b, mode below b", 1.1L, 0.1L, 0.4L, 1.1L, 3, 0},
      {"below a", 0.05L, 0.1L, 0.4L, 1.1L, 3, 0},
      {"above b", 1.2L, 0.1L, 0.4L, 1.1L, 3, 0},
      {"at a = m", 0.1L, 0.1L, 0.1L, 1.1L, 3, 3},
      {"at b = m", 1.1L, 0.1L, 1.1L, 1.1L, 3, 3},
      {"triangular left: 2(z-a)/((b-a)(m-a))", 0.3L, 0, 0.5L, 1, 2, 1.2L},
      {"triangular right: 2(b-z)/((b-a)(b-m))", 0.75L, 0, 0.5L, 1, 2, 1},
      {"n = 3 left", 0.2L, 0, 0.5L, 1, 3, 0.48L},
      {"n = 3 right, width 2", 1.5L, 0, 1, 2, 3, 0.375L},
      {"n = 0.5 left, U-shaped", 0.125L, 0, 0.5L, 1, 0.5L, 1},
  };
  const TDistForm dist;
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_NEAR(dist.TSPDensity(r.z, r.a, r.m, r.b, r.n), r.expected, kEps * 4);
  }
}

TEST(SupportPieces, TSPDensityOfAVeryLargePowerOnAWideSupport) {
  // (b - z)^(n-1) alone is far beyond the range of extended; the density is not.
  const TDistForm dist;
  const extended a = -550, m = 0.2L, b = 550, n = 6500;
  for (const extended z : {0.3L, 0.1L}) {
    SCOPED_TRACE(static_cast<double>(z));
    const extended ratio = z > m ? (b - z) / (b - m) : (z - a) / (m - a);
    const extended expected = n / (b - a) * std::exp((n - 1) * std::log(ratio));
    EXPECT_NEAR(dist.TSPDensity(z, a, m, b, n), expected, expected * 1e-15L);
  }
}

TEST(SupportPieces, TSPDensityKeepsTheSeparatePowersWhileTheyAreInRange) {
  // exp((n-1) ln 0.5) is near the bottom of the normal range but still in it:
  // the density is the quotient of the two powers, to the bit.
  const TDistForm dist;
  const extended z = 0.5L, a = 0, m = 0.6L, b = 1, n = 16015;
  const extended expected = n * std::exp((n - 1) * std::log(z - a)) / ((b - a) * std::exp((n - 1) * std::log(m - a)));
  EXPECT_EQ(dist.TSPDensity(z, a, m, b, n), expected);
}

TEST(SupportPieces, TSPLogLikSumsTheWholeSample) {
  Engine g = EngineOn({0.2L, 0.5L, 0.9L});
  // Densities 0.8, 2 and 0.4 of the triangular distribution on [0, 1], mode 0.5.
  EXPECT_NEAR(g.TSPLogLik(0, 0.5L, 1, 2), std::log(0.64L), kEps * 4);
  g.LoadStandardised({});
  EXPECT_EQ(g.TSPLogLik(0, 0.5L, 1, 2), 0);
  // A value on the bound has density 0: ln 0 is a division by zero.
  g.LoadStandardised({0.2L, 0.5L, 1});
  EXPECT_EQ(test::FaultOf([&] { g.TSPLogLik(0, 0.5L, 1, 2); }), "Floating point division by zero");
}

// Log product at Z[r] with the bounds (a, b), from the plain oracle.
extended LogP(const Engine& g, std::int32_t r, extended a, extended b) {
  return oracle::LogM(g, r, 1, g.SampleSize, a, b);
}

TEST(SupportPieces, ProductDerivativesMatchCentralDifferences) {
  const Engine g = EngineOn({0.12L, 0.3L, 0.31L, 0.55L, 0.8L, 0.93L});
  const std::int32_t s = g.SampleSize;
  const extended a = -0.2L, b = 1.15L, h = 1e-6L;
  for (std::int32_t r = 1; r <= s; ++r) {
    SCOPED_TRACE("r = " + std::to_string(r));
    const extended L = LogP(g, r, a, b);
    const extended dA = (std::exp(LogP(g, r, a + h, b)) - std::exp(LogP(g, r, a - h, b))) / (2 * h);
    const extended dB = (std::exp(LogP(g, r, a, b + h)) - std::exp(LogP(g, r, a, b - h))) / (2 * h);
    EXPECT_NEAR(g.DProductDLower(r, 1, L, a), dA, 1e-9L);
    EXPECT_NEAR(g.DProductDUpper(r, s, L, b), dB, 1e-9L);
    EXPECT_EQ(g.DProductDLower(r, 1, L, a), std::exp(L) * g.SumDLower(r, 1, a));
  }
  // No left terms at r = lo, no right terms at r = hi.
  EXPECT_EQ(g.DProductDLower(1, 1, LogP(g, 1, a, b), a), 0);
  EXPECT_EQ(g.DProductDUpper(s, s, LogP(g, s, a, b), b), 0);
}

// Profile log-likelihood with the mode index held at r: triangular
// cnt ln 2 - cnt ln(b - a) + L, TSP cnt ln n - cnt ln(b - a) + (n - 1) L with n = -cnt/L.
extended Profile(const Engine& g, bool NIsTwo, std::int32_t r, extended a, extended b) {
  const extended cnt = g.SampleSize;
  const extended L = LogP(g, r, a, b);
  if (NIsTwo) return cnt * std::log(2.0L) - cnt * std::log(b - a) + L;
  const extended n = -cnt / L;
  return cnt * std::log(n) - cnt * std::log(b - a) + (n - 1) * L;
}

TEST(SupportPieces, ProfileSlopesMatchCentralDifferences) {
  const Engine g = EngineOn({0.12L, 0.3L, 0.31L, 0.55L, 0.8L, 0.93L});
  const std::int32_t s = g.SampleSize;
  const extended a = -0.2L, b = 1.15L, h = 1e-6L;
  for (bool NIsTwo : {true, false}) {
    for (std::int32_t r = 1; r <= s; ++r) {
      SCOPED_TRACE(std::string(NIsTwo ? "triangular" : "TSP") + ", r = " + std::to_string(r));
      const extended L = LogP(g, r, a, b);
      const extended dA = (Profile(g, NIsTwo, r, a + h, b) - Profile(g, NIsTwo, r, a - h, b)) / (2 * h);
      const extended dB = (Profile(g, NIsTwo, r, a, b + h) - Profile(g, NIsTwo, r, a, b - h)) / (2 * h);
      EXPECT_NEAR(g.DLogLikDLower(1, s, NIsTwo, g.SumDLower(r, 1, a), L, a, b), dA, 1e-7L);
      EXPECT_NEAR(g.DLogLikDUpper(1, s, NIsTwo, g.SumDUpper(r, s, b), L, a, b), dB, 1e-7L);
    }
    // With no terms (r = lo in a, r = hi in b) the slopes are +-cnt/(b - a).
    EXPECT_EQ(g.DLogLikDLower(1, s, NIsTwo, g.SumDLower(1, 1, a), LogP(g, 1, a, b), a, b), s / (b - a));
    EXPECT_EQ(g.DLogLikDUpper(1, s, NIsTwo, g.SumDUpper(s, s, b), LogP(g, s, a, b), a, b), -s / (b - a));
  }
}

TEST(SupportPieces, SlopeNeedsNoExponentialOfTheLogProduct) {
  // Far below the range of e^x the derivative of the product underflows to
  // 0, while the slope is formed from the sum itself and stays exact.
  const Engine g = EngineOn({0.12L, 0.3L, 0.55L});
  const extended S = g.SumDLower(3, 1, -0.2L);
  ASSERT_NE(S, 0);
  EXPECT_EQ(g.DProductDLower(3, 1, -20000, -0.2L), 0);
  EXPECT_EQ(g.DLogLikDLower(1, 3, true, S, -20000, -0.2L, 1.2L), S + 3 / (1.2L + 0.2L));
  EXPECT_EQ(g.DLogLikDLower(1, 3, false, S, -20000, -0.2L, 1.2L), -S * (3 / -20000.0L + 1) + 3 / (1.2L + 0.2L));
}

TEST(SupportPieces, UpperBoundLimit) {
  const extended r04 = std::sqrt(0.4L);
  struct Row {
    const char* name;
    Sample z;
    extended a;
    extended expected;
  };
  const Row rows[] = {
      // d = 0.15/0.45 = 1/3, v = (0.6 - 0.1)/(2/3).
      {"single pair", {0.3L, 0.6L}, 0.15L, 0.75L},
      // z1 = z2: both take z3 as partner; k = 1 (p = 1/2) gives the larger v.
      {"tied pair below a larger value", {0.2L, 0.2L, 0.5L}, 0, (0.5L - r04 * 0.2L) / (1 - r04)},
      // The top pair ties and is passed over; only k = 1 counts.
      {"equal largest values", {0.2L, 0.5L, 0.5L}, 0, (0.5L - r04 * 0.2L) / (1 - r04)},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    const Engine g = EngineOn(r.z);
    const extended v = g.UpperBoundLimit(1, g.SampleSize, r.a);
    EXPECT_NEAR(v, r.expected, kEps * 4);
    EXPECT_GT(v, r.z.back());
  }
}

TEST(SupportPieces, UpperBoundLimitRefusesFewerThanTwoDistinctValues) {
  for (const Sample& z : {Sample{0.4L}, Sample{0.4L, 0.4L, 0.4L}}) {
    const Engine g = EngineOn(z);
    try {
      g.UpperBoundLimit(1, g.SampleSize, 0.1L);
      FAIL() << "no refusal";
    } catch (const SampleRefusal& e) {
      EXPECT_STREQ(e.what(), "Estimating the bounds needs at least two distinct values");
    }
  }
}

TEST(SupportPieces, UpperBoundSearchFaultsWhenTheLimitRoundsOntoTheLargestValue) {
  // With a close to z_1 the top pair's exponent is 9 and d about 1e-26: its v
  // exceeds z_s by far less than z_s's last bit, and every other v lies below.
  // The first midpoint is then z_s itself, where the log product takes ln 0.
  const Engine g = EngineOn({0.001L, 0.0011L, 0.0012L, 0.0013L, 0.0014L, 0.0015L, 0.0016L, 0.0018L, 0.002L, 0.9L});
  const extended a = 0.0009L;
  ASSERT_EQ(g.UpperBoundLimit(1, 10, a), 0.9L);
  for (bool NIsTwo : {true, false}) {
    EXPECT_EQ(test::FaultOf([&] { g.EstimateUpperBound(1, 10, a, NIsTwo); }), "Floating point division by zero");
    EXPECT_EQ(test::FaultOf([&] { oracle::SupportEstimateUpperBound(g, 1, 10, a, NIsTwo); }),
              "Floating point division by zero");
  }
}

// Random, skewed and tie-heavy samples of a few sizes.
std::vector<Sample> Samples() {
  std::mt19937_64 rng(20261214);
  std::vector<Sample> out;
  for (int s : {2, 3, 7, 20})
    for (const Sample& z : test::SampleShapes(rng, s, 0.02, 0.98)) out.push_back(z);
  return out;
}

TEST(SupportPieces, BracketAndBisectionAgreeWithThePlainForm) {
  for (const Sample& z : Samples()) {
    const Engine g = EngineOn(z);
    const std::int32_t s = g.SampleSize;
    for (extended a : {z.front() - 0.01L, z.front() - (z.back() - z.front()) * 3}) {
      const extended limit = g.UpperBoundLimit(1, s, a);
      EXPECT_EQ(limit, oracle::SupportUpperBoundLimit(g, 1, s, a));
      for (bool NIsTwo : {true, false}) {
        const extended b = g.EstimateUpperBound(1, s, a, NIsTwo);
        EXPECT_EQ(b, oracle::SupportEstimateUpperBound(g, 1, s, a, NIsTwo));
        EXPECT_GT(b, z.back());
        EXPECT_LT(b, limit);
      }
    }
  }
}

}  // namespace
}  // namespace ostrevy
