#pragma once
#include "text/Extended.h"

namespace ostrevy {

// Holder of the two-sided power density used by the support estimation.
// It keeps no state.
class TDistForm {
 public:
  void FormCreate() {}

  // TSP density at z on [a, b] with mode m and power n.
  extended TSPDensity(extended z, extended a, extended m, extended b, extended n) const;
};

}  // namespace ostrevy
