#pragma once
// ostrevy-fit's report of the best fit with estimated bounds: the lines on
// standard error and the "best_fit" member of the --json object.
#include <optional>
#include <ostream>
#include <string>

#include "analysis/BestFit.h"
#include "command/EstimateCommand.h"
#include "sample/BetaCalcUnit.h"

namespace ostrevy::cli {

// The best fit of an estimate with the bounds estimated that wrote its
// fields, with its lines already written to `err`; nothing otherwise.
std::optional<BestFit> ReportBestFit(const TBetaCalcForm& sample, const EstimateInput& input,
                                     const EstimateResults& results, std::ostream& err);

// `  "best_fit": {...}` (indented as a member of the main object) with the eight fields as the main object writes them,
// when the best fit is offered; empty otherwise.
std::string BestFitJsonMember(const std::optional<BestFit>& fit);

}  // namespace ostrevy::cli
