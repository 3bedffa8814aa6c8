#pragma once
// Eight lanes of double for the screening kernels; on processors with
// narrower registers the compiler splits the operations. The helpers are
// always inlined, so no call passes such a vector and the warning about its
// calling convention does not apply.
#include <cstring>

#pragma GCC diagnostic ignored "-Wpsabi"

namespace ostrevy::screen {
// Internal linkage: each kernel build (one per instruction set) has its own.
namespace {

typedef double Lanes __attribute__((vector_size(64)));
constexpr int kLanes = 8;

[[gnu::always_inline]] inline Lanes Load(const double* p) {
  Lanes v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
[[gnu::always_inline]] inline void Store(double* p, Lanes v) { std::memcpy(p, &v, sizeof v); }
[[gnu::always_inline]] inline Lanes Abs(Lanes x) { return x < 0 ? -x : x; }
[[gnu::always_inline]] inline Lanes Max(Lanes a, Lanes b) { return a > b ? a : b; }

}  // namespace
}  // namespace ostrevy::screen
