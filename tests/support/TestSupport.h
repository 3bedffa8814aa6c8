#pragma once
// Shared by the tests (and the benchmarks' samples): the text of the
// arithmetic fault a piece of work raises, an engine holding a given
// standardised sample, and reproducible samples.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/Faults.h"

namespace ostrevy {

// An engine with its start values holding an already standardised sample
// Z[1..s], connected to an empty store and a density holder.
inline Engine EngineOn(const std::vector<extended>& z) {
  static const SampleStore store;
  static const TDistForm dist;
  Engine g;
  g.FormCreate();
  g.Connect(store, dist);
  g.LoadStandardised(z);
  return g;
}

namespace test {

// An engine with its start values connected to a store and a density holder
// of its own: for tests that put data into the store and standardise it.
struct EngineWithStore {
  SampleStore store;
  TDistForm dist;
  Engine glob;
  EngineWithStore() {
    glob.FormCreate();
    glob.Connect(store, dist);
  }
};

// What FaultOf gives when the work raised no arithmetic fault.
inline const std::string kNoFault = "no fault";

// Runs f and gives the text of the arithmetic fault it raised, or kNoFault.
template <class F>
std::string FaultOf(F&& f) {
  try {
    f();
  } catch (const ArithmeticFault& e) {
    return e.what();
  }
  return kNoFault;
}

// The TSP(m, n) on (0, 1) at probability p: its distribution function
// inverted in double.
inline double TSPQuantile(double p, double m, double n) {
  return p < m ? m * std::pow(p / m, 1 / n) : 1 - (1 - m) * std::pow((1 - p) / (1 - m), 1 / n);
}

// s values quantile(p), p drawn uniformly from [0, 1) in double by a
// generator seeded with seed, in ascending order.
template <class Quantile>
std::vector<extended> DrawSorted(std::int32_t s, std::uint64_t seed, Quantile quantile) {
  std::mt19937_64 rng(seed);
  std::uniform_real_distribution<double> u(0, 1);
  std::vector<extended> x;
  x.reserve(s);
  for (std::int32_t i = 0; i < s; ++i) x.push_back(quantile(u(rng)));
  std::sort(x.begin(), x.end());
  return x;
}

// The quantile of the two-sided exponential distribution (scale 1): samples
// whose TSP likelihood keeps rising far below them.
inline double LaplaceQuantile(double y) { return y < 0.5 ? std::log(2 * y) : -std::log(2 - 2 * y); }

// Ascending samples of s values drawn uniformly from [lo, hi) and, from the
// same draws, the shapes that stress the screening and the searches: piled
// towards 0 (v^3), piled towards 1 (1 - (1 - v)^3) and few distinct values
// (v rounded to sixths, in [0.05, 0.95]; left out when all are equal).
inline std::vector<std::vector<extended>> SampleShapes(std::mt19937_64& rng, int s, double lo, double hi) {
  std::uniform_real_distribution<double> u(lo, hi);
  std::vector<extended> z(s);
  for (auto& v : z) v = u(rng);
  std::sort(z.begin(), z.end());
  std::vector<std::vector<extended>> out = {z};
  auto shaped = [&](auto f) {
    std::vector<extended> w = z;
    for (auto& v : w) v = f(v);  // f is monotone: w stays ascending
    return w;
  };
  out.push_back(shaped([](extended v) { return v * v * v; }));
  out.push_back(shaped([](extended v) { return 1 - (1 - v) * (1 - v) * (1 - v); }));
  const std::vector<extended> ties = shaped([](extended v) { return std::round(v * 6) / 6 * 0.9L + 0.05L; });
  if (ties.front() != ties.back()) out.push_back(ties);
  return out;
}

}  // namespace test
}  // namespace ostrevy
