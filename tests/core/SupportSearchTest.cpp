// The support search: the two-value worked case, the properties of every
// result, independence from everything but the standardised sample, the
// refusals of degenerate samples and of a likelihood without a finite
// maximum, and exact agreement with the plain form of the oracle.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "oracle/SupportLiteral.h"
#include "support/TestSupport.h"

namespace ostrevy {
namespace {

using Sample = std::vector<extended>;

struct Result {
  extended a = -7, Upper = -7, M = -7, N = -7, LogMMax = -7, LogLik = -7;
  std::int32_t R = -7;
  bool operator==(const Result&) const = default;
};

Result Estimate(const Engine& g, bool NIsTwo) {
  Result r;
  r.a = g.EstimateSupport(1, g.SampleSize, NIsTwo, r.Upper, r.M, r.N, r.R, r.LogMMax, r.LogLik);
  return r;
}

Result RunOracle(const Engine& g, bool NIsTwo) {
  Result r;
  r.a = oracle::SupportEstimate(g, 1, g.SampleSize, NIsTwo, r.Upper, r.M, r.N, r.R, r.LogMMax, r.LogLik);
  return r;
}

const char* Model(bool NIsTwo) { return NIsTwo ? "triangular" : "TSP"; }

TEST(SupportSearch, TwoValuesTriangular) {
  const Engine g = EngineOn({0.3L, 0.6L});
  const Result r = Estimate(g, true);
  EXPECT_EQ(r.R, 2);
  EXPECT_EQ(r.M, 0.6L);
  EXPECT_EQ(r.N, 2);
  EXPECT_GT(r.Upper, 0.6L);
  EXPECT_LE(r.Upper - 0.6L, 1e-10L);
  EXPECT_NEAR(r.a, 0.15L, 1e-10L);
  // One step sufficed: the halving ran inside [z1 - w, z1].
  EXPECT_GE(r.a, 0.0L);
  EXPECT_LE(r.a, 0.3L);
}

// Random, skewed and tie-heavy samples; small enough for the plain form.
std::vector<Sample> Samples() {
  std::mt19937_64 rng(1412);
  std::vector<Sample> out;
  out.push_back({0.2L, 0.5L, 0.9L});
  out.push_back({0.01L, 0.02L, 0.5L, 0.97L, 0.99L});
  out.push_back({0.2L, 0.5L, 0.5L, 0.5L});  // equal largest values
  // Piled at the smallest value: near z_1 the bracket for b closes onto z_s,
  // and the TSP search ends with a division by zero there.
  out.push_back({0.001L, 0.0011L, 0.0012L, 0.0013L, 0.0014L, 0.0015L, 0.0016L, 0.0018L, 0.002L, 0.9L});
  {  // many values within a few units of the last place of each other
    Sample near = {0.2L};
    for (int k = 0; k < 12; ++k) near.push_back(0.5L + k * 3e-19L);
    near.push_back(0.85L);
    out.push_back(near);
  }
  for (int s : {3, 8, 25})
    for (const Sample& z : test::SampleShapes(rng, s, 0.02, 0.98)) out.push_back(z);
  return out;
}

// The search and the plain form on one sample: the same result bit for bit,
// or the same refusal or fault. True when both gave a result.
bool ExpectSameAsThePlainForm(const Engine& g, bool NIsTwo) {
  Result fast, plain;
  std::string fastRefusal, plainRefusal;  // a refusal's or a fault's text
  try {
    fast = Estimate(g, NIsTwo);
  } catch (const std::runtime_error& e) {
    fastRefusal = e.what();
  }
  try {
    plain = RunOracle(g, NIsTwo);
  } catch (const std::runtime_error& e) {
    plainRefusal = e.what();
  }
  EXPECT_EQ(fastRefusal, plainRefusal);
  EXPECT_TRUE(fast == plain) << "a " << static_cast<double>(fast.a) << " vs " << static_cast<double>(plain.a);
  return fastRefusal.empty();
}

TEST(SupportSearch, AgreesExactlyWithThePlainForm) {
  int compared = 0;
  for (const Sample& z : Samples()) {
    const Engine g = EngineOn(z);
    for (bool NIsTwo : {true, false}) {
      SCOPED_TRACE(std::string(Model(NIsTwo)) + ", s = " + std::to_string(z.size()));
      if (ExpectSameAsThePlainForm(g, NIsTwo)) ++compared;
    }
  }
  EXPECT_GE(compared, 12);
}

// Larger samples, where the bisection for b narrows the candidates for the
// winner of MaxLogM from the screening at its bracket's ends and screens only
// those: the answer is still the plain form's, bit for bit.
TEST(SupportSearch, AgreesExactlyWithThePlainFormOnLargerSamples) {
  std::mt19937_64 rng(2024);
  std::vector<Sample> samples = test::SampleShapes(rng, 40, 0.02, 0.98);
  samples.push_back(test::DrawSorted(60, 77, [](double y) { return test::TSPQuantile(y, 0.3, 3); }));
  // Two-sided exponential: the TSP search steps a far below the sample, where
  // the log products of neighbouring candidates differ by less than the
  // screening's first bounds and the narrowed bounds decide.
  samples.push_back(test::DrawSorted(80, 78, test::LaplaceQuantile));
  for (const Sample& z : samples) {
    const Engine g = EngineOn(z);
    for (bool NIsTwo : {true, false}) {
      SCOPED_TRACE(std::string(Model(NIsTwo)) + ", s = " + std::to_string(z.size()));
      ExpectSameAsThePlainForm(g, NIsTwo);
    }
  }
}

TEST(SupportSearch, BracketClosingOntoTheLargestValueIsADivisionByZero) {
  // Near z_1 the limit of the bracket for b exceeds z_s by less than its last
  // bit, so the midpoint is z_s and the log product takes ln 0.
  const Engine g = EngineOn({0.001L, 0.0011L, 0.0012L, 0.0013L, 0.0014L, 0.0015L, 0.0016L, 0.0018L, 0.002L, 0.9L});
  EXPECT_EQ(test::FaultOf([&] { Estimate(g, false); }), "Floating point division by zero");
}

TEST(SupportSearch, PropertiesOfTheResult) {
  for (const Sample& z : Samples()) {
    const Engine g = EngineOn(z);
    const std::int32_t s = g.SampleSize;
    for (bool NIsTwo : {true, false}) {
      SCOPED_TRACE(std::string(Model(NIsTwo)) + ", s = " + std::to_string(s));
      Result r;
      try {
        r = Estimate(g, NIsTwo);
      } catch (const SampleRefusal&) {
        continue;  // a TSP likelihood without a finite maximum
      } catch (const ArithmeticFault&) {
        continue;  // the bracket for b closed onto z_s
      }
      EXPECT_LT(r.a, z.front());
      EXPECT_GT(r.Upper, z.back());
      ASSERT_GE(r.R, 1);
      ASSERT_LE(r.R, s);
      EXPECT_EQ(r.M, g.Z[r.R]);
      if (NIsTwo)
        EXPECT_EQ(r.N, 2);
      else
        EXPECT_EQ(r.N, -s / r.LogMMax);
      EXPECT_EQ(r.LogLik, g.TSPLogLik(r.a, r.M, r.Upper, r.N));
    }
  }
}

TEST(SupportSearch, DependsOnlyOnTheStandardisedSample) {
  const Sample z = {0.11L, 0.26L, 0.3L, 0.47L, 0.52L, 0.8L};
  Engine g1 = EngineOn(z);
  Engine g2 = EngineOn(z);
  g2.ParamA = -3;
  g2.ParamB = 7;
  g2.ParamM = 6.5L;
  g2.ParamN = 0.25L;
  g2.LogLik = 123;
  g2.Z[z.size() + 1] = 0.99L;  // slots past the sample size are not read
  for (bool NIsTwo : {true, false}) {
    SCOPED_TRACE(Model(NIsTwo));
    EXPECT_TRUE(Estimate(g1, NIsTwo) == Estimate(g2, NIsTwo));
  }
}

// The typed m and n do not reach the estimate through the data path either.
TEST(SupportSearch, TypedModeAndPowerAreNotRead) {
  const std::vector<extended> x = {12, 13.5L, 14, 15.25L, 17, 19};
  std::vector<Result> results[2];
  for (const extended m : {10.0L, 15.0L, 20.0L}) {
    for (const extended n : {0.5L, 2.0L, 40.0L}) {
      test::EngineWithStore e;
      for (std::size_t i = 0; i < x.size(); ++i) e.store.X[i + 1] = x[i];
      e.store.DataCount = static_cast<std::int32_t>(x.size());
      Engine& g = e.glob;
      g.ParamA = 10;
      g.ParamB = 20;
      g.ParamM = m;
      g.ParamN = n;
      g.StandardiseSample();
      for (bool NIsTwo : {true, false}) results[NIsTwo].push_back(Estimate(g, NIsTwo));
    }
  }
  for (const auto& list : results)
    for (const Result& r : list) EXPECT_TRUE(r == list.front());
}

TEST(SupportSearch, TSPFitWithAVeryLargePowerHasAFiniteLogLikelihood) {
  // Ten values from a triangular distribution whose TSP fit moves both bounds
  // far out (n in the thousands): the density's powers are formed without
  // overflowing.
  const Engine g =
      EngineOn({0.0608613607769660641678L, 0.170021584938028380574L, 0.292349084832989825067L, 0.3040377568279504783L,
                0.315643606977432100713L, 0.317257125037358644892L, 0.32061826301443629994L, 0.355889691866140223109L,
                0.389468985642702880678L, 0.617000937765803225687L});
  const Result r = Estimate(g, false);
  EXPECT_GT(r.N, 100);
  EXPECT_LT(r.a, -10);
  EXPECT_TRUE(std::isfinite(r.LogLik));
  // ln f(z) = ln n - ln(b - a) + (n - 1) ln(ratio), summed.
  extended expected = 0;
  for (std::int32_t i = 1; i <= g.SampleSize; ++i) {
    const extended z = g.Z[i];
    const extended ratio = z <= r.M ? (z - r.a) / (r.M - r.a) : (r.Upper - z) / (r.Upper - r.M);
    expected += std::log(r.N) - std::log(r.Upper - r.a) + (r.N - 1) * std::log(ratio);
  }
  EXPECT_NEAR(r.LogLik, expected, 1e-9L);
}

void ExpectRefusal(const Engine& g, bool NIsTwo, const char* text) {
  Result r;
  try {
    r.a = g.EstimateSupport(1, g.SampleSize, NIsTwo, r.Upper, r.M, r.N, r.R, r.LogMMax, r.LogLik);
    FAIL() << "no refusal";
  } catch (const SampleRefusal& e) {
    EXPECT_STREQ(e.what(), text);
  }
  EXPECT_TRUE(r == Result{}) << "an out-parameter was written";
}

TEST(SupportSearch, RefusesFewerThanTwoDistinctValues) {
  const char* text = "Estimating the bounds needs at least two distinct values";
  for (const Sample& z : {Sample{}, Sample{0.4L}, Sample{0.4L, 0.4L}, Sample{0.3L, 0.3L, 0.3L, 0.3L}}) {
    const Engine g = EngineOn(z);
    for (bool NIsTwo : {true, false}) {
      SCOPED_TRACE(std::string(Model(NIsTwo)) + ", s = " + std::to_string(z.size()));
      ExpectRefusal(g, NIsTwo, text);
    }
  }
}

TEST(SupportSearch, LikelihoodRisingWithoutLimitReachesTheStepLimit) {
  // Piled towards the largest value: the TSP fit tends to a power function
  // with its mode at z_s, and the slope in a stays negative however far a goes.
  const Engine g = EngineOn({0.1L, 0.8L, 0.9L, 0.95L, 0.99L});
  ExpectRefusal(g, false, "The likelihood keeps rising as the lower bound decreases: no finite estimate");
  // The triangular fit of the same sample has a finite maximum.
  const Result r = Estimate(g, true);
  EXPECT_LT(r.a, 0.1L);
}

}  // namespace
}  // namespace ostrevy
