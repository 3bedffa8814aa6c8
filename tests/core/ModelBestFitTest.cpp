#include "analysis/ModelBestFit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "analysis/BestFitUTSP.h"
#include "command/FitSample.h"
#include "engine/Faults.h"

namespace ostrevy {
namespace {

using ld = long double;

// ---- A brute-force reference, independent of the closed forms ----

// The GTSP/UTSP log-likelihood on the unit scale at threshold m, values below
// m in the left piece, above it in the right one, values equal to m where the
// density is larger.
ld LogLik(const std::vector<ld>& z, ld m, ld n1, ld n3, ld alpha) {
  const ld D = alpha * m * n3 + (1 - m) * n1;
  const ld lw = std::log(n1 * n3 / D);
  ld sum = 0;
  for (const ld x : z) {
    if (x < m) {
      sum += lw + std::log(alpha) + (n1 - 1) * std::log(x / m);
    } else if (x > m) {
      sum += lw + (n3 - 1) * std::log((1 - x) / (1 - m));
    } else {
      sum += lw + std::max<ld>(std::log(alpha), 0);
    }
  }
  return sum;
}

// For fixed m and alpha the log-likelihood is concave in (n1, n3) (the log
// of a weighted harmonic mean plus linear terms): damped Newton steps with
// the exact derivatives, the values at m counted as LogLik counts them.
ld MaxOverPowers(const std::vector<ld>& z, ld m, ld alpha, ld& n1, ld& n3) {
  ld A = 0, B = 0, left = 0;  // A = sum ln(z/m) <= 0 over the left piece, B likewise
  for (const ld x : z) {
    if (x < m || (x == m && alpha > 1)) {
      A += std::log(x / m);
      ++left;
    } else {
      B += std::log((1 - x) / (1 - m));
    }
  }
  (void)left;
  const ld s = z.size();
  n1 = 2;
  n3 = 2;
  auto f = [&](ld p1, ld p3) {
    return LogLik(z, m, p1, p3, alpha);
  };
  ld cur = f(n1, n3);
  for (int it = 0; it < 200; ++it) {
    const ld D = alpha * m * n3 + (1 - m) * n1;
    const ld g1 = s / n1 - s * (1 - m) / D + A;
    const ld g3 = s / n3 - s * alpha * m / D + B;
    const ld h11 = -s / (n1 * n1) + s * (1 - m) * (1 - m) / (D * D);
    const ld h33 = -s / (n3 * n3) + s * alpha * alpha * m * m / (D * D);
    const ld h13 = s * (1 - m) * alpha * m / (D * D);
    const ld det = h11 * h33 - h13 * h13;
    ld d1 = -(h33 * g1 - h13 * g3) / det, d3 = -(h11 * g3 - h13 * g1) / det;
    if (!(det > 0) || !(h11 < 0) || !std::isfinite(d1) || !std::isfinite(d3)) {
      d1 = g1 * n1 * n1 / s;
      d3 = g3 * n3 * n3 / s;
    }
    bool moved = false;
    for (int half = 0; half < 60; ++half) {
      const ld p1 = n1 + d1, p3 = n3 + d3;
      if (p1 > 0 && p3 > 0) {
        const ld v = f(p1, p3);
        if (v >= cur) {
          moved = v > cur;
          n1 = p1;
          n3 = p3;
          cur = v;
          break;
        }
      }
      d1 /= 2;
      d3 /= 2;
    }
    if (!moved) break;
  }
  return cur;
}

// Golden-section search of a function on [lo, hi] (unimodal there).
template <class F>
ld Golden(F&& f, ld lo, ld hi, int steps = 120) {
  const ld g = (std::sqrt(5.0L) - 1) / 2;
  ld x1 = hi - g * (hi - lo), x2 = lo + g * (hi - lo);
  ld f1 = f(x1), f2 = f(x2);
  ld best = std::max({f(lo), f(hi), f1, f2});
  for (int i = 0; i < steps; ++i) {
    if (f1 < f2) {
      lo = x1;
      x1 = x2;
      f1 = f2;
      x2 = lo + g * (hi - lo);
      f2 = f(x2);
    } else {
      hi = x2;
      x2 = x1;
      f2 = f1;
      x1 = hi - g * (hi - lo);
      f1 = f(x1);
    }
    best = std::max({best, f1, f2});
  }
  return best;
}

// The profile at m: GTSP the powers maximised, UTSP also alpha (on ln alpha).
ld ProfileAt(const std::vector<ld>& z, ld m, bool utsp) {
  ld n1 = 0, n3 = 0;
  if (!utsp) return MaxOverPowers(z, m, 1, n1, n3);
  return Golden([&](ld la) { return MaxOverPowers(z, m, std::exp(la), n1, n3); }, -25, 25, 90);
}

// The maximum of the profile over m in [lo, hi] (unit scale): on a grid with
// every value of the sample, each piece between neighbouring grid points
// searched by golden sections.
ld ReferenceMaximum(const std::vector<ld>& z, ld lo, ld hi, bool utsp, int perGap) {
  std::vector<ld> grid;
  for (const ld x : z)
    if (x >= lo && x <= hi) grid.push_back(x);
  grid.push_back(lo);
  grid.push_back(hi);
  std::sort(grid.begin(), grid.end());
  grid.erase(std::unique(grid.begin(), grid.end()), grid.end());
  std::vector<ld> fine;
  for (std::size_t i = 0; i + 1 < grid.size(); ++i)
    for (int k = 0; k < perGap; ++k) fine.push_back(grid[i] + (grid[i + 1] - grid[i]) * k / perGap);
  fine.push_back(grid.back());
  std::vector<ld> values(fine.size());
  ld best = -INFINITY;
  std::size_t at = 0;
  for (std::size_t i = 0; i < fine.size(); ++i) {
    values[i] = ProfileAt(z, fine[i], utsp);
    if (values[i] > best) best = values[i], at = i;
  }
  // The two pieces next to the best grid point, values excluded (a value is
  // a kink of the profile).
  auto open = [&](ld a, ld b) {
    return Golden([&](ld m) { return ProfileAt(z, m, utsp); }, a + (b - a) * 1e-9L, b - (b - a) * 1e-9L, 80);
  };
  if (at > 0) best = std::max(best, open(fine[at - 1], fine[at]));
  if (at + 1 < fine.size()) best = std::max(best, open(fine[at], fine[at + 1]));
  return best;
}

std::vector<ld> Unit(const std::vector<ld>& x, ld a, ld b) {
  std::vector<ld> z;
  for (const ld v : x) z.push_back((v - a) / (b - a));
  return z;
}

// Reproducible samples of shapes that matter: triangular, J-shaped, U-shaped,
// with ties.
std::vector<ld> Sample(int kind, int s, unsigned seed) {
  std::mt19937_64 rng(seed);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  std::vector<ld> x;
  for (int i = 0; i < s; ++i) {
    const double p = u(rng);
    double v = 0;
    switch (kind) {
      case 0:  // triangular with mode 0.7
        v = p < 0.7 ? std::sqrt(p * 0.7) : 1 - std::sqrt((1 - p) * 0.3);
        break;
      case 1:  // J-shaped
        v = std::pow(p, 3.0);
        break;
      case 2:  // U-shaped
        v = p < 0.5 ? 0.5 * std::pow(2 * p, 2.5) : 1 - 0.5 * std::pow(2 * (1 - p), 2.5);
        break;
      default:  // ties: values on a grid of tenths
        v = std::round(10 * (p < 0.4 ? std::sqrt(p * 0.4) : 1 - std::sqrt((1 - p) * 0.6))) / 10;
        v = std::clamp(v, 0.05, 0.95);
        break;
    }
    x.push_back(0.01L + 0.98L * v);
  }
  std::sort(x.begin(), x.end());
  return x;
}

ld OnePieceRight(const std::vector<ld>& x, ld a, ld b) {
  // The power density on [X(1), b] with its n maximised: the GTSP's limit
  // with m at X(1) and n1 running off.
  const ld s = x.size();
  ld B = 0;
  for (const ld v : x) B += std::log((b - v) / (b - x.front()));
  const ld n = -s / B;
  return s * std::log(n / (b - x.front())) + (n - 1) * B;
  (void)a;
}

// ---- Fixed bounds: the search against the brute force ----

TEST(ModelBestFit, GTSPAndUTSPReachTheBruteForceMaximumOnSmallSamples) {
  for (int kind = 0; kind < 4; ++kind) {
    for (const unsigned seed : {1u, 2u, 3u}) {
      const int s = 7 + static_cast<int>(seed) * 2;
      const std::vector<ld> x = Sample(kind, s, 100 * kind + seed);
      const ld a = 0, b = 1;
      const std::vector<ld> z = Unit(x, a, b);
      SCOPED_TRACE("kind " + std::to_string(kind) + " seed " + std::to_string(seed));

      const ModelBestFit g = FindModelBestFit(ModelChoice::FixedGTSP, x, a, b);
      const ld gRef = ReferenceMaximum(z, 0, 1, false, 60);
      if (g.Kind == BestFitKind::Maximum) {
        EXPECT_NEAR(static_cast<double>(g.BestLogLik), static_cast<double>(gRef), 1e-6);
        EXPECT_NEAR(static_cast<double>(SampleLogLik(g.Best.Fit, x, g.Best.Split)),
                    static_cast<double>(g.BestLogLik), 1e-9);
      } else {
        // The supremum is the one-piece limit; the brute force only comes
        // close to it.
        ASSERT_EQ(g.Kind, BestFitKind::Limit);
        const ld limit = g.Limit == LimitShape::LeftPowerRunsOff
                             ? OnePieceRight(x, a, b)
                             : OnePieceRight([&] {
                                 std::vector<ld> m;
                                 for (auto it = x.rbegin(); it != x.rend(); ++it) m.push_back(1 - *it);
                                 return m;
                               }(), 0, 1);
        EXPECT_NEAR(static_cast<double>(g.BestLogLik), static_cast<double>(limit), 1e-9);
        EXPECT_GE(g.BestLogLik, gRef - 1e-9);
      }
      if (g.Regular) {
        // The rule: m from the second smallest distinct value to the second
        // largest.
        std::vector<ld> d = z;
        d.erase(std::unique(d.begin(), d.end()), d.end());
        const ld ref = ReferenceMaximum(z, d[1], d[d.size() - 2], false, 60);
        EXPECT_NEAR(static_cast<double>(g.Regular->LogLik), static_cast<double>(ref), 1e-6);
      }

      const ModelBestFit u = FindModelBestFit(ModelChoice::FixedUTSP, x, a, b);
      EXPECT_EQ(u.Kind, BestFitKind::Unbounded);
      EXPECT_EQ(u.Rule, RegularRule::TwoValuesEachSide);
      ASSERT_TRUE(u.Regular.has_value());
      std::vector<ld> d = z;
      d.erase(std::unique(d.begin(), d.end()), d.end());
      const ld uRef = ReferenceMaximum(z, d[1], d[d.size() - 2], true, 12);
      EXPECT_NEAR(static_cast<double>(u.Regular->LogLik), static_cast<double>(uRef), 1e-6);
      // The fitted density counts every value as the log-likelihood does.
      ld sum = 0;
      for (const ld v : x) sum += std::log(Density(u.Regular->Fit, v));
      EXPECT_NEAR(static_cast<double>(sum), static_cast<double>(u.Regular->LogLik), 1e-9);
    }
  }
}


// Above a thousand values the GTSP and UTSP thresholds are screened in
// double before any is formed in extended: the answer is the unscreened
// one bit for bit, on the shapes above, a sample on a grid of thousandths
// (runs of equal values), one whose middle half lies within 1e-13 of 0.5,
// and bounds away from the sample.
TEST(ModelBestFit, ScreenedGTSPAndUTSPGiveTheUnscreenedAnswerBitForBit) {
  auto same = [](ld a, ld b) { return a == b || (std::isnan(a) && std::isnan(b)); };
  auto expectSame = [&](const ModelFit& a, const ModelFit& b) {
    EXPECT_TRUE(same(a.Fit.M, b.Fit.M)) << a.Fit.M << " " << b.Fit.M;
    EXPECT_TRUE(same(a.Fit.N1, b.Fit.N1));
    EXPECT_TRUE(same(a.Fit.N3, b.Fit.N3));
    EXPECT_TRUE(same(a.Fit.Alpha, b.Fit.Alpha));
    EXPECT_TRUE(same(a.LogLik, b.LogLik));
    EXPECT_EQ(a.Split, b.Split);
  };
  struct Case {
    int kind, s;
    ld a, b;
  };
  const Case cases[] = {{0, 1500, 0, 1},    {1, 5000, 0, 1},   {2, 3000, 0, 1},   {3, 2000, 0, 1},
                        {4, 4000, 0, 1},    {5, 3000, 0, 1},   {0, 2500, -0.5L, 1.25L}, {1, 1200, -2, 1.01L}};
  for (const Case& c : cases) {
    std::vector<ld> x;
    if (c.kind < 4) {
      x = Sample(c.kind, c.s, 7 + c.kind);
    } else {
      const std::vector<ld> base = Sample(0, c.s, 11);
      for (std::size_t i = 0; i < base.size(); ++i) {
        const bool middle = i >= base.size() / 4 && i < 3 * base.size() / 4;
        x.push_back(c.kind == 4 ? std::round(base[i] * 1000) / 1000
                                : (middle ? 0.5L + 1e-13L * static_cast<ld>(i % 7) : base[i]));
      }
      std::sort(x.begin(), x.end());
    }
    for (const ModelChoice model : {ModelChoice::FixedGTSP, ModelChoice::FixedUTSP}) {
      SCOPED_TRACE("kind " + std::to_string(c.kind) + " s " + std::to_string(c.s) + " " + ModelChoiceName(model));
      const ModelBestFit on = FindFixedBoundsBestFit(model, x, c.a, c.b);
      const ModelBestFit off = FindFixedBoundsBestFit(model, x, c.a, c.b, false);
      EXPECT_EQ(on.Kind, off.Kind);
      EXPECT_EQ(on.Limit, off.Limit);
      EXPECT_TRUE(same(on.BestLogLik, off.BestLogLik));
      expectSame(on.Best, off.Best);
      ASSERT_EQ(on.Regular.has_value(), off.Regular.has_value());
      if (on.Regular) expectSame(*on.Regular, *off.Regular);
    }
  }
}

// ---- Faulting searches, local answers, the estimated bounds ----

// A J-shaped sample on which the described GTSP and UTSP searches fault
// ("Invalid floating point operation"): the best fit is still given.
TEST(ModelBestFit, GivesAFitWhereTheDescribedSearchFaults) {
  std::vector<extended> x;
  for (int i = 1; i <= 20; ++i) x.push_back(std::round(std::pow((i - 0.5) / 20, 3.0) * 1e6) / 1e6);
  for (const ModelChoice model : {ModelChoice::FixedGTSP, ModelChoice::FixedUTSP}) {
    SCOPED_TRACE(ModelChoiceName(model));
    FitWorkspace ws;
    LoadSample(ws.Store, x);
    const FitOutcome search = FitSample(model, FitStart{}, ws);
    ASSERT_EQ(search.Status, FitStatus::Fault);
    EXPECT_EQ(search.Messages.back(), "Invalid floating point operation");
    const ModelBestFit best = FindModelBestFit(model, x, 0, 1);
    const ModelFit* offered = best.Offered();
    ASSERT_NE(offered, nullptr);
    EXPECT_TRUE(std::isfinite(offered->LogLik));
    EXPECT_NEAR(static_cast<double>(SampleLogLik(offered->Fit, x, offered->Split)),
                static_cast<double>(offered->LogLik), 1e-9);
  }
  // The GTSP's supremum there is the limit with m at X(s): the power density
  // on [0, X(s)].
  const ModelBestFit g = FindModelBestFit(ModelChoice::FixedGTSP, x, 0, 1);
  EXPECT_EQ(g.Kind, BestFitKind::Limit);
  EXPECT_EQ(g.Limit, LimitShape::RightPowerRunsOff);
  EXPECT_EQ(g.Best.Fit.M, x.back());
  EXPECT_TRUE(std::isinf(g.Best.Fit.N3));
  EXPECT_GT(g.BestLogLik, g.Regular->LogLik);
}

// A triangular-shaped sample where the described searches stop below the
// maximum (GTSP) and below the best regular fit (UTSP); the triangular and
// TSP fixed-bounds searches are global and agree with it.
TEST(ModelBestFit, BeatsTheLocalSearchesAndAgreesWithTheGlobalOnes) {
  std::vector<extended> x;
  for (int i = 1; i <= 30; ++i) {
    const double p = (i - 0.5) / 30;
    const double v = p < 0.6 ? std::sqrt(p * 0.6) : 1 - std::sqrt((1 - p) * 0.4);
    x.push_back(0.05L + 0.9L * std::round(v * 1e4) / 1e4);
  }
  const auto searchOf = [&](ModelChoice model) {
    FitWorkspace ws;
    LoadSample(ws.Store, x);
    const FitOutcome out = FitSample(model, FitStart{}, ws);
    EXPECT_EQ(out.Status, FitStatus::Done);
    return out.Results.LogLik;
  };
  const ModelBestFit g = FindModelBestFit(ModelChoice::FixedGTSP, x, 0, 1);
  ASSERT_EQ(g.Kind, BestFitKind::Maximum);
  EXPECT_GT(g.BestLogLik, searchOf(ModelChoice::FixedGTSP) + 1e-3);
  const ModelBestFit u = FindModelBestFit(ModelChoice::FixedUTSP, x, 0, 1);
  ASSERT_EQ(u.Kind, BestFitKind::Unbounded);
  EXPECT_TRUE(std::isinf(u.BestLogLik));
  EXPECT_EQ(u.Best.Fit.M, x.front());
  ASSERT_TRUE(u.Regular.has_value());
  EXPECT_GT(u.Regular->LogLik, searchOf(ModelChoice::FixedUTSP) + 1e-3);
  for (const ModelChoice model : {ModelChoice::FixedTriangular, ModelChoice::FixedTSP}) {
    const ModelBestFit f = FindModelBestFit(model, x, 0, 1);
    EXPECT_EQ(f.Kind, BestFitKind::Maximum);
    EXPECT_NEAR(static_cast<double>(f.BestLogLik), static_cast<double>(searchOf(model)), 1e-9);
  }
}

// Estimated bounds, with and without the search's answer, on the 8-value
// sample: the triangular's best fit is the right triangle the README shows;
// the TSP's answer is taken with n >= 1.
TEST(ModelBestFit, EstimatedBoundsWithAndWithoutTheSearch) {
  const std::vector<extended> x = {0.1L, 0.25L, 0.3L, 0.4L, 0.45L, 0.6L, 0.75L, 0.8L};
  for (const ModelChoice model : {ModelChoice::BoundsTriangular, ModelChoice::BoundsTSP}) {
    SCOPED_TRACE(ModelChoiceName(model));
    FitWorkspace ws;
    LoadSample(ws.Store, x);
    const FitOutcome out = FitSample(model, FitStart{}, ws);
    ASSERT_EQ(out.Status, FitStatus::Done);
    const ModelBestFit with = FindModelBestFit(model, x, 0, 0, SearchFit{out.Results.Fit, out.Results.LogLik});
    const ModelBestFit without = FindModelBestFit(model, x, 0, 0);
    EXPECT_NEAR(static_cast<double>(with.BestLogLik), static_cast<double>(without.BestLogLik), 1e-9);
    if (model == ModelChoice::BoundsTriangular) {
      EXPECT_EQ(with.Kind, BestFitKind::Maximum);
      EXPECT_NEAR(static_cast<double>(with.BestLogLik), 1.74006329, 1e-8);
      EXPECT_EQ(with.Best.Fit.M, x.back());
    } else {
      EXPECT_EQ(with.Rule, RegularRule::PowersAtLeastOne);
      EXPECT_TRUE(with.SearchNBelowOne);  // the search's n is 0.29
      EXPECT_FALSE(without.SearchNBelowOne);
      EXPECT_GE(with.Best.Fit.N1, 1);
    }
  }
}

TEST(ModelBestFit, RefusesSamplesWithoutTwoDistinctValues) {
  const std::vector<extended> same = {0.5L, 0.5L, 0.5L};
  for (const ModelChoice model : kAllModelChoices)
    EXPECT_THROW(FindModelBestFit(model, same, 0, 1), SampleRefusal);
  const std::vector<extended> x = {0.2L, 0.5L, 0.7L};
  EXPECT_THROW(FindModelBestFit(ModelChoice::FixedGTSP, x, 0.3L, 1), SampleRefusal);
}

}  // namespace
}  // namespace ostrevy
