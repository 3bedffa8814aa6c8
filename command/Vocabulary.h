#pragma once
// The words the three front ends (the window, ostrevy-fit, the Python
// module) share: the model choice's names and their parsing, the status
// names of a fit, the column names of the result fields and of a comparison,
// and the caps on replicates. Each front end phrases its own messages around
// them; the words themselves are spelled here once.
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "command/FitSample.h"
#include "command/FittedDistribution.h"
#include "command/ModelChoice.h"

namespace ostrevy {

// The family's name: "triangular", "tsp", "gtsp" or "utsp".
const char* FitModelName(FitModel model);
std::optional<FitModel> FitModelFromName(std::string_view name);
// The family a model choice fits.
FitModel ModelFamily(ModelChoice choice);

// The support option's name: "fixed" (a and b as typed) or "estimate".
const char* SupportName(ModelChoice choice);

// A model choice from a family's name and a support option's name, as
// ostrevy-fit's --model/--support and Python's model=/bounds= give them.
enum class ChoiceNameError {
  None,
  UnknownSupport,          // neither "fixed" nor "estimate"
  UnknownModel,            // no family of that name
  NotWithEstimatedBounds,  // a family whose bounds cannot be estimated
};
struct ParsedChoice {
  std::optional<ModelChoice> Choice;
  ChoiceNameError Error = ChoiceNameError::None;
};
ParsedChoice ModelChoiceFromNames(std::string_view model, std::string_view support);

// A fit's status as tables, JSON and Python write it: "ok", "refused" or
// "fault".
const char* FitStatusName(FitStatus status);

// The column name of a result field in tables, JSON rows and Python's
// dictionaries: "a", "m", "b", "n1", "n3", "alpha", "loglik", "likelihood".
const char* ResultColumnName(int field);

// The most replicates a comparison's bootstrap p-values and a bootstrap's
// intervals take, in ostrevy-fit and in Python alike.
constexpr int kMaxComparisonReplicates = 100000;
constexpr int kMaxIntervalReplicates = 1000000;

// The usage message for a seed that is not a whole number from 0 to 2^64 - 1.
std::string SeedUsageMessage(std::string_view option, std::string_view given);

}  // namespace ostrevy
