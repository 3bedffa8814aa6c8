/*
 * Turns the option groups' item indices into one ModelChoice and describes that choice by name,
 * title and yes/no tests. All functions here are stateless, so they can be called in any order.
 */
#include "command/ModelChoice.h"

namespace ostrevy {

ModelChoice ModelFromOptions(int support, int fixedItem, int boundsItem) {
  // The support item decides which model item is read; the other is ignored. With support 1,
  // fixedItem 3 and boundsItem 1 the result is BoundsTSP. Any support value other than 1 counts as
  // fixed bounds.
  if (support == kEstimateBounds) {
    return boundsItem == kBoundsTSP ? ModelChoice::BoundsTSP : ModelChoice::BoundsTriangular;
  }
  switch (fixedItem) {
    case kFixedTSP:
      return ModelChoice::FixedTSP;
    case kFixedGTSP:
      return ModelChoice::FixedGTSP;
    case kFixedUTSP:
      return ModelChoice::FixedUTSP;
    // An index outside the group, such as -1, also ends here, so a valid choice always comes back.
    default:
      return ModelChoice::FixedTriangular;
  }
}

const char* ModelChoiceName(ModelChoice choice) {
  switch (choice) {
    case ModelChoice::FixedTriangular:
      return "triangular";
    case ModelChoice::FixedTSP:
      return "tsp";
    case ModelChoice::FixedGTSP:
      return "gtsp";
    case ModelChoice::FixedUTSP:
      return "utsp";
    case ModelChoice::BoundsTriangular:
      return "triangular-bounds";
    case ModelChoice::BoundsTSP:
      return "tsp-bounds";
  }
  // Reached only by a value that is no enumerator; callers get an empty text, not a null pointer.
  return "";
}

const char* ModelChoiceTitle(ModelChoice choice) {
  switch (choice) {
    case ModelChoice::FixedTriangular:
      return "Triangular, a and b fixed";
    case ModelChoice::FixedTSP:
      return "TSP, a and b fixed";
    case ModelChoice::FixedGTSP:
      return "GTSP, a and b fixed";
    case ModelChoice::FixedUTSP:
      return "UTSP, a and b fixed";
    case ModelChoice::BoundsTriangular:
      return "Triangular, a and b estimated";
    case ModelChoice::BoundsTSP:
      return "TSP, a and b estimated";
  }
  return "";
}

bool BoundsEstimated(ModelChoice choice) {
  return choice == ModelChoice::BoundsTriangular || choice == ModelChoice::BoundsTSP;
}

bool IsTriangular(ModelChoice choice) {
  return choice == ModelChoice::FixedTriangular || choice == ModelChoice::BoundsTriangular;
}

bool HasTwoPowers(ModelChoice choice) { return choice == ModelChoice::FixedGTSP || choice == ModelChoice::FixedUTSP; }

}  // namespace ostrevy
