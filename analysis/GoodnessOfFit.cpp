/*
 * Measures how far an ascending sample lies from a fitted distribution, and weighs a
 * log-likelihood against the number of parameters behind it. GoodnessOfFit computes both tails of
 * every value before it sums anything, because the Anderson-Darling term pairs the lower tail of
 * one value with the upper tail of its mirror image. The parameter count and the criteria are
 * independent of that pass.
 */
#include "analysis/GoodnessOfFit.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace ostrevy {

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
    const extended u = tails[k].Lower;
    out.KS = std::max({out.KS, i / s - u, u - (i - 1) / s});
    const extended d = u - (2 * i - 1) / (2 * s);
    cvm += d * d;
    // ln u_i + ln(1 - u_(s+1-i))
    const extended tail = tails[count - 1 - k].Upper;
    // Written as negated comparisons so that a NaN tail also ends in infinity and never reaches
    // the logarithm.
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
  // For s = 10 and k = 3 the correction is 24 / 6 = 4; the test keeps the divisor at 1 or more.
  if (s > k + 1) out.AICc = out.AIC + static_cast<extended>(2 * k * (k + 1)) / (s - k - 1);
  out.BIC = k * std::log(static_cast<extended>(s)) - 2 * logLik;
  return out;
}

}  // namespace ostrevy
