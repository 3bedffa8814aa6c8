#pragma once
#include <cmath>
#include <stdexcept>
#include <string>

#include "text/Extended.h"

namespace ostrevy {

// The three arithmetic faults of the engine. A fault ends the running command
// at the first faulting operation; the command's caller shows what().
enum class FaultKind { DivisionByZero, InvalidOperation, Overflow };

const char* FaultText(FaultKind kind);

class ArithmeticFault : public std::runtime_error {
 public:
  explicit ArithmeticFault(FaultKind kind) : std::runtime_error(FaultText(kind)), kind_(kind) {}
  FaultKind kind() const noexcept { return kind_; }

 private:
  FaultKind kind_;
};

// The engine refusing a sample it cannot estimate from (too few distinct
// values, no finite maximum); not an arithmetic fault. The estimate ends and
// writes no field; the caller tells the user what().
class SampleRefusal : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

[[noreturn]] void RaiseFault(FaultKind kind);

// Checked operations: every estimator forms its logarithms, quotients and
// exponentials through these, so no NaN or infinity ever flows on silently.

// A value that came out of + - * of finite operands: NaN is an invalid
// operation, an infinity an overflow.
inline extended Checked(extended x) {
  if (std::isnan(x)) RaiseFault(FaultKind::InvalidOperation);
  if (std::isinf(x)) RaiseFault(FaultKind::Overflow);
  return x;
}

// ln x: ln 0 is a division by zero, ln of a negative number (or NaN) invalid.
inline extended Ln(extended x) {
  if (!(x > 0)) {
    if (x == 0) RaiseFault(FaultKind::DivisionByZero);
    RaiseFault(FaultKind::InvalidOperation);
  }
  return Checked(std::log(x));
}

// a / b: x/0 is a division by zero, 0/0 invalid; a quotient too large overflows.
inline extended Div(extended a, extended b) {
  if (b == 0) {
    if (a == 0 || std::isnan(a)) RaiseFault(FaultKind::InvalidOperation);
    RaiseFault(FaultKind::DivisionByZero);
  }
  return Checked(a / b);
}

// e^x: a result beyond the range of extended overflows; underflow gives 0.
inline extended Exp(extended x) { return Checked(std::exp(Checked(x))); }

// Square root: a negative argument is invalid.
inline extended Sqrt(extended x) {
  if (x < 0 || std::isnan(x)) RaiseFault(FaultKind::InvalidOperation);
  return std::sqrt(x);
}

}  // namespace ostrevy
