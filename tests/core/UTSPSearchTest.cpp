// GTSP/UTSP estimation with fixed bounds: the gap search, the alternating
// search against its plain-order reference, the faults of degenerate starts
// and the iteration cap.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "engine/Engine.h"
#include "engine/UTSPScreen.h"
#include "oracle/NearTieSamples.h"
#include "oracle/UTSPLiteral.h"
#include "oracle/UTSPSamples.h"
#include "support/TestSupport.h"

namespace ostrevy {
namespace {

struct Outcome {
  std::string Fault;  // empty on success
  extended N1 = 0, N3 = 0, M = 0, Alpha = 0, LogLik = 0;
  std::int32_t Iterations = 0;
  bool Converged = false;
  std::int32_t R = -1;  // split paired with M
};

Outcome RunFast(const Engine& g, bool alphaIsOne, std::int32_t cap = Engine::UTSPIterationCap,
                std::vector<Engine::UTSPDecision>* decisions = nullptr) {
  Outcome o;
  try {
    g.EstimateUTSPFixedCapped(cap, o.N1, o.N3, o.M, o.Alpha, alphaIsOne, o.LogLik, &o.Iterations, &o.Converged,
                              &o.R, decisions);
  } catch (const ArithmeticFault& e) {
    o.Fault = e.what();
  }
  return o;
}

// The plain-order search; with logSums, ln P and ln Q are formed as the
// engine forms them (sums of logarithms) instead of as logs of products.
Outcome RunLiteral(const Engine& g, bool alphaIsOne, std::int32_t cap = Engine::UTSPIterationCap,
                   bool logSums = false) {
  Outcome o;
  try {
    const oracle::UTSPLiteralResult r = oracle::EstimateUTSPFixedLiteral(g, alphaIsOne, cap, logSums);
    o.N1 = r.N1, o.N3 = r.N3, o.M = r.M, o.Alpha = r.Alpha, o.LogLik = r.LogLik;
    o.Iterations = r.Iterations;
    o.Converged = r.Converged;
    o.R = r.R;
  } catch (const ArithmeticFault& e) {
    o.Fault = e.what();
  }
  return o;
}

void ExpectClose(extended got, extended want, const std::string& what) {
  EXPECT_LE(std::fabs(got - want), 1e-12L * std::max<extended>(1, std::fabs(want))) << what;
}

// Small samples of several shapes: GTSP/UTSP draws, sizes 5 to 120, values
// rounded to two decimals (many ties), uniform draws.
std::vector<std::vector<extended>> SmallSamples() {
  std::vector<std::vector<extended>> out;
  struct Shape {
    extended m, n1, n3, alpha;
  };
  const Shape shapes[] = {{0.3L, 3, 2, 1},      {0.3L, 3, 2, 0.5L}, {0.6L, 1.5L, 4, 2}, {0.5L, 2, 2, 1},
                          {0.2L, 5, 1.5L, 1.3L}, {0.5L, 1, 1, 1},   {0.1L, 1.2L, 6, 0.8L}, {0.8L, 8, 2, 1}};
  const std::int32_t sizes[] = {5, 12, 40, 120};
  std::uint64_t seed = 1;
  for (const Shape& sh : shapes)
    for (std::int32_t s : sizes) out.push_back(oracle::UTSPSample(s, sh.m, sh.n1, sh.n3, sh.alpha, seed++));
  std::mt19937_64 gen(99);
  for (int t = 0; t < 6; ++t) {
    std::vector<extended> z;
    for (int i = 0; i < 30; ++i) z.push_back(static_cast<extended>(1 + gen() % 99) / 100);
    std::sort(z.begin(), z.end());
    out.push_back(z);
  }
  return out;
}

// Each row: a sample, a gap, the parameters, and the threshold and value that
// an independent high-precision evaluation of the gap rules gives.
TEST(UTSPSearch, BestMInGapTable) {
  struct Row {
    const char* what;
    std::vector<extended> z;
    std::int32_t k;
    extended n1, n3, alpha, m, value;
  };
  const std::vector<extended> five = {0.1L, 0.25L, 0.4L, 0.7L, 0.85L};
  const Row rows[] = {
      {"inner gap won by c3", {0.05L, 0.9L, 0.95L}, 1, 0.29L, 0.88L, 0.96L, 0.07647222671630697223809L,
       0.08444898801230398916321L},
      {"gap 0 won by c2", {0.6L, 0.65L, 0.7L}, 0, 1.46L, 0.52L, 0.94L, 0.5604843543939575590457L,
       -0.2242886395709892281422L},
      {"gap 0 won by c2, two values", {0.2L, 0.8L}, 0, 1.98L, 0.5L, 1.91L, 0.02051282051282051282051L,
       -0.4693781704356215068185L},
      {"gap 0 won by its upper end", five, 0, 2.5L, 1.5L, 0.8L, 0.1L, 0.5552502127772562979479L},
      {"gap s won by its lower end", five, 5, 2.5L, 1.5L, 0.8L, 0.85L, -2.639064750929682440665L},
      {"inner gap won by its upper end", five, 3, 0.5L, 3, 2, 0.7L, -2.86283382731624929076L},
      {"equal values at both ends: the lower end", {0.25L, 0.5L, 0.75L}, 1, 1, 1, 1, 0.25L, 0},
  };
  for (const Row& row : rows) {
    const Engine g = EngineOn(row.z);
    extended v = 99;
    const extended m = g.BestMInGap(row.k, g.SampleSize, row.n1, row.n3, row.alpha, v);
    EXPECT_NEAR(m, row.m, 1e-17L) << row.what;
    EXPECT_NEAR(v, row.value, 1e-17L * (1 + std::fabs(row.value))) << row.what;
  }
}

TEST(UTSPSearch, BestMInGapMatchesPlainOrderInEveryGap) {
  const Engine g = EngineOn(oracle::UTSPSample(25, 0.4L, 0.7L, 2.5L, 1.4L, 5));
  const extended params[][3] = {{2.5L, 1.5L, 0.8L}, {0.6L, 0.7L, 1.3L}, {0.4L, 0.9L, 2.2L}, {1.7L, 1.7L, 1}};
  for (const auto& p : params)
    for (std::int32_t k = 0; k <= g.SampleSize; ++k) {
      extended v = 0, vLit = 0;
      const extended m = g.BestMInGap(k, g.SampleSize, p[0], p[1], p[2], v);
      const extended mLit = oracle::BestMInGapLiteral(g, k, g.SampleSize, p[0], p[1], p[2], vLit);
      EXPECT_EQ(m, mLit) << k;
      EXPECT_EQ(v, vLit) << k;
    }
}

// Extreme parameters make steps overflow or take logarithms of values that
// are not positive; the gap search must raise the fault the plain order
// raises first, and otherwise give its values.
TEST(UTSPSearch, BestMInGapFaultsAsThePlainOrder) {
  const Engine g = EngineOn({0.1L, 0.25L, 0.4L, 0.7L, 0.85L});
  const extended rows[][3] = {
      {1e4000L, 2, 1},   {2, 1e4000L, 1},   {2, 1e3000L, 1e3000L}, {1e2000L, 1e2000L, 1}, {1e2500L, 3, 1e2400L},
      {-2, 3, 1},        {2, -3, 1},        {2, 3, 0},             {2, 3, -1},            {1e-4000L, 2, 1},
      {3, 1.5L, 2},      {0.4L, 0.9L, 2.2L},
  };
  int faults = 0;
  for (const auto& p : rows)
    for (std::int32_t k = 0; k <= g.SampleSize; ++k) {
      std::string want = "none", got = "none";
      extended v = 0, vLit = 0, m = 0, mLit = 0;
      try {
        mLit = oracle::BestMInGapLiteral(g, k, g.SampleSize, p[0], p[1], p[2], vLit);
      } catch (const ArithmeticFault& e) {
        want = e.what();
      }
      try {
        m = g.BestMInGap(k, g.SampleSize, p[0], p[1], p[2], v);
      } catch (const ArithmeticFault& e) {
        got = e.what();
      }
      EXPECT_EQ(got, want) << p[0] << " " << p[1] << " " << p[2] << " gap " << k;
      if (want == "none") {
        EXPECT_EQ(m, mLit) << k;
        EXPECT_EQ(v, vLit) << k;
      } else {
        ++faults;
      }
    }
  EXPECT_GE(faults, 30);
}

TEST(UTSPSearch, MatchesPlainOrderSearch) {
  int compared = 0, faulted = 0;
  for (const auto& z : SmallSamples()) {
    const Engine g = EngineOn(z);
    for (bool alphaIsOne : {true, false}) {
      const std::string what = std::string(alphaIsOne ? "GTSP" : "UTSP") + " s=" + std::to_string(z.size()) +
                               " z1=" + std::to_string(static_cast<double>(z[0]));
      const Outcome want = RunLiteral(g, alphaIsOne);
      std::vector<Engine::UTSPDecision> decisions;
      const Outcome got = RunFast(g, alphaIsOne, Engine::UTSPIterationCap, &decisions);
      EXPECT_EQ(got.Fault, want.Fault) << what;
      if (!want.Fault.empty()) {
        ++faulted;
        continue;
      }
      ++compared;
      EXPECT_EQ(got.Iterations, want.Iterations) << what;
      EXPECT_TRUE(got.Converged) << what;
      ExpectClose(got.M, want.M, what + " M");
      ExpectClose(got.N1, want.N1, what + " N1");
      ExpectClose(got.N3, want.N3, what + " N3");
      ExpectClose(got.Alpha, want.Alpha, what + " Alpha");
      ExpectClose(got.LogLik, want.LogLik, what + " LogLik");

      // With the logarithms of P and Q formed alike, every choice of the scan
      // (ties to the lower end and the lower gap included) and every value is
      // the plain order's, bit for bit.
      const Outcome same = RunLiteral(g, alphaIsOne, Engine::UTSPIterationCap, true);
      for (const Engine::UTSPDecision& d : decisions) EXPECT_FALSE(d.Compensated) << what;
      EXPECT_EQ(got.Iterations, same.Iterations) << what;
      EXPECT_EQ(got.R, same.R) << what;
      EXPECT_EQ(got.M, same.M) << what;
      EXPECT_EQ(got.N1, same.N1) << what;
      EXPECT_EQ(got.N3, same.N3) << what;
      EXPECT_EQ(got.Alpha, same.Alpha) << what;
      EXPECT_EQ(got.LogLik, same.LogLik) << what;
    }
  }
  EXPECT_GE(compared, 50);
  EXPECT_GE(faulted, 5);
}

// Larger samples, where the threshold scan forms in extended only the gaps
// its double-precision screening cannot rule out: every choice and value is
// still the plain order's, bit for bit. Shapes with powers above and below 1
// (the screening holds only for n1, n3 >= 1), ties from rounded values, a
// value next to 0 and one next to 1.
TEST(UTSPSearch, ScreenedScanMatchesPlainOrderBitForBit) {
  struct Shape {
    extended m, n1, n3, alpha;
  };
  const Shape shapes[] = {{0.4L, 2, 4, 1}, {0.3L, 3, 2, 0.6L}, {0.7L, 1.3L, 5, 1.8L}, {0.5L, 0.7L, 3, 1},
                          {0.5L, 1, 1, 1}};
  std::vector<std::vector<extended>> samples;
  std::uint64_t seed = 500;
  for (const Shape& sh : shapes) samples.push_back(oracle::UTSPSample(400, sh.m, sh.n1, sh.n3, sh.alpha, seed++));
  std::vector<extended> rounded = oracle::UTSPSample(500, 0.35L, 2.5L, 3, 1, seed++);
  for (extended& v : rounded) v = std::max<extended>(1, std::round(v * 1000)) / 1000;
  std::replace(rounded.begin(), rounded.end(), extended(1), extended(0.999L));
  samples.push_back(rounded);
  std::vector<extended> ends = oracle::UTSPSample(400, 0.5L, 2, 2, 1, seed++);
  ends.front() = 1e-300L;
  ends.back() = 1 - 0x1p-60L;
  samples.push_back(ends);
  for (const auto& z : samples) {
    const Engine g = EngineOn(z);
    for (bool alphaIsOne : {true, false}) {
      const std::string what = std::string(alphaIsOne ? "GTSP" : "UTSP") + " s=" + std::to_string(z.size()) +
                               " z1=" + std::to_string(static_cast<double>(z[0]));
      const Outcome want = RunLiteral(g, alphaIsOne, Engine::UTSPIterationCap, true);
      const Outcome got = RunFast(g, alphaIsOne);
      EXPECT_EQ(got.Fault, want.Fault) << what;
      EXPECT_EQ(got.Iterations, want.Iterations) << what;
      EXPECT_EQ(got.R, want.R) << what;
      EXPECT_EQ(got.M, want.M) << what;
      EXPECT_EQ(got.N1, want.N1) << what;
      EXPECT_EQ(got.N3, want.N3) << what;
      EXPECT_EQ(got.Alpha, want.Alpha) << what;
      EXPECT_EQ(got.LogLik, want.LogLik) << what;
    }
  }
}

// The log-likelihood of threshold m at split k with the sums of the
// logarithms (taken as the engine takes them) formed in binary128, far below
// the rounding of any extended sum; the other terms as the plain order forms
// them. scale receives the sum of the terms' magnitudes.
extended AccurateLogLik(const Engine& g, std::int32_t k, extended m, extended n1, extended n3, extended alpha,
                        extended& scale) {
  const std::int32_t s = g.SampleSize;
  __float128 sl = 0, sr = 0;
  for (std::int32_t i = 1; i <= k; ++i) sl += static_cast<__float128>(std::log(g.Z[i]));
  for (std::int32_t i = k + 1; i <= s; ++i) sr += static_cast<__float128>(std::log(1 - g.Z[i]));
  const extended SL = static_cast<extended>(sl), SR = static_cast<extended>(sr);
  const extended lnM = m > 0 && m < 1 ? std::fabs(std::log(m)) : 0;
  const extended ln1mM = m > 0 && m < 1 ? std::fabs(std::log1p(-m)) : 0;
  scale = s * (std::fabs(std::log(n1)) + std::fabs(std::log(n3)) + std::fabs(std::log(alpha)) +
               std::fabs(std::log(alpha * m * n3 + (1 - m) * n1))) +
          std::fabs(n1 - 1) * (std::fabs(SL) + k * lnM) + std::fabs(n3 - 1) * (std::fabs(SR) + (s - k) * ln1mM);
  return oracle::UTSPLogLikLiteral(k, s, m, n1, n3, alpha, SL, SR);
}

// The search's lean screening (no lower bounds kept) gives the full
// screening's upper bounds and maxima, with +infinity where a gap is risky;
// the gaps reaching a threshold are those the plain test picks.
TEST(UTSPSearch, LeanGapScreeningAgreesWithTheFullOne) {
  for (const std::int32_t s : {2, 9, 64, 1003}) {
    const std::vector<extended> z = oracle::UTSPSample(s, 0.3L, 3, 2, 1, 5);
    std::vector<extended> lnZ(s + 1), ln1mZ(s + 1), sl(s + 1), sr(s + 1);
    for (std::int32_t j = 1; j <= s; ++j) {
      lnZ[j] = std::log(z[j - 1]);
      ln1mZ[j] = std::log1p(-z[j - 1]);
      sl[j] = sl[j - 1] + lnZ[j];
    }
    for (std::int32_t k = s - 1; k >= 0; --k) sr[k] = sr[k + 1] + ln1mZ[k + 1];
    std::vector<extended> z1(s + 1);
    std::copy(z.begin(), z.end(), z1.begin() + 1);
    utsp::ScreenSample sample;
    sample.Reset(s, z1.data(), lnZ.data(), ln1mZ.data(), sl.data(), sr.data());
    for (const auto& [n1, n3, alpha] : {std::tuple<extended, extended, extended>{2, 4, 1}, {1.3L, 5, 1.8L},
                                        {3, 1, 0.6L}, {1, 1, 1}}) {
      SCOPED_TRACE("s " + std::to_string(s) + " n1 " + std::to_string(static_cast<double>(n1)));
      utsp::GapBounds full, lean;
      lean.LowerBounds = false;
      utsp::ScreenGaps(sample, n1, n3, alpha, full);
      utsp::ScreenGaps(sample, n1, n3, alpha, lean);
      EXPECT_EQ(lean.MaxLow, full.MaxLow);
      EXPECT_EQ(lean.MaxScaleLow, full.MaxScaleLow);
      EXPECT_EQ(lean.MaxScaleHigh, full.MaxScaleHigh);
      EXPECT_EQ(lean.LastWeight, full.LastWeight);
      for (std::int32_t k = 1; k < s; ++k) {
        ASSERT_EQ(lean.High[k], full.Risky[k] ? HUGE_VAL : full.High[k]) << "k = " << k;
        ASSERT_EQ(lean.ScaleHigh[k], full.ScaleHigh[k]) << "k = " << k;
      }
      // The gaps reaching a threshold, against the plain test.
      for (const double drop : {0.0, 0.5, 50.0, 1e9}) {
        const double floor = lean.MaxLow - drop, scale = lean.MaxScaleHigh - drop / 8;
        std::vector<std::int32_t> want, got;
        for (std::int32_t k = 1; k < s; ++k)
          if (lean.High[k] >= floor || lean.ScaleHigh[k] >= scale) want.push_back(k);
        utsp::GapsReaching(lean, s, floor, scale, got);
        EXPECT_EQ(got, want) << "drop " << drop;
      }
    }
  }
}

// Samples of near-equal values leave hundreds of gaps within rounding of the
// best; beyond UTSPPlainNearTies of them the plain order's winner is decided
// by the rounding of its sums alone, and compensated sums decide instead.
// Each such decision's winner is at least as good as the plain order's when
// both are evaluated accurately, and the search ends on a finite
// log-likelihood no lower than the plain order's beyond that one's rounding.
TEST(UTSPSearch, ManyNearTiesAreDecidedByAccurateSums) {
  constexpr extended u = 0x1p-64L;
  constexpr int kChecksPerFit = 8;  // each plain-order scan costs s^2 logarithms
  int decided = 0, fitted = 0;
  for (const auto kind : oracle::kAllNearTieKinds) {
    const Engine g = EngineOn(oracle::NearTieSample(kind, 300, 5));
    const std::int32_t s = g.SampleSize;
    for (bool alphaIsOne : {true, false}) {
      const std::string what = std::string(alphaIsOne ? "GTSP " : "UTSP ") + oracle::NearTieName(kind);
      std::vector<Engine::UTSPDecision> trace;
      const Outcome got = RunFast(g, alphaIsOne, Engine::UTSPIterationCap, &trace);
      const Outcome want = RunLiteral(g, alphaIsOne, Engine::UTSPIterationCap, true);
      // A sample the plain order faults on faults alike (the TSP start or
      // the first iteration); the decisions before are still checked.
      EXPECT_EQ(got.Fault, want.Fault) << what;

      int checks = 0;
      for (const Engine::UTSPDecision& d : trace) {
        if (!d.Compensated || checks == kChecksPerFit) continue;
        ++checks;
        // The plain order's winner for the same parameters.
        std::int32_t plainK = 0;
        extended plainM = 0, plainBest = 0;
        for (std::int32_t k = 0; k <= s; ++k) {
          extended v = 0;
          const extended mk = oracle::BestMInGapLiteral(g, k, s, d.N1, d.N3, d.Alpha, v);
          if (k == 0 || v > plainBest) plainBest = v, plainM = mk, plainK = k;
        }
        extended scaleGot = 0, scalePlain = 0;
        const extended accurateGot = AccurateLogLik(g, d.Split, d.M, d.N1, d.N3, d.Alpha, scaleGot);
        const extended accuratePlain = AccurateLogLik(g, plainK, plainM, d.N1, d.N3, d.Alpha, scalePlain);
        EXPECT_GE(accurateGot, accuratePlain - 16 * u * (scaleGot + scalePlain)) << what;
      }
      decided += checks;

      if (!got.Fault.empty()) continue;
      ++fitted;
      EXPECT_TRUE(std::isfinite(got.LogLik)) << what;
      extended scale = 0;
      AccurateLogLik(g, want.R, want.M, want.N1, want.N3, want.Alpha, scale);
      EXPECT_GE(got.LogLik, want.LogLik - (s + 16) * u * scale) << what;
    }
  }
  EXPECT_GE(decided, 12);
  EXPECT_GE(fitted, 4);
}

TEST(UTSPSearch, ConvergedLikelihoodIsAtLeastTheTSPStart) {
  int checked = 0;
  for (const auto& z : SmallSamples()) {
    const Engine g = EngineOn(z);
    const std::int32_t s = g.SampleSize;
    std::int32_t R = 0;
    const extended M0 = g.MaxLogM(1, s, 0, 1, R);
    const extended n = -s / M0;
    const extended start = Engine::UTSPLogLik(R, s, g.Z[R], n, n, 1, g.SumLogLeft(R), g.SumLogRight(R, s));
    for (bool alphaIsOne : {true, false}) {
      const Outcome got = RunFast(g, alphaIsOne);
      if (!got.Fault.empty() || !got.Converged) continue;
      ++checked;
      EXPECT_GE(got.LogLik, start - 1e-12L * std::fabs(start)) << s << (alphaIsOne ? " GTSP" : " UTSP");
    }
  }
  EXPECT_GE(checked, 50);
}

TEST(UTSPSearch, GTSPKeepsAlphaExactlyOneAndIgnoresIncomingValues) {
  const Engine g = EngineOn(oracle::UTSPSample(60, 0.3L, 3, 2, 0.5L, 11));
  extended N1 = -5, N3 = 1e30L, M = 7, Alpha = 0, LL = 42;
  g.EstimateUTSPFixed(N1, N3, M, Alpha, true, LL);
  EXPECT_EQ(Alpha, 1.0L);
  extended N1b = 0, N3b = 0, Mb = 0, Alphab = 3, LLb = 0;
  g.EstimateUTSPFixed(N1b, N3b, Mb, Alphab, true, LLb);
  EXPECT_EQ(N1, N1b);
  EXPECT_EQ(N3, N3b);
  EXPECT_EQ(M, Mb);
  EXPECT_EQ(Alphab, 1.0L);
  EXPECT_EQ(LL, LLb);
  // UTSP on the same sample moves alpha away from 1.
  g.EstimateUTSPFixed(N1, N3, M, Alpha, false, LL);
  EXPECT_NE(Alpha, 1.0L);
}

// Each row: a sample with no valid estimate and the fault that ends it, for
// GTSP and for UTSP.
TEST(UTSPSearch, FaultTable) {
  struct Row {
    const char* what;
    std::vector<extended> z;
    const char* gtsp;
    const char* utsp;
  };
  const char* kDiv = "Floating point division by zero";
  const char* kInv = "Invalid floating point operation";
  const Row rows[] = {
      {"empty sample", {}, kInv, kInv},
      {"one value", {0.5L}, kDiv, kDiv},
      {"all values equal", {0.3L, 0.3L, 0.3L}, kDiv, kDiv},
      {"start at index 1", {0.01L, 0.02L, 0.5L, 0.97L, 0.99L}, kInv, kInv},
      {"start at index s", {0.01L, 0.03L, 0.5L, 0.98L, 0.99L}, kInv, kDiv},
      {"first scan won by gap 0", {0.16L, 0.23L, 0.26L, 0.46L, 0.77L, 0.84L}, kInv, nullptr},
      {"first scan won by gap s", {0.08L, 0.43L, 0.69L, 0.80L}, kInv, nullptr},
      {"first scan won by gap s (UTSP)", {0.21L, 0.60L, 0.63L, 0.84L}, nullptr, kDiv},
  };
  for (const Row& row : rows) {
    const Engine g = EngineOn(row.z);
    if (row.gtsp != nullptr) {
      EXPECT_EQ(RunFast(g, true).Fault, row.gtsp) << row.what << " GTSP";
      EXPECT_EQ(RunLiteral(g, true).Fault, row.gtsp) << row.what << " GTSP, plain order";
    }
    if (row.utsp != nullptr) {
      EXPECT_EQ(RunFast(g, false).Fault, row.utsp) << row.what << " UTSP";
      EXPECT_EQ(RunLiteral(g, false).Fault, row.utsp) << row.what << " UTSP, plain order";
    }
  }
}

// The rows above mean what they say: the start index, and the gap that wins
// the first scan.
TEST(UTSPSearch, FaultTableRowsHaveTheirStarts) {
  auto start = [](const std::vector<extended>& z) {
    const Engine g = EngineOn(z);
    std::int32_t R = 0;
    g.MaxLogM(1, g.SampleSize, 0, 1, R);
    return R;
  };
  auto firstScan = [](const std::vector<extended>& z, bool alphaIsOne) {
    return oracle::EstimateUTSPFixedLiteral(EngineOn(z), alphaIsOne, 1).R;
  };
  EXPECT_EQ(start({0.01L, 0.02L, 0.5L, 0.97L, 0.99L}), 1);
  EXPECT_EQ(start({0.01L, 0.03L, 0.5L, 0.98L, 0.99L}), 5);
  EXPECT_EQ(firstScan({0.16L, 0.23L, 0.26L, 0.46L, 0.77L, 0.84L}, true), 0);
  EXPECT_EQ(firstScan({0.08L, 0.43L, 0.69L, 0.80L}, true), 4);
  EXPECT_EQ(firstScan({0.21L, 0.60L, 0.63L, 0.84L}, false), 4);
}

TEST(UTSPSearch, IterationCapStopsWithTheLastEstimate) {
  const Engine g = EngineOn(oracle::UTSPSample(80, 0.6L, 1.5L, 4, 2, 3));
  const Outcome full = RunFast(g, false);
  ASSERT_TRUE(full.Fault.empty());
  ASSERT_TRUE(full.Converged);
  ASSERT_GT(full.Iterations, 5);
  EXPECT_LT(full.Iterations, Engine::UTSPIterationCap);

  const Outcome capped = RunFast(g, false, 3);
  EXPECT_FALSE(capped.Converged);
  EXPECT_EQ(capped.Iterations, 3);
  const Outcome want = RunLiteral(g, false, 3);
  ASSERT_FALSE(want.Converged);
  ExpectClose(capped.M, want.M, "M");
  ExpectClose(capped.N1, want.N1, "N1");
  ExpectClose(capped.N3, want.N3, "N3");
  ExpectClose(capped.Alpha, want.Alpha, "Alpha");
  ExpectClose(capped.LogLik, want.LogLik, "LogLik");

  // A cap equal to the iterations needed still converges.
  const Outcome exact = RunFast(g, false, full.Iterations);
  EXPECT_TRUE(exact.Converged);
  EXPECT_EQ(exact.LogLik, full.LogLik);

  EXPECT_EQ(Engine::NotConvergedMessage(200), "The search stopped after 200 iterations without converging");
}

}  // namespace
}  // namespace ostrevy
