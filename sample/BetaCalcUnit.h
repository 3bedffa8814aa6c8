#pragma once
// The sample store under the name the window set gives it (BetaCalcForm's
// class). The window set and its handlers use this name; everything else uses
// SampleStore.
#include "sample/SampleStore.h"

namespace ostrevy {

using TBetaCalcForm = SampleStore;

}  // namespace ostrevy
