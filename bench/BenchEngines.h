#pragma once
// Engines holding the benchmarks' standardised samples, built once per key
// and kept for the program's life, so that no timing includes the set-up.
#include <map>
#include <memory>
#include <vector>

#include "engine/Engine.h"
#include "support/TestSupport.h"

namespace ostrevy::bench {

// The engine for key, holding the sample make(key) gives (ascending, on the
// unit scale); each place that calls it keeps its own engines.
template <class Key, class Make>
const Engine& CachedEngine(const Key& key, Make make) {
  static std::map<Key, std::unique_ptr<Engine>> engines;
  std::unique_ptr<Engine>& g = engines[key];
  if (!g) g = std::make_unique<Engine>(EngineOn(make(key)));
  return *g;
}

}  // namespace ostrevy::bench
