#pragma once
#include <vector>

#include "engine/GlobUnit.h"

namespace ostrevy {

// An engine with its start values holding an already standardised sample
// Z[1..s], connected to an empty store and a density holder.
inline TGlobForm Engine(const std::vector<extended>& z) {
  static const TBetaCalcForm store;
  static const TDistForm dist;
  TGlobForm g;
  g.FormCreate();
  g.Connect(store, dist);
  g.LoadStandardised(z);
  return g;
}

}  // namespace ostrevy
