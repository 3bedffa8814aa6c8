#pragma once
// The engine under the name the window set gives it (GlobForm's class). The
// window set and its handlers use this name; everything else uses Engine.
#include "engine/Engine.h"

namespace ostrevy {

using TGlobForm = Engine;

}  // namespace ostrevy
