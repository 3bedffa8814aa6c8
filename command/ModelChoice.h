#pragma once
#include <array>

namespace ostrevy {

// The six model choices of the window's two option groups: the support
// option and the model of the group that belongs to it, decoded once.
enum class ModelChoice {
  FixedTriangular,
  FixedTSP,
  FixedGTSP,
  FixedUTSP,
  BoundsTriangular,
  BoundsTSP,
};
constexpr std::array<ModelChoice, 6> kAllModelChoices = {
    ModelChoice::FixedTriangular, ModelChoice::FixedTSP,         ModelChoice::FixedGTSP,
    ModelChoice::FixedUTSP,       ModelChoice::BoundsTriangular, ModelChoice::BoundsTSP,
};

// Indices of the option groups' items.
enum SupportOption : int { kBoundsFixed = 0, kEstimateBounds = 1 };
enum FixedModel : int { kFixedTriangular = 0, kFixedTSP = 1, kFixedGTSP = 2, kFixedUTSP = 3 };
enum BoundsModel : int { kBoundsTriangular = 0, kBoundsTSP = 1 };

// The choice the three option groups select: the support option's item, and
// the item of the fixed-bounds or the estimate-bounds group it enables.
ModelChoice ModelFromOptions(int support, int fixedItem, int boundsItem);

// A short name for tables and files: "triangular", "tsp", "gtsp", "utsp",
// "triangular-bounds", "tsp-bounds".
const char* ModelChoiceName(ModelChoice choice);
// The name a title shows: "Triangular, a and b fixed", "TSP, a and b estimated".
const char* ModelChoiceTitle(ModelChoice choice);
bool BoundsEstimated(ModelChoice choice);
// The triangular models hold n at 2 and never read the typed n.
bool IsTriangular(ModelChoice choice);
// GTSP and UTSP: two powers and alpha.
bool HasTwoPowers(ModelChoice choice);

}  // namespace ostrevy
