#pragma once
#include <span>

#include "command/EstimateCommand.h"
#include "command/ModelChoice.h"
#include "text/Extended.h"

namespace ostrevy {

// The start of every bootstrap refit (the comparison's p-values, the
// intervals, the jackknife): one rule, so that every bootstrap refuses the
// same replicates.
//
// - Bounds estimated: the typed bounds only set the scale on which the search
//   runs. A replicate of a fit whose estimated bounds lie outside the typed
//   ones reaches beyond them; a typed bound that the replicate reaches or
//   passes (a >= X*(1), b <= X*(s)) is moved out by the replicate's range,
//   and m, when it then lies outside [a, b], goes to the middle of the
//   replicate's range.
// - Bounds fixed: part of the model, never moved. A replicate drawn from a
//   fit lies strictly inside them (DrawSortedSample) and resampled data lie
//   inside them too; a replicate that does not is refused by the estimate's
//   own check, whose message says why.
//
// `sorted` is the replicate, ascending; the start comes back unchanged for
// an empty one.
StartValues RefitStart(const StartValues& start, ModelChoice choice, std::span<const extended> sorted);

}  // namespace ostrevy
