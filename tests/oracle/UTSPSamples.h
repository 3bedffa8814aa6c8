#pragma once
// Reproducible ascending samples on (0, 1) from the two-sided power family,
// drawn by inverting the distribution function, for tests and benchmarks.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "text/Extended.h"

namespace ostrevy::oracle {

// UTSP(m, n1, n3, alpha) on [0, 1]; alpha = 1 is GTSP, n1 = n3 = n TSP.
inline std::vector<extended> UTSPSample(std::int32_t s, extended m, extended n1, extended n3, extended alpha,
                                        std::uint64_t seed) {
  std::mt19937_64 gen(seed);
  const extended pLeft = alpha * m * n3 / (alpha * m * n3 + (1 - m) * n1);
  std::vector<extended> z;
  z.reserve(s);
  while (static_cast<std::int32_t>(z.size()) < s) {
    // 53 random bits, never 0 or 1.
    const extended u = (static_cast<extended>(gen() >> 11) + 0.5L) / 9007199254740992.0L;
    extended x = u < pLeft ? m * std::pow(u / pLeft, 1 / n1)
                           : 1 - (1 - m) * std::pow((1 - u) / (1 - pLeft), 1 / n3);
    if (x > 0 && x < 1) z.push_back(x);
  }
  std::sort(z.begin(), z.end());
  return z;
}

}  // namespace ostrevy::oracle
