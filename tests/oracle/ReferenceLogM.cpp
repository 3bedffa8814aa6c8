#include "oracle/ReferenceLogM.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace ostrevy::oracle {

extended ReferenceMaxLogM(const Engine& g, std::int32_t lo, std::int32_t hi, extended Lower, extended Upper,
                          std::int32_t& R) {
  const std::int32_t n = hi - lo + 1;
  // Scratch kept between calls (the bounds search makes about a thousand).
  thread_local std::vector<extended> left, right, leftMag, rightMag, below, above, value, bound;
  left.resize(n);
  right.resize(n);
  leftMag.assign(n + 1, 0);
  rightMag.assign(n + 1, 0);
  for (std::int32_t j = 0; j < n; ++j) {
    left[j] = Ln(Checked(g.Z[lo + j] - Lower));
    right[j] = Ln(Checked(Upper - g.Z[lo + j]));
  }
  // Running sums below and above each candidate, and of their magnitudes.
  below.assign(n + 1, 0);
  above.assign(n + 1, 0);
  for (std::int32_t j = 0; j < n; ++j) {
    below[j + 1] = below[j] + left[j];
    leftMag[j + 1] = leftMag[j] + std::fabs(left[j]);
  }
  for (std::int32_t j = n - 1; j >= 0; --j) {
    above[j] = above[j + 1] + right[j];
    rightMag[j] = rightMag[j + 1] + std::fabs(right[j]);
  }
  value.resize(n);
  bound.resize(n);
  constexpr extended kU = std::numeric_limits<extended>::epsilon() / 2;
  extended floor = -std::numeric_limits<extended>::infinity();
  for (std::int32_t j = 0; j < n; ++j) {
    const extended l = (below[j] - j * left[j]);
    const extended r = (above[j + 1] - (n - 1 - j) * right[j]);
    value[j] = l + r;
    // The running sums' rounding and the literal sum's own, both below
    // (n + 4) u times the magnitudes; four times that to spare.
    const extended mag = leftMag[j] + j * std::fabs(left[j]) + rightMag[j + 1] + (n - 1 - j) * std::fabs(right[j]);
    bound[j] = 8 * (n + 4) * kU * (mag + 1);
    floor = std::max(floor, value[j] - bound[j]);
  }
  // A run of equal values: only its first index can win.
  extended best = 0;
  R = 0;
  for (std::int32_t j = 0; j < n; ++j) {
    if (j > 0 && g.Z[lo + j] == g.Z[lo + j - 1]) continue;
    if (value[j] + bound[j] < floor) continue;
    const extended literal = g.LogM(lo + j, lo, hi, Lower, Upper);
    if (R == 0 || literal > best) {
      best = literal;
      R = lo + j;
    }
  }
  return best;
}

}  // namespace ostrevy::oracle
