#pragma once
// Adversarial samples on (0, 1): values within rounding of each other, so
// that many candidate thresholds of a search tie within the rounding of their
// log-likelihoods. Each value is written with 21 significant digits and read
// back, as a data file gives it. Ascending.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "oracle/UTSPSamples.h"
#include "text/Extended.h"

namespace ostrevy::oracle {

enum class NearTieKind {
  HalfInCluster,  // half of the values in a cluster of width 1e-12 at 0.5, the rest a GTSP draw
  AllWithin1e15,  // every value within 1e-15 of 0.5
  TenClusters,    // ten clusters of width 1e-15 at 0.05, 0.15, ..., 0.95
  PiledAtTop,     // nine in ten values within 1e-15 below 0.9, the rest a GTSP draw below them
  PiledAtBottom,  // nine in ten values within 1e-15 above 0.1, the rest a GTSP draw above them
  TwoClusters,    // half of the values within 1e-15 of 0.2, half within 1e-15 of 0.8
  Pairs,          // a GTSP draw of s / 2 values, each twice within 1e-13
  SmallClusters,  // a GTSP draw of s / 16 values, each 16 times within 1e-9
};
constexpr NearTieKind kAllNearTieKinds[] = {NearTieKind::HalfInCluster, NearTieKind::AllWithin1e15,
                                            NearTieKind::TenClusters,   NearTieKind::PiledAtTop,
                                            NearTieKind::PiledAtBottom, NearTieKind::TwoClusters,
                                            NearTieKind::Pairs,         NearTieKind::SmallClusters};

inline const char* NearTieName(NearTieKind kind) {
  switch (kind) {
    case NearTieKind::HalfInCluster: return "HalfInCluster";
    case NearTieKind::AllWithin1e15: return "AllWithin1e15";
    case NearTieKind::TenClusters: return "TenClusters";
    case NearTieKind::PiledAtTop: return "PiledAtTop";
    case NearTieKind::PiledAtBottom: return "PiledAtBottom";
    case NearTieKind::TwoClusters: return "TwoClusters";
    case NearTieKind::Pairs: return "Pairs";
    case NearTieKind::SmallClusters: return "SmallClusters";
  }
  return "";
}

inline std::vector<extended> NearTieSample(NearTieKind kind, std::int32_t s, std::uint64_t seed) {
  std::mt19937_64 gen(seed);
  // 53 random bits in (-0.5, 0.5).
  auto centred = [&gen] { return (static_cast<extended>(gen() >> 11) + 0.5L) / 9007199254740992.0L - 0.5L; };
  std::vector<extended> z;
  const std::int32_t tenth = s / 10;
  switch (kind) {
    case NearTieKind::HalfInCluster:
      z = UTSPSample(s - s / 2, 0.3L, 3, 2, 1, seed);
      for (std::int32_t i = 0; i < s / 2; ++i) z.push_back(0.5L + centred() * 1e-12L);
      break;
    case NearTieKind::AllWithin1e15:
      for (std::int32_t i = 0; i < s; ++i) z.push_back(0.5L + centred() * 1e-15L);
      break;
    case NearTieKind::TenClusters:
      for (std::int32_t i = 0; i < s; ++i) z.push_back(0.05L + static_cast<extended>(i % 10) / 10 + centred() * 1e-15L);
      break;
    case NearTieKind::PiledAtTop:
      for (const extended v : UTSPSample(tenth, 0.3L, 3, 2, 1, seed)) z.push_back(0.89L * v);
      for (std::int32_t i = tenth; i < s; ++i) z.push_back(0.9L - (centred() + 0.5L) * 1e-15L);
      break;
    case NearTieKind::PiledAtBottom:
      for (const extended v : UTSPSample(tenth, 0.3L, 3, 2, 1, seed)) z.push_back(1 - 0.89L * v);
      for (std::int32_t i = tenth; i < s; ++i) z.push_back(0.1L + (centred() + 0.5L) * 1e-15L);
      break;
    case NearTieKind::TwoClusters:
      for (std::int32_t i = 0; i < s; ++i) z.push_back((i % 2 == 0 ? 0.2L : 0.8L) + centred() * 1e-15L);
      break;
    case NearTieKind::Pairs:
    case NearTieKind::SmallClusters: {
      const std::int32_t size = kind == NearTieKind::Pairs ? 2 : 16;
      const extended width = kind == NearTieKind::Pairs ? 1e-13L : 1e-9L;
      for (const extended v : UTSPSample((s + size - 1) / size, 0.3L, 3, 2, 1, seed))
        for (std::int32_t j = 0; j < size && static_cast<std::int32_t>(z.size()) < s; ++j)
          z.push_back(0.01L + 0.98L * v + centred() * width);
      break;
    }
  }
  for (extended& v : z) {
    char text[64];
    std::snprintf(text, sizeof text, "%.20Le", v);
    v = std::strtold(text, nullptr);
  }
  std::sort(z.begin(), z.end());
  return z;
}

}  // namespace ostrevy::oracle
