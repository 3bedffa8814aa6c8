#include "engine/GlobUnit.h"

namespace ostrevy {

// Placeholder until the GTSP/UTSP search is built.
void TGlobForm::EstimateUTSPFixed(extended&, extended&, extended&, extended&, bool, extended&, std::int32_t*,
                                  bool*) const {
  throw UserRefusal("This model is not available yet");
}

}  // namespace ostrevy
