#pragma once
// Numerical integration for the tests that check closed forms of the fitted
// distributions against their densities.
#include <cmath>
#include <functional>
#include <numbers>

#include "text/Extended.h"

namespace ostrevy::test {

// Tanh-sinh quadrature on [lo, hi]: exact enough for the integrable power
// singularities that a power below 1 puts at a bound. Nodes are placed by
// their distance from each end, so nodes close to an end stay apart from it.
inline extended Integral(const std::function<extended(extended)>& f, extended lo, extended hi) {
  if (!(hi > lo)) return 0;
  const extended half = (hi - lo) / 2;
  const extended h = 1.0L / 64;
  const extended pi2 = std::numbers::pi_v<extended> / 2;
  extended sum = pi2 * f(lo + half);
  for (int k = 1; k < 64 * 6; ++k) {
    const extended t = k * h;
    const extended u = pi2 * std::sinh(t);
    const extended weight = pi2 * std::cosh(t) / (std::cosh(u) * std::cosh(u));
    const extended offset = half * 2 / (1 + std::exp(2 * u));  // half * (1 - tanh u)
    const extended left = lo + offset;
    const extended right = hi - offset;
    if (weight == 0 || offset == 0) break;
    // A node that rounds onto its bound is left out; its share is below the rounding.
    if (left != lo) sum += weight * f(left);
    if (right != hi) sum += weight * f(right);
  }
  return sum * h * half;
}

}  // namespace ostrevy::test
