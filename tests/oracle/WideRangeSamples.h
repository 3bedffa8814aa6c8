#pragma once
// Adversarial samples of wide range: values spread over many orders of
// magnitude (beyond double's range too), a lone value far below the rest,
// a large offset, heavy tails and heavy ties. Ascending.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "text/Extended.h"

namespace ostrevy::oracle {

enum class WideRangeKind {
  LogUniform300,   // 10^u, u uniform on (-300, 300)
  LogUniform4000,  // 10^u, u uniform on (-4000, 4000): beyond double's range
  Piled1e4000,     // nine in ten values equal to 1e-4000, the rest uniform on (0, 1)
  One1e2500,       // one value 1e-2500, the rest uniform on (0, 1)
  Offset1e15,      // 1e15 + uniform on (0, 1)
  Laplace,         // a two-sided exponential draw (scale 1)
  HeavyTies,       // six distinct values on (0, 1), each repeated about s / 6 times
};
constexpr WideRangeKind kAllWideRangeKinds[] = {WideRangeKind::LogUniform300, WideRangeKind::LogUniform4000,
                                                WideRangeKind::Piled1e4000,   WideRangeKind::One1e2500,
                                                WideRangeKind::Offset1e15,    WideRangeKind::Laplace,
                                                WideRangeKind::HeavyTies};

inline const char* WideRangeName(WideRangeKind kind) {
  switch (kind) {
    case WideRangeKind::LogUniform300: return "LogUniform300";
    case WideRangeKind::LogUniform4000: return "LogUniform4000";
    case WideRangeKind::Piled1e4000: return "Piled1e-4000";
    case WideRangeKind::One1e2500: return "One1e-2500";
    case WideRangeKind::Offset1e15: return "Offset1e15";
    case WideRangeKind::Laplace: return "Laplace";
    case WideRangeKind::HeavyTies: return "HeavyTies";
  }
  return "";
}

// True when every value lies strictly inside (0, 1), so the engine's default
// start (a = 0, b = 1) encloses the sample.
inline bool InsideUnitInterval(WideRangeKind kind) {
  return kind == WideRangeKind::Piled1e4000 || kind == WideRangeKind::One1e2500 || kind == WideRangeKind::HeavyTies;
}

inline std::vector<extended> WideRangeSample(WideRangeKind kind, std::int32_t s, std::uint64_t seed) {
  std::mt19937_64 gen(seed);
  // 53 random bits in (0, 1).
  auto uniform = [&gen] { return (static_cast<extended>(gen() >> 11) + 0.5L) / 9007199254740992.0L; };
  std::vector<extended> z;
  switch (kind) {
    case WideRangeKind::LogUniform300:
    case WideRangeKind::LogUniform4000: {
      const extended span = kind == WideRangeKind::LogUniform300 ? 300 : 4000;
      for (std::int32_t i = 0; i < s; ++i) z.push_back(std::pow(10.0L, (2 * uniform() - 1) * span));
      break;
    }
    case WideRangeKind::Piled1e4000:
      for (std::int32_t i = 0; i < s; ++i) z.push_back(i < s - s / 10 ? 1e-4000L : uniform());
      break;
    case WideRangeKind::One1e2500:
      z.push_back(1e-2500L);
      for (std::int32_t i = 1; i < s; ++i) z.push_back(uniform());
      break;
    case WideRangeKind::Offset1e15:
      for (std::int32_t i = 0; i < s; ++i) z.push_back(1e15L + uniform());
      break;
    case WideRangeKind::Laplace:
      for (std::int32_t i = 0; i < s; ++i) {
        const extended u = uniform();
        z.push_back(u < 0.5L ? std::log(2 * u) : -std::log(2 - 2 * u));
      }
      break;
    case WideRangeKind::HeavyTies: {
      constexpr extended kValues[] = {0.1L, 0.2L, 0.25L, 0.5L, 0.7L, 0.9L};
      for (std::int32_t i = 0; i < s; ++i) z.push_back(kValues[gen() % 6]);
      break;
    }
  }
  std::sort(z.begin(), z.end());
  return z;
}

}  // namespace ostrevy::oracle
