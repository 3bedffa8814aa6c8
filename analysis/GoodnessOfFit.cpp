#include "analysis/GoodnessOfFit.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace ostrevy {

namespace {

// Both tails at x: F(x) and 1 - F(x), each formed so that it keeps its digits
// when small. Within a piece, 1 - r^n is -expm1(n log1p(r - 1)) with r - 1
// formed from a difference of data values.
struct Tails {
  extended lower;
  extended upper;
};

Tails TailsAt(const FittedDistribution& fit, extended x) {
  if (x <= fit.A) return {0, 1};
  if (x >= fit.B) return {1, 0};
  // else a < x < b
  const extended width = fit.B - fit.A;
  const extended m = std::clamp((fit.M - fit.A) / width, 0.0L, 1.0L);
  const extended mc = std::clamp((fit.B - fit.M) / width, 0.0L, 1.0L);
  const extended w = fit.N1 * fit.N3 / (fit.Alpha * m * fit.N3 + mc * fit.N1);
  const extended left = fit.M > fit.A ? w * fit.Alpha * m / fit.N1 : 0.0L;
  const extended right = fit.M < fit.B ? w * mc / fit.N3 : 0.0L;
  // The piece's own tail by its power; the other one as 1 minus it while
  // that keeps its digits (the tail at most 1/2), else by expm1.
  Tails t;
  if (fit.M > fit.A && x <= fit.M) {
    t.lower = left * std::pow((x - fit.A) / (fit.M - fit.A), fit.N1);
    t.upper = t.lower <= 0.5L ? 1 - t.lower
                              : right - left * std::expm1(fit.N1 * std::log1p(-(fit.M - x) / (fit.M - fit.A)));
  } else {
    t.upper = right * std::pow((fit.B - x) / (fit.B - fit.M), fit.N3);
    t.lower = t.upper <= 0.5L ? 1 - t.upper
                              : left - right * std::expm1(fit.N3 * std::log1p(-(x - fit.M) / (fit.B - fit.M)));
  }
  return {std::clamp(t.lower, 0.0L, 1.0L), std::clamp(t.upper, 0.0L, 1.0L)};
}

}  // namespace

extended UpperTail(const FittedDistribution& fit, extended x) { return TailsAt(fit, x).upper; }

extended LowerTail(const FittedDistribution& fit, extended x) { return TailsAt(fit, x).lower; }

FitStatistics GoodnessOfFit(const FittedDistribution& fit, std::span<const extended> sorted) {
  const std::size_t count = sorted.size();
  const extended s = static_cast<extended>(count);
  std::vector<Tails> tails(count);
  for (std::size_t k = 0; k < count; ++k) tails[k] = TailsAt(fit, sorted[k]);
  FitStatistics out;
  extended cvm = 1 / (12 * s);
  extended ad = 0;
  bool adInfinite = false;
  for (std::size_t k = 0; k < count; ++k) {
    const extended i = static_cast<extended>(k + 1);
    const extended u = tails[k].lower;
    out.KS = std::max({out.KS, i / s - u, u - (i - 1) / s});
    const extended d = u - (2 * i - 1) / (2 * s);
    cvm += d * d;
    // ln u_i + ln(1 - u_(s+1-i))
    const extended tail = tails[count - 1 - k].upper;
    if (!(u > 0) || !(tail > 0)) {
      adInfinite = true;
    } else {
      ad += (2 * i - 1) * (std::log(u) + std::log(tail));
    }
  }
  out.CvM = cvm;
  out.AD = adInfinite ? std::numeric_limits<extended>::infinity() : -s - ad / s;
  return out;
}

int EstimatedParameterCount(ModelChoice choice) {
  switch (choice) {
    case ModelChoice::FixedTriangular: return 1;
    case ModelChoice::FixedTSP: return 2;
    case ModelChoice::FixedGTSP: return 3;
    case ModelChoice::FixedUTSP: return 4;
    case ModelChoice::BoundsTriangular: return 3;
    case ModelChoice::BoundsTSP: return 4;
  }
  return 0;
}

InformationCriteria Criteria(extended logLik, int k, std::int32_t s) {
  InformationCriteria out;
  out.AIC = 2 * k - 2 * logLik;
  if (s > k + 1) out.AICc = out.AIC + static_cast<extended>(2 * k * (k + 1)) / (s - k - 1);
  out.BIC = k * std::log(static_cast<extended>(s)) - 2 * logLik;
  return out;
}

}  // namespace ostrevy
