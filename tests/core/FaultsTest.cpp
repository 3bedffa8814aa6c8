// The engine's fault policy: each unchecked operation gives a value that is
// not finite exactly where its checked form raises a fault, and
// FastThenChecked returns the fast result or raises the first fault; UnlessFault
// turns a fault of a shortcut into no value.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "engine/Faults.h"
#include "support/TestSupport.h"

namespace ostrevy {
namespace {

using test::FaultOf;
using test::kNoFault;

const extended kInf = std::numeric_limits<extended>::infinity();
const extended kNaN = std::numeric_limits<extended>::quiet_NaN();
const char* const kDiv = "Floating point division by zero";
const char* const kInv = "Invalid floating point operation";
const char* const kOvf = "Floating point overflow";

// Each row: one operation in both modes, and the fault the checked mode
// raises (kNoFault: both modes give the same finite value).
TEST(Faults, UncheckedIsNotFiniteWhereCheckedFaults) {
  struct Row {
    const char* what;
    std::function<extended(bool)> op;
    std::string fault;
  };
  auto two = [](auto f) {
    return [f](bool checked) { return checked ? f(CheckedMode{}) : f(FastMode{}); };
  };
  const Row rows[] = {
      {"1/0", two([](auto c) { return DivCheckedIf<c>(1, 0); }), kDiv},
      {"-1/0", two([](auto c) { return DivCheckedIf<c>(-1, 0); }), kDiv},
      {"0/0", two([](auto c) { return DivCheckedIf<c>(0, 0); }), kInv},
      {"NaN/0", two([](auto c) { return DivCheckedIf<c>(kNaN, 0); }), kInv},
      {"quotient beyond the range", two([](auto c) { return DivCheckedIf<c>(1e4000L, 1e-4000L); }), kOvf},
      {"1/3", two([](auto c) { return DivCheckedIf<c>(1, 3); }), kNoFault},
      {"ln 0", two([](auto c) { return LnCheckedIf<c>(0); }), kDiv},
      {"ln -1", two([](auto c) { return LnCheckedIf<c>(-1); }), kInv},
      {"ln NaN", two([](auto c) { return LnCheckedIf<c>(kNaN); }), kInv},
      {"ln infinity", two([](auto c) { return LnCheckedIf<c>(kInf); }), kOvf},
      {"ln 2", two([](auto c) { return LnCheckedIf<c>(2); }), kNoFault},
      {"ln of the least subnormal", two([](auto c) { return LnCheckedIf<c>(0x1p-16445L); }), kNoFault},
      {"exp 20000", two([](auto c) { return ExpCheckedIf<c>(20000); }), kOvf},
      {"exp NaN", two([](auto c) { return ExpCheckedIf<c>(kNaN); }), kInv},
      {"exp -20000 underflows to 0", two([](auto c) { return ExpCheckedIf<c>(-20000); }), kNoFault},
      {"sqrt -1", two([](auto c) { return SqrtCheckedIf<c>(-1); }), kInv},
      {"sqrt NaN", two([](auto c) { return SqrtCheckedIf<c>(kNaN); }), kInv},
      {"sqrt 2", two([](auto c) { return SqrtCheckedIf<c>(2); }), kNoFault},
      {"a product beyond the range", two([](auto c) { return CheckedIf<c>(1e4000L * 1e4000L); }), kOvf},
      {"infinity minus infinity", two([](auto c) { return CheckedIf<c>(kInf - kInf); }), kInv},
  };
  for (const Row& row : rows) {
    extended fast = 0;
    EXPECT_EQ(FaultOf([&] { fast = row.op(false); }), kNoFault) << row.what;
    extended checked = 0;
    EXPECT_EQ(FaultOf([&] { checked = row.op(true); }), row.fault) << row.what;
    if (row.fault == kNoFault) {
      EXPECT_TRUE(std::isfinite(fast)) << row.what;
      EXPECT_EQ(fast, checked) << row.what;
    } else {
      EXPECT_FALSE(std::isfinite(fast)) << row.what;
    }
  }
}

TEST(Faults, FastThenCheckedRunsCheckedOnlyWhenTheFastResultIsNotFinite) {
  struct Row {
    const char* what;
    extended x, y;
    std::string fault;
    int runs;
  };
  // x * y, then minus itself, then a logarithm of the difference plus one.
  // An overflow at the product is followed by inf - inf (invalid) and ln NaN:
  // the checked run must raise the overflow, the first fault.
  const Row rows[] = {
      {"finite", 3, 4, kNoFault, 1},
      {"overflow first", 1e3000L, 1e3000L, kOvf, 2},
      {"invalid first", kInf, 0, kInv, 2},
  };
  for (const Row& row : rows) {
    int runs = 0;
    extended fast = 0;
    const std::string fault = FaultOf([&] {
      fast = FastThenChecked([&](auto checked) {
        ++runs;
        const extended p = CheckedIf<checked>(row.x * row.y);
        const extended d = CheckedIf<checked>(p - p);
        return LnCheckedIf<checked>(CheckedIf<checked>(d + 1));
      });
    });
    EXPECT_EQ(fault, row.fault) << row.what;
    EXPECT_EQ(runs, row.runs) << row.what;
    if (row.fault == kNoFault) {
      EXPECT_EQ(fast, 0.0L) << row.what;
    }
  }
}

// Work that keeps the larger of two values reports a NaN it compared and
// dropped; the checked run then raises its fault although the kept value is
// finite.
TEST(Faults, FastThenCheckedWithReportedFiniteness) {
  for (const extended b : {2.0L, -1.0L}) {
    extended best = 0;
    int runs = 0;
    const std::string fault = FaultOf([&] {
      FastThenChecked([&](auto checked) {
        ++runs;
        const extended v = LnCheckedIf<checked>(b);
        best = v > 0 ? v : 0;
        return std::isfinite(v);
      });
    });
    if (b > 0) {
      EXPECT_EQ(fault, kNoFault);
      EXPECT_EQ(runs, 1);
      EXPECT_EQ(best, std::log(2.0L));
    } else {
      EXPECT_EQ(fault, kInv);
      EXPECT_EQ(runs, 2);
    }
  }
}

TEST(Faults, FiniteExp) {
  EXPECT_EQ(FiniteExp(1), std::exp(1.0L));
  EXPECT_EQ(FiniteExp(-20000), 0.0L);
  EXPECT_FALSE(FiniteExp(20000).has_value());
  EXPECT_FALSE(FiniteExp(kNaN).has_value());
}

// A shortcut's arithmetic fault means "not settled"; any other failure (a
// refusal) still ends the work.
TEST(Faults, UnlessFaultTurnsOnlyArithmeticFaultsIntoNothing) {
  EXPECT_EQ(UnlessFault([] { return Div(1, 4); }), 0.25L);
  EXPECT_FALSE(UnlessFault([] { return Div(1, 0); }).has_value());
  EXPECT_FALSE(UnlessFault([] { return Ln(-1) < 0; }).has_value());
  EXPECT_THROW(UnlessFault([]() -> bool { throw SampleRefusal("refused"); }), SampleRefusal);
}

}  // namespace
}  // namespace ostrevy
