#include "engine/GlobUnit.h"

namespace ostrevy {

// Placeholder until the support estimation is built.
extended TGlobForm::EstimateSupport(std::int32_t, std::int32_t, bool, extended&, extended&, extended&,
                                    std::int32_t&, extended&, extended&) const {
  throw UserRefusal("This model is not available yet");
}

}  // namespace ostrevy
