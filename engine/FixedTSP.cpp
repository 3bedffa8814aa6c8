#include "engine/GlobUnit.h"

namespace ostrevy {

// Placeholder until the fixed-support triangular and TSP estimates are built.
void TGlobForm::EstimateUnimodal(bool, extended&, extended&, extended&) const {
  throw UserRefusal("This model is not available yet");
}
void TGlobForm::EstimateTSPFixed(extended&, extended&, extended&) const {
  throw UserRefusal("This model is not available yet");
}

}  // namespace ostrevy
