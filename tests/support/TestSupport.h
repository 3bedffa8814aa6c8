#pragma once
// Shared by the tests: the text of the arithmetic fault a piece of work
// raises.
#include <string>

#include "engine/Faults.h"

namespace ostrevy::test {

// What FaultOf gives when the work raised no arithmetic fault.
inline const std::string kNoFault = "no fault";

// Runs f and gives the text of the arithmetic fault it raised, or kNoFault.
template <class F>
std::string FaultOf(F&& f) {
  try {
    f();
  } catch (const ArithmeticFault& e) {
    return e.what();
  }
  return kNoFault;
}

}  // namespace ostrevy::test
