#pragma once
#include <cmath>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>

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

// How the engine detects faults. No NaN or infinity ever reaches a result
// silently; each step is made safe in one of three ways:
//  - checked: formed through the checked operations below, which raise the
//    step's fault at the step;
//  - fast, then checked: work that runs often is written once for both
//    arithmetic modes and run through FastThenChecked, unchecked first and,
//    only when its result is not finite, again checked;
//  - proven: a range test made beforehand shows that no step of the work can
//    fault (the screening of the fixed-bounds search); the work, written for
//    both modes, runs in ProvenMode and its steps go untested.
// Where a value may leave the range and another form of the same quantity
// exists, FiniteExp tries it and the caller takes the other form. Where
// checked work only tries a shortcut (bounds that may settle a test without
// forming a value), UnlessFault turns its fault into "not settled" and the
// caller takes the long road, which raises the fault if it is real.

// ---- Checked operations ----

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

// ---- Fast, then checked ----

// The two arithmetic modes of work written once. The work takes a mode
// argument (FastMode or CheckedMode; it converts to bool in a constant
// expression) and forms every step through the operations below.
using FastMode = std::false_type;
using CheckedMode = std::true_type;
// Unchecked, with nothing tested or run again: for work that a range test has
// shown cannot fault.
using ProvenMode = FastMode;

// Unchecked, each operation is the plain one and a step that would fault
// gives a value that is not finite: x/0 an infinity, 0/0 and ln of a negative
// number NaN, ln 0 minus infinity, an overflow an infinity. Such a value stays
// not finite through + - * / and the functions below, so testing the result
// is enough -- except where the work compares a value or drops it (a NaN
// compares false): such values it must test itself and report.
template <bool kChecked>
inline extended CheckedIf(extended x) {
  if constexpr (kChecked) {
    return Checked(x);
  } else {
    return x;
  }
}

template <bool kChecked>
inline extended DivCheckedIf(extended a, extended b) {
  if constexpr (kChecked) {
    return Div(a, b);
  } else {
    return a / b;
  }
}

template <bool kChecked>
inline extended LnCheckedIf(extended x) {
  if constexpr (kChecked) {
    return Ln(x);
  } else {
    return std::log(x);
  }
}

template <bool kChecked>
inline extended ExpCheckedIf(extended x) {
  if constexpr (kChecked) {
    return Exp(x);
  } else {
    return std::exp(x);
  }
}

template <bool kChecked>
inline extended SqrtCheckedIf(extended x) {
  if constexpr (kChecked) {
    return Sqrt(x);
  } else {
    return std::sqrt(x);
  }
}

// Runs work(FastMode{}); when its result is not finite, runs
// work(CheckedMode{}), which raises the fault of the first failing step, and
// returns what that gives. Both runs make the same operations in the same
// order, so a finite fast result is bitwise the checked one. The work returns
// either its value (tested here) or a bool that says whether every value it
// kept was finite (its values then go out through references).
template <class Work>
auto FastThenChecked(Work&& work) {
  auto fast = work(FastMode{});
  if constexpr (std::is_same_v<decltype(fast), bool>) {
    if (fast) return fast;
  } else {
    if (std::isfinite(fast)) return fast;
  }
  return work(CheckedMode{});
}

// e^x when it is finite (an underflow to 0 included), nothing when it is not:
// for work that forms the same value another way when a power leaves
// the range.
inline std::optional<extended> FiniteExp(extended x) {
  const extended e = std::exp(x);
  if (std::isfinite(e)) return e;
  return std::nullopt;
}

// Runs checked work that tries a shortcut: its value, or nothing when a step
// faulted.
template <class Work>
auto UnlessFault(Work&& work) -> std::optional<decltype(work())> {
  try {
    return work();
  } catch (const ArithmeticFault&) {
    return std::nullopt;
  }
}

}  // namespace ostrevy
