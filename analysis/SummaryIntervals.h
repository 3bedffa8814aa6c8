#pragma once
#include <atomic>
#include <optional>
#include <span>
#include <vector>

#include "analysis/Bootstrap.h"
#include "analysis/FittedDistribution.h"
#include "analysis/Summary.h"
#include "text/Extended.h"

namespace ostrevy {

// Bootstrap intervals of the summary figures, from the fits a bootstrap has
// already made (BootstrapResult::Fits): each replicate's fitted distribution
// gives its own figures, and each figure's interval is the percentile
// interval of those values at the level, by the rule of the parameters'
// intervals (SortedQuantile at (1 - level)/2 and (1 + level)/2). No fit is
// made again.
//
// The rows are those of SummaryRows(Summarize(fit, probabilities)), then,
// when x is given, those of TailRows(fit, x). A replicate without a value for
// a row (a fit with no single mode) is left out of that row; a row with no
// value at all has no interval. Absent altogether when `cancel` was set.
std::optional<std::vector<std::optional<Interval>>> SummaryIntervals(std::span<const FittedDistribution> fits,
                                                                     std::span<const extended> probabilities,
                                                                     std::optional<extended> x, extended level,
                                                                     const std::atomic<bool>* cancel = nullptr);

}  // namespace ostrevy
