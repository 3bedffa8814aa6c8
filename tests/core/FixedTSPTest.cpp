// Fixed-support triangular and TSP estimates: the worked cases, the faults of
// degenerate samples, and the running-sum forms of MaxLogM / MinLogM against
// the candidate-by-candidate oracle.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "engine/Engine.h"
#include "engine/LogMFast.h"
#include "engine/ZeroedStorage.h"
#include "oracle/LiteralLogM.h"
#include "support/TestSupport.h"

namespace ostrevy {
namespace {

using test::FaultOf;

using Sample = std::vector<extended>;

const Sample kThree = {0.2L, 0.5L, 0.9L};
// Values as the nearest extended numbers of their decimals: the MinLogM
// result at K = 2 rests on an exact tie of the first two candidates.
const Sample kFive = {0.01L, 0.02L, 0.5L, 0.97L, 0.99L};
const Sample kPair = {0.25L, 0.75L};
const Sample kOne = {0.3L};
const Sample kEqual = {0.4L, 0.4L, 0.4L, 0.4L, 0.4L};

constexpr double k8 = 0.5e-8;  // agreement to 8 decimals

TEST(FixedTSP, LogProductsOfTheWorkedSamples) {
  struct Row {
    const char* name;
    Sample z;
    std::int32_t k;  // r for LogM, k for LogMAt
    bool at;         // LogMAt at threshold m
    extended m;
    double expected;
  };
  const Row rows[] = {
      {"LogM r=1 (no left terms)", kThree, 1, false, 0, -2.54944517},
      {"LogM r=2", kThree, 2, false, 0, -2.52572864},
      {"LogM r=3 (no right terms)", kThree, 3, false, 0, -2.09186406},
      {"LogMAt gap below z1", kThree, 0, true, 0, -3.21887582},
      {"LogMAt k=1 at 1/3", kThree, 1, true, 1.0L / 3, -2.69562768},
      {"LogMAt k=2 at 2/3", kThree, 2, true, 2.0L / 3, -2.69562768},
      {"LogMAt k=3 at 1", kThree, 3, true, 1, -2.40794561},
      {"LogM tie r=1", kPair, 1, false, 0, -1.09861229},
      {"LogM tie r=2", kPair, 2, false, 0, -1.09861229},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const Engine g = EngineOn(row.z);
    const std::int32_t s = g.SampleSize;
    const extended v = row.at ? g.LogMAt(row.k, 1, s, row.m, 0, 1) : g.LogM(row.k, 1, s, 0, 1);
    EXPECT_NEAR(static_cast<double>(v), row.expected, k8);
  }
  // The tie is exact: both are ln(1/3) to the last bit.
  const Engine g = EngineOn(kPair);
  EXPECT_EQ(g.LogM(1, 1, 2, 0, 1), g.LogM(2, 1, 2, 0, 1));
}

TEST(FixedTSP, MaxLogMOfTheWorkedSamples) {
  struct Row {
    const char* name;
    Sample z;
    double expected;
    std::int32_t R;
  };
  const Row rows[] = {
      {"three values", kThree, -2.09186406, 3},
      {"five values", kFive, -8.78487663, 1},
      {"tie: first index wins", kPair, -1.09861229, 1},
      {"s = 1", kOne, 0, 1},
      {"all equal", kEqual, 0, 1},
      {"s = 0", {}, 0, 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const Engine g = EngineOn(row.z);
    std::int32_t R = -1;
    const extended v = g.MaxLogM(1, g.SampleSize, 0, 1, R);
    EXPECT_NEAR(static_cast<double>(v), row.expected, k8);
    EXPECT_EQ(R, row.R);
    if (row.expected == 0) {
      EXPECT_EQ(v, 0.0L);  // exactly 0, so that -s / v faults
    }
  }
}

TEST(FixedTSP, MinLogMOfTheWorkedSamples) {
  struct Row {
    const char* name;
    Sample z;
    double expected;
    std::int32_t K;
    extended M;
  };
  const Row rows[] = {
      {"three values: threshold 0 is smallest", kThree, -3.21887582, 0, 0},
      {"five values: fraction 2/5 inside [z2, z3]", kFive, -13.95701012, 2, 0.4L},
      {"tie of thresholds 0 and 1: 0 wins", kPair, -1.67397643, 0, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const Engine g = EngineOn(row.z);
    std::int32_t K = -1;
    extended M = -1;
    const extended v = g.MinLogM(1, g.SampleSize, 0, 1, K, M);
    EXPECT_NEAR(static_cast<double>(v), row.expected, k8);
    EXPECT_EQ(K, row.K);
    EXPECT_EQ(M, row.M);
  }
}

TEST(FixedTSP, EstimatesOfTheWorkedSamples) {
  enum Routine { Triangular, Unimodal, UShaped, TSP };
  struct Row {
    const char* name;
    Sample z;
    Routine routine;
    double M, N, LogLik;
  };
  const double ln2 = std::log(2.0);
  const Row rows[] = {
      {"three: triangular", kThree, Triangular, 0.9, 2, -0.01242252},
      {"three: n >= 1 branch", kThree, Unimodal, 0.9, 1.43412761, 0.17353424},
      {"three: n <= 1 branch", kThree, UShaped, 0, 0.93200240, 0.00761616},
      {"three: TSP", kThree, TSP, 0.9, 1.43412761, 0.17353424},
      {"five: n >= 1 branch clamped to 1", kFive, Unimodal, 0.01, 1, 0},
      {"five: TSP", kFive, TSP, 0.4, 0.35824292, 3.82429018},
      {"pair: triangular", kPair, Triangular, 0.25, 2, 0.28768207},
      {"pair: n <= 1 branch clamped to 1", kPair, UShaped, 0, 1, 0},
      {"pair: TSP", kPair, TSP, 0.25, 1.82047845, 0.29681099},
      {"s = 1: triangular", kOne, Triangular, 0.3, 2, ln2},
      {"all equal: triangular", kEqual, Triangular, 0.4, 2, 5 * ln2},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const Engine g = EngineOn(row.z);
    extended M = -7, N = -7, L = -7;
    switch (row.routine) {
      case Triangular: g.EstimateUnimodal(true, M, N, L); break;
      case Unimodal: g.EstimateUnimodal(false, M, N, L); break;
      case UShaped: g.EstimateUShaped(M, N, L); break;
      case TSP: g.EstimateTSPFixed(M, N, L); break;
    }
    EXPECT_NEAR(static_cast<double>(M), row.M, k8);
    EXPECT_NEAR(static_cast<double>(N), row.N, k8);
    EXPECT_NEAR(static_cast<double>(L), row.LogLik, k8);
    if (row.LogLik == 0) {
      EXPECT_EQ(L, 0.0L);  // a clamped branch has LogLik exactly 0
    }
  }
}

TEST(FixedTSP, EmptySampleTriangularReadsSlotOne) {
  Engine g = EngineOn({0.7L});
  g.LoadStandardised({});
  extended M = -7, N = -7, L = -7;
  g.EstimateUnimodal(true, M, N, L);
  EXPECT_EQ(M, 0.7L);
  EXPECT_EQ(N, 2.0L);
  EXPECT_EQ(L, 0.0L);
}

TEST(FixedTSP, DegenerateSamplesEndWithTheirFault) {
  const std::string divZero = "Floating point division by zero";
  const std::string invalid = "Invalid floating point operation";
  struct Row {
    const char* name;
    Sample z;
    bool tsp;  // TSP estimate, else triangular
    std::string text;
  };
  const Row rows[] = {
      {"TSP, s = 1", kOne, true, divZero},
      {"TSP, all equal", kEqual, true, divZero},
      {"TSP, s = 0", {}, true, invalid},
      {"triangular, a value at 0", {0, 0.5L}, false, divZero},
      {"triangular, a value at 1", {0.5L, 1}, false, divZero},
      {"triangular, two values at 0", {0, 0}, false, invalid},
      {"TSP, a value at 1", {0.2L, 0.6L, 1}, true, divZero},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const Engine g = EngineOn(row.z);
    extended M = -7, N = -7, L = -7;
    EXPECT_EQ(FaultOf([&] {
                if (row.tsp)
                  g.EstimateTSPFixed(M, N, L);
                else
                  g.EstimateUnimodal(true, M, N, L);
              }),
              row.text);
    if (row.tsp) {  // the TSP estimate writes none of its results
      EXPECT_EQ(M, -7.0L);
      EXPECT_EQ(N, -7.0L);
      EXPECT_EQ(L, -7.0L);
    }
  }
}

// ---- Running-sum forms against the candidate-by-candidate oracle ----

// Sample shapes that stress the winner's choice.
enum class Shape { Uniform, PiledLow, PiledHigh, Ties, Mirrored, Cluster, Grid };

Sample Draw(std::mt19937_64& rng, Shape shape, std::int32_t s) {
  std::uniform_real_distribution<double> u01(0, 1);
  auto open = [&] {  // uniform in (0, 1) with 64-bit resolution
    extended v;
    do v = static_cast<extended>(rng() >> 1) * 0x1p-63L; while (v <= 0 || v >= 1);
    return v;
  };
  Sample z;
  switch (shape) {
    case Shape::Uniform:
      for (std::int32_t i = 0; i < s; ++i) z.push_back(open());
      break;
    case Shape::PiledLow:  // most values close to 0, some very close
      for (std::int32_t i = 0; i < s; ++i) z.push_back(std::pow(open(), 1 + 12 * u01(rng)));
      break;
    case Shape::PiledHigh:  // most values close to 1, some within a few ulps
      for (std::int32_t i = 0; i < s; ++i) {
        extended v;
        do v = 1 - std::pow(open(), 1 + 12 * u01(rng)); while (v <= 0 || v >= 1);
        z.push_back(v);
      }
      break;
    case Shape::Ties: {  // a handful of distinct values, each repeated
      const int distinct = 1 + static_cast<int>(rng() % 5);
      Sample pool;
      for (int k = 0; k < distinct; ++k) pool.push_back(std::floor(open() * 100) / 100 + 0.005L);
      for (std::int32_t i = 0; i < s; ++i) z.push_back(pool[rng() % pool.size()]);
      break;
    }
    case Shape::Mirrored: {  // dyadic values with their mirror images: exact symmetric ties
      for (std::int32_t i = 0; i < s / 2; ++i) {
        const extended v = static_cast<extended>(1 + rng() % 1023) / 1024;
        z.push_back(v);
        z.push_back(1 - v);
      }
      if (s % 2 == 1) z.push_back(0.5L);
      break;
    }
    case Shape::Cluster: {  // values a few ulps apart: screening values nearly tie
      const extended centre = 0.1L + 0.8L * open();
      for (std::int32_t i = 0; i < s; ++i)
        z.push_back(centre + static_cast<extended>(rng() % 64) * std::numeric_limits<extended>::epsilon());
      break;
    }
    case Shape::Grid:  // values k / s: MinLogM's fractions r / s fall exactly on them
      for (std::int32_t i = 0; i < s; ++i)
        z.push_back(s == 1 ? 0.5L : static_cast<extended>(1 + rng() % (s - 1)) / static_cast<extended>(s));
      break;
  }
  std::sort(z.begin(), z.end());
  return z;
}

// Bounds as the support search passes them: below z_1 and above z_s, at
// distances from a few ulps to several widths.
void DrawBounds(std::mt19937_64& rng, const Sample& z, extended& Lower, extended& Upper) {
  std::uniform_real_distribution<double> e(-18, 1);
  const extended w = std::max(z.back() - z.front(), 0.01L);
  Lower = z.front() - w * std::pow(10.0L, e(rng));
  Upper = z.back() + w * std::pow(10.0L, e(rng));
  if (!(Lower < z.front())) Lower = std::nextafter(z.front(), -1.0L);
  if (!(Upper > z.back())) Upper = std::nextafter(z.back(), 2.0L);
}

void ExpectMaxLogMAgrees(const Engine& g, extended Lower, extended Upper) {
  const std::int32_t s = g.SampleSize;
  std::int32_t R = -1, Rlit = -1;
  extended v = 0, lit = 0;
  const std::string fault = FaultOf([&] { v = g.MaxLogM(1, s, Lower, Upper, R); });
  const std::string faultLit = FaultOf([&] { lit = oracle::MaxLogM(g, 1, s, Lower, Upper, Rlit); });
  ASSERT_EQ(fault, faultLit);
  if (fault != test::kNoFault) return;
  ASSERT_EQ(R, Rlit) << "Lower " << static_cast<double>(Lower) << " Upper " << static_cast<double>(Upper);
  const extended mag = oracle::LogProductMagnitude(g, 1, s, g.Z[R], Lower, Upper);
  ASSERT_LE(std::fabs(v - lit), 1e-12L * mag);
}

void ExpectMinLogMAgrees(const Engine& g) {
  const std::int32_t s = g.SampleSize;
  std::int32_t K = -1, Klit = -1;
  extended M = -1, Mlit = -1, v = 0, lit = 0;
  const std::string fault = FaultOf([&] { v = g.MinLogM(1, s, 0, 1, K, M); });
  const std::string faultLit = FaultOf([&] { lit = oracle::MinLogM(g, 1, s, 0, 1, Klit, Mlit); });
  ASSERT_EQ(fault, faultLit);
  if (fault != test::kNoFault) return;
  ASSERT_EQ(K, Klit);
  ASSERT_EQ(M, Mlit);
  const extended mag = oracle::LogProductMagnitude(g, 1, s, M, 0, 1);
  ASSERT_LE(std::fabs(v - lit), 1e-12L * mag);
}

TEST(FixedTSP, RunningSumsMatchTheOracleOnRandomSamples) {
  std::mt19937_64 rng(20261214);
  const Shape shapes[] = {Shape::Uniform, Shape::PiledLow, Shape::PiledHigh, Shape::Ties,
                          Shape::Mirrored, Shape::Cluster,  Shape::Grid};
  // Mostly small samples, some medium, a few large: the oracle costs s^2.
  std::vector<std::int32_t> sizes;
  for (int i = 0; i < 3000; ++i) sizes.push_back(1 + static_cast<std::int32_t>(rng() % 40));
  for (int i = 0; i < 60; ++i) sizes.push_back(40 + static_cast<std::int32_t>(rng() % 360));
  sizes.push_back(1000);
  sizes.push_back(2000);
  int n = 0;
  for (const std::int32_t s : sizes) {
    const Shape shape = shapes[n++ % std::size(shapes)];
    const Sample z = Draw(rng, shape, s);
    SCOPED_TRACE("sample " + std::to_string(n) + ", shape " + std::to_string(static_cast<int>(shape)) +
                 ", s = " + std::to_string(s));
    const Engine g = EngineOn(z);
    ASSERT_NO_FATAL_FAILURE(ExpectMaxLogMAgrees(g, 0, 1));
    ASSERT_NO_FATAL_FAILURE(ExpectMinLogMAgrees(g));
    {  // the sums shared by the two branches of the TSP estimate give the
       // results of MaxLogM and MinLogM (checked against the oracle above)
      const UnitIntervalSums unit(g.Standardised(), s);
      std::int32_t R = -1, Rg = -1, K = -1, Kg = -1;
      extended M = -1, Mg = -1, v = 0, vg = 0, w = 0, wg = 0;
      ASSERT_EQ(FaultOf([&] { v = unit.MaxLogM(R); }), FaultOf([&] { vg = g.MaxLogM(1, s, 0, 1, Rg); }));
      ASSERT_EQ(FaultOf([&] { w = unit.MinLogM(K, M); }), FaultOf([&] { wg = g.MinLogM(1, s, 0, 1, Kg, Mg); }));
      ASSERT_EQ(v, vg);
      ASSERT_EQ(R, Rg);
      ASSERT_EQ(w, wg);
      ASSERT_EQ(K, Kg);
      ASSERT_EQ(M, Mg);
    }
    extended Lower = 0, Upper = 1;
    DrawBounds(rng, z, Lower, Upper);
    ASSERT_NO_FATAL_FAILURE(ExpectMaxLogMAgrees(g, Lower, Upper));
  }
}

// Samples whose distances span far more than double precision's range (a
// value such as 1e-2500 beside ordinary ones, piles of 1e-4000, values
// within 1e-3000 of 1, magnitudes from 1e-300 to 1 on a log scale): the
// screening takes their logarithms by exponent and still gives the oracle's
// winners, and the estimates are the oracle's. The last two spread too far
// for the proof that the sums formed afresh cannot fault, and take the
// candidate-by-candidate path.
TEST(FixedTSP, WideRangeSamplesMatchTheOracle) {
  std::mt19937_64 rng(31);
  std::uniform_real_distribution<double> u(0.001, 0.999);
  auto uniform = [&](std::int32_t s) {
    Sample z(s);
    for (auto& v : z) v = u(rng);
    return z;
  };
  std::vector<Sample> samples;
  {
    Sample z = uniform(199);
    z.push_back(1e-2500L);
    samples.push_back(z);
  }
  {
    Sample z = uniform(40);
    z.insert(z.end(), 160, 1e-4000L);
    samples.push_back(z);
  }
  {
    Sample z = uniform(150);
    z.push_back(1 - 1e-3000L);
    z.push_back(0.5L + 1e-3000L);
    samples.push_back(z);
  }
  {
    Sample z;
    for (int i = 0; i < 200; ++i) z.push_back(std::pow(10.0L, -300.0L * u(rng)));
    samples.push_back(z);
  }
  {
    Sample z = uniform(100);
    z.push_back(1e-4900L);
    samples.push_back(z);
  }
  {
    Sample z = uniform(100);
    z.push_back(1e-4940L);  // subnormal
    samples.push_back(z);
  }
  for (std::size_t n = 0; n < samples.size(); ++n) {
    Sample z = samples[n];
    std::sort(z.begin(), z.end());
    SCOPED_TRACE("wide sample " + std::to_string(n));
    const Engine g = EngineOn(z);
    ASSERT_NO_FATAL_FAILURE(ExpectMaxLogMAgrees(g, 0, 1));
    ASSERT_NO_FATAL_FAILURE(ExpectMinLogMAgrees(g));
    extended M = 0, N = 0, L = 0, Mo = 0, No = 0, Lo = 0;
    const std::string fault = FaultOf([&] { g.EstimateTSPFixed(M, N, L); });
    const std::string faultOracle = FaultOf([&] { oracle::EstimateTSPFixed(g, Mo, No, Lo); });
    ASSERT_EQ(fault, faultOracle);
    EXPECT_EQ(M, Mo);
    EXPECT_EQ(N, No);
    EXPECT_NEAR(static_cast<double>(L), static_cast<double>(Lo), 1e-12 * (1 + std::fabs(static_cast<double>(Lo))));
    extended Lower = 0, Upper = 1;
    DrawBounds(rng, z, Lower, Upper);
    ASSERT_NO_FATAL_FAILURE(ExpectMaxLogMAgrees(g, Lower, Upper));
  }
}

TEST(FixedTSP, LowerBoundSumsServeManyUpperBounds) {
  std::mt19937_64 rng(77);
  const Shape shapes[] = {Shape::Uniform, Shape::PiledLow, Shape::PiledHigh, Shape::Ties, Shape::Mirrored};
  for (const Shape shape : shapes) {
    for (const std::int32_t s : {1, 2, 7, 150}) {
      const Sample z = Draw(rng, shape, s);
      const Engine g = EngineOn(z);
      extended Lower = 0, Upper = 1;
      DrawBounds(rng, z, Lower, Upper);
      const LowerBoundSums sums(g.Standardised(), 1, s, Lower);
      for (int t = 0; t < 8; ++t) {
        extended unused = 0, U = 1;
        DrawBounds(rng, z, unused, U);
        std::int32_t R = -1, Rlit = -1, Rengine = -1;
        const extended v = sums.MaxLogM(U, R);
        const extended lit = oracle::MaxLogM(g, 1, s, Lower, U, Rlit);
        ASSERT_EQ(R, Rlit);
        ASSERT_LE(std::fabs(v - lit), 1e-12L * oracle::LogProductMagnitude(g, 1, s, g.Z[R], Lower, U));
        // Identical to the engine's MaxLogM, value included.
        EXPECT_EQ(v, g.MaxLogM(1, s, Lower, U, Rengine));
        EXPECT_EQ(R, Rengine);
      }
    }
  }
}

// One set of sums reset in turn on samples with and without ties, of equal
// and of different sizes, keeps nothing of the sample before: each result is
// that of sums built afresh, bit for bit.
TEST(FixedTSP, ResetSumsGiveWhatFreshSumsGive) {
  std::mt19937_64 rng(515);
  LowerBoundSums reused;
  const Shape shapes[] = {Shape::Ties, Shape::Uniform, Shape::Ties, Shape::Ties, Shape::Grid, Shape::Uniform};
  for (const std::int32_t s : {300, 300, 40}) {
    for (const Shape shape : shapes) {
      const Sample z = Draw(rng, shape, s);
      const Engine g = EngineOn(z);
      reused.Reset(g.Standardised(), 1, s, 0);
      const LowerBoundSums fresh(g.Standardised(), 1, s, 0);
      std::int32_t R = -1, Rfresh = -1;
      const extended v = reused.MaxLogM(1, R);
      EXPECT_EQ(v, fresh.MaxLogM(1, Rfresh));
      EXPECT_EQ(R, Rfresh);
      const std::span<const double> penalty = reused.Penalty(), expected = fresh.Penalty();
      ASSERT_TRUE(std::equal(penalty.begin(), penalty.end(), expected.begin(), expected.end()));
    }
  }
}

// Where the screening leaves MinLogM one candidate, the bounds it gives hold
// the value MinLogM then returns (the literal one).
TEST(FixedTSP, MinLogMBoundsHoldItsValue) {
  std::mt19937_64 rng(616);
  const Shape shapes[] = {Shape::Uniform, Shape::PiledLow, Shape::PiledHigh, Shape::Ties, Shape::Mirrored, Shape::Grid};
  int enclosed = 0;
  for (const std::int32_t s : {2, 5, 40, 300}) {
    for (const Shape shape : shapes) {
      const Sample z = Draw(rng, shape, s);
      const Engine g = EngineOn(z);
      const UnitIntervalSums sums(g.Standardised(), s);
      extended low = 0, high = 0;
      if (!sums.EncloseMinLogM(low, high)) continue;
      ++enclosed;
      std::int32_t K = -1, Klit = -1;
      extended M = 0, Mlit = 0;
      const extended v = sums.MinLogM(K, M);
      EXPECT_EQ(v, oracle::MinLogM(g, 1, s, 0, 1, Klit, Mlit));
      EXPECT_EQ(K, Klit);
      EXPECT_LE(low, v);
      EXPECT_LE(v, high);
      EXPECT_LT(high - low, 1e-9L * (1 + std::fabs(v)));
    }
  }
  EXPECT_GT(enclosed, 10);
}

// Fresh zeroed storage reads as zeros, small (calloc) or large (a mapping).
TEST(FixedTSP, ZeroedStorageStartsAsZeros) {
  for (const std::size_t n : {std::size_t{3}, std::size_t{1} << 18}) {
    ZeroedVector<double> v(n);
    ASSERT_EQ(v.size(), n);
    EXPECT_TRUE(std::all_of(v.begin(), v.end(), [](double x) { return x == 0 && !std::signbit(x); }));
    v[n - 1] = 2;
    v.resize(n + 1);  // grows into fresh storage: the copy moves, the new slot is zero
    EXPECT_EQ(v[n - 1], 2);
    EXPECT_EQ(v[n], 0);
  }
}

TEST(FixedTSP, EstimatesMatchTheOracle) {
  std::mt19937_64 rng(5);
  const Shape shapes[] = {Shape::Uniform, Shape::PiledLow, Shape::PiledHigh, Shape::Ties, Shape::Mirrored, Shape::Grid};
  for (int n = 0; n < 200; ++n) {
    const Sample z = Draw(rng, shapes[n % std::size(shapes)], 2 + static_cast<std::int32_t>(rng() % 60));
    const Engine g = EngineOn(z);
    extended M = 0, N = 0, L = 0, Mo = 0, No = 0, Lo = 0;
    bool fault = false, faultOracle = false;
    try {
      g.EstimateTSPFixed(M, N, L);
    } catch (const ArithmeticFault&) {
      fault = true;
    }
    try {
      oracle::EstimateTSPFixed(g, Mo, No, Lo);
    } catch (const ArithmeticFault&) {
      faultOracle = true;
    }
    ASSERT_EQ(fault, faultOracle);
    EXPECT_EQ(M, Mo);
    EXPECT_NEAR(static_cast<double>(N), static_cast<double>(No), 1e-12 * static_cast<double>(No));
    EXPECT_NEAR(static_cast<double>(L), static_cast<double>(Lo), 1e-12 * (1 + std::fabs(static_cast<double>(Lo))));
  }
}

// The estimators keep their storage in the engine object: engines on several
// threads at once (and a copy of an engine) give what each gives alone.
TEST(FixedTSP, EnginesOnSeveralThreadsGiveWhatEachGivesAlone) {
  struct Result {
    extended M = 0, N = 0, L = 0, Mt = 0, Nt = 0, Lt = 0, V = 0;
    std::int32_t R = 0;
    bool operator==(const Result&) const = default;
  };
  auto estimate = [](const Engine& g) {
    Result r;
    g.EstimateTSPFixed(r.M, r.N, r.L);
    g.EstimateUnimodal(true, r.Mt, r.Nt, r.Lt);
    r.V = g.MaxLogM(1, g.SampleSize, -0.25L, 1.5L, r.R);
    return r;
  };
  std::mt19937_64 rng(404);
  std::vector<Engine> engines;
  std::vector<Result> alone;
  for (const std::int32_t s : {300, 1000, 3000, 6000}) {
    engines.push_back(EngineOn(Draw(rng, Shape::Uniform, s)));
    alone.push_back(estimate(engines.back()));
  }
  const Engine copy = engines[1];
  EXPECT_EQ(estimate(copy), alone[1]);
  std::vector<std::thread> threads;
  std::vector<int> mismatches(engines.size(), 0);
  for (std::size_t t = 0; t < engines.size(); ++t)
    threads.emplace_back([&, t] {
      for (int k = 0; k < 20; ++k) mismatches[t] += !(estimate(engines[t]) == alone[t]);
    });
  for (auto& th : threads) th.join();
  EXPECT_EQ(mismatches, std::vector<int>(engines.size(), 0));
}

}  // namespace
}  // namespace ostrevy

namespace ostrevy {
namespace {

// ln(1 + x) for |x| < 1e-12 in 113-bit arithmetic: three terms of the series
// leave less than 1e-48.
__float128 Log1pTiny(__float128 x) { return x - x * x / 2 + x * x * x / 3; }

// The log product at threshold Z[r] over 1..s with bounds (Lower, Upper), for
// values within 1e-13 of each other and of no bound: every quotient is
// within 1e-12 of 1.
__float128 TrueLogM(const Engine& g, std::int32_t r, extended Lower, extended Upper) {
  __float128 sum = 0;
  const __float128 zr = g.Z[r];
  for (std::int32_t i = 1; i <= g.SampleSize; ++i) {
    const __float128 z = g.Z[i];
    if (i < r) sum += Log1pTiny((z - zr) / (zr - static_cast<__float128>(Lower)));
    if (i > r) sum += Log1pTiny((zr - z) / (static_cast<__float128>(Upper) - zr));
  }
  return sum;
}

// Values packed within 1e-15 of each other: hundreds of candidates lie within
// the rounding of the best, and the winner comes from the differences between
// neighbours. It is the true best (within far less than the rounding of a sum
// formed afresh), never worse than the candidate-by-candidate winner, and the
// value returned is the winner's sum formed afresh.
TEST(FixedTSP, NearTiesAreDecidedByTheAccurateDifferences) {
  std::mt19937_64 rng(99);
  std::uniform_real_distribution<double> u(-0.5, 0.5);
  int decided = 0;
  for (const std::int32_t s : {150, 400}) {
    for (const int limit : {kLiteralCandidatesFixed, kLiteralCandidatesSearch}) {
      Sample z(s);
      for (auto& v : z) v = 0.5L + static_cast<extended>(u(rng)) * 1e-15L;
      std::sort(z.begin(), z.end());
      const Engine g = EngineOn(z);
      const extended Lower = 0.5L - 1e-3L, Upper = 0.5L + 1e-3L;  // flat around the middle
      LowerBoundSums sums(g.Standardised(), 1, s, Lower);
      sums.SetLiteralLimit(limit);
      std::int32_t R = -1, Rlit = -1;
      const extended v = sums.MaxLogM(Upper, R);
      const extended lit = oracle::MaxLogM(g, 1, s, Lower, Upper, Rlit);
      SCOPED_TRACE("s = " + std::to_string(s) + ", limit " + std::to_string(limit));
      __float128 best = TrueLogM(g, 1, Lower, Upper);
      for (std::int32_t r = 2; r <= s; ++r) best = std::max(best, TrueLogM(g, r, Lower, Upper));
      const __float128 mine = TrueLogM(g, R, Lower, Upper);
      // Either the few candidates left were formed afresh (the plain winner)
      // or the differences chose the true best.
      if (R != Rlit) {
        ++decided;
        EXPECT_LE(static_cast<double>(best - mine), 1e-28);
        EXPECT_GE(static_cast<double>(mine - TrueLogM(g, Rlit, Lower, Upper)), 0.0);
      }
      EXPECT_EQ(v, oracle::LogM(g, R, 1, s, Lower, Upper));
      EXPECT_LE(std::fabs(v - lit), 1e-12L);
    }
  }
  EXPECT_GT(decided, 0);
}

}  // namespace
}  // namespace ostrevy
