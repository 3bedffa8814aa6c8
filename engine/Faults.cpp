/*
 * Supplies each fault's message and throws the fault; ArithmeticFault's constructor fetches its
 * text from FaultText, so what() returns that same wording.
 */
#include "engine/Faults.h"

namespace ostrevy {

const char* FaultText(FaultKind kind) {
  switch (kind) {
    case FaultKind::DivisionByZero: return "Floating point division by zero";
    case FaultKind::InvalidOperation: return "Invalid floating point operation";
    case FaultKind::Overflow: return "Floating point overflow";
  }
  return "Invalid floating point operation";
}

void RaiseFault(FaultKind kind) { throw ArithmeticFault(kind); }

}  // namespace ostrevy
