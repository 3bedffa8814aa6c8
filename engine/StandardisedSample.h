#pragma once
#include <cstddef>
#include <cstdint>
#include <span>

#include "text/Extended.h"

namespace ostrevy {

// The standardised sample as the estimators index it: z[1..s] on the unit
// scale, z[0] an unused slot, so that indices are those of the engine's Z.
// The engine's helpers (the running sums, the near-tie decisions, the literal
// forms) take this view instead of the engine itself.
using StandardisedSample = std::span<const extended>;

// s, the number of values the view holds.
inline std::int32_t SizeOf(StandardisedSample z) { return static_cast<std::int32_t>(z.size()) - 1; }

}  // namespace ostrevy
