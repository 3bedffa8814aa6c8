/*
 * Translates between the shared words and the enums behind them. Parsing a model choice goes
 * through the same functions that produce the names, so a family's spelling is held in one place.
 * Failed lookups come back as an empty optional, an error code or an empty text, not as an
 * exception.
 */
#include "command/Vocabulary.h"

#include <array>

namespace ostrevy {

namespace {

// The families FitModelFromName tries; one left out here could be named but not parsed.
constexpr std::array<FitModel, 4> kFamilies = {FitModel::Triangular, FitModel::TSP, FitModel::GTSP, FitModel::UTSP};

}  // namespace

const char* FitModelName(FitModel model) {
  switch (model) {
    case FitModel::Triangular: return "triangular";
    case FitModel::TSP: return "tsp";
    case FitModel::GTSP: return "gtsp";
    case FitModel::UTSP: return "utsp";
  }
  return "";
}

std::optional<FitModel> FitModelFromName(std::string_view name) {
  for (const FitModel family : kFamilies) {
    // The match is exact and case-sensitive: "tsp" is found, "TSP" is not.
    if (name == FitModelName(family)) return family;
  }
  return std::nullopt;
}

FitModel ModelFamily(ModelChoice choice) {
  switch (choice) {
    case ModelChoice::FixedTriangular:
    case ModelChoice::BoundsTriangular: return FitModel::Triangular;
    case ModelChoice::FixedTSP:
    case ModelChoice::BoundsTSP: return FitModel::TSP;
    case ModelChoice::FixedGTSP: return FitModel::GTSP;
    case ModelChoice::FixedUTSP: return FitModel::UTSP;
  }
  return FitModel::Triangular;
}

const char* SupportName(ModelChoice choice) { return BoundsEstimated(choice) ? "estimate" : "fixed"; }

ParsedChoice ModelChoiceFromNames(std::string_view model, std::string_view support) {
  const bool estimate = support == "estimate";
  // The support word is tested first, so when both words are unknown the support is the one
  // reported.
  if (!estimate && support != "fixed") return {std::nullopt, ChoiceNameError::UnknownSupport};
  const std::optional<FitModel> family = FitModelFromName(model);
  for (const ModelChoice choice : kAllModelChoices) {
    // Both the family and the support must match: "tsp" with "estimate" passes over FixedTSP and
    // gives BoundsTSP.
    if (family && ModelFamily(choice) == *family && BoundsEstimated(choice) == estimate) return {choice};
  }
  return {std::nullopt, estimate ? ChoiceNameError::NotWithEstimatedBounds : ChoiceNameError::UnknownModel};
}

const char* FitStatusName(FitStatus status) {
  switch (status) {
    case FitStatus::Done: return "ok";
    case FitStatus::Refused: return "refused";
    case FitStatus::Fault: return "fault";
  }
  return "";
}

const char* ResultColumnName(int field) {
  // The order is that of the field indices; a slot without a name would hold a null pointer.
  static constexpr const char* kNames[kResultFieldCount] = {"a", "m", "b", "n1", "n3", "alpha", "loglik", "likelihood"};
  return field >= 0 && field < kResultFieldCount ? kNames[field] : "";
}

std::string SeedUsageMessage(std::string_view option, std::string_view given) {
  std::string text(option);
  text += " takes a whole number from 0 to 2^64 - 1, not ";
  text += given;
  return text;
}

}  // namespace ostrevy
