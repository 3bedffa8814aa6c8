#pragma once
// Bootstrap options as the tests write them: replicates, kind and seed.
#include <cstdint>

#include "analysis/Bootstrap.h"

namespace ostrevy {

inline BootstrapOptions Options(int replicates, BootstrapKind kind, std::uint64_t seed) {
  BootstrapOptions options;
  options.Replicates = replicates;
  options.Kind = kind;
  options.Seed = seed;
  return options;
}

}  // namespace ostrevy
