/*
 * Moves estimated bounds outside the replicate where needed, then checks m last, against the
 * bounds as moved.
 */
#include "analysis/RefitStart.h"

#include <algorithm>
#include <cmath>

namespace ostrevy {

StartValues RefitStart(const StartValues& start, ModelChoice choice, std::span<const extended> sorted) {
  StartValues out = start;
  if (!BoundsEstimated(choice) || sorted.empty()) return out;
  const extended lo = sorted.front();
  const extended hi = sorted.back();
  // Equal values 5, 5 give a range of 5, so a moved bound still clears them.
  const extended range = hi > lo ? hi - lo : std::max(std::fabs(lo), 1.0L);
  if (!(out.A < lo)) out.A = lo - range;
  if (!(out.B > hi)) out.B = hi + range;
  if (out.M < out.A || out.M > out.B) out.M = lo / 2 + hi / 2;
  return out;
}

}  // namespace ostrevy
