/*
 * Checks the engine's start values, how StandardiseSample turns the stored X into Z = (X - a) / (b
 * - a), and which fault text each checked operation raises. The standardising tests each take a
 * fresh engine with its store: data is read into the store, the bounds are set on the engine, and
 * the call then combines the two. Slots count from 1, and the work covers all of them up to
 * kMaxSampleSize, so values above the sample matter too.
 */
#include <gtest/gtest.h>

#include "engine/Engine.h"
#include "support/TestSupport.h"

using ostrevy::Engine;
using ostrevy::extended;

namespace {

using Fixture = ostrevy::test::EngineWithStore;
using ostrevy::test::FaultOf;

TEST(Engine, StartValues) {
  Engine g;
  g.FormCreate();
  // The fault tests below look for this 10 as the sign that SampleSize was not yet written.
  EXPECT_EQ(g.SampleSize, 10);
  EXPECT_EQ(g.ParamA, 0);
  EXPECT_EQ(g.ParamB, 1);
  EXPECT_EQ(g.ParamM, 0.5L);
  EXPECT_EQ(g.ParamN, 2);
  EXPECT_EQ(g.LogLik, 0);
  EXPECT_EQ(g.Z[1], 0);
}

TEST(StandardiseSample, UnitBoundsCopyEverySlot) {
  Fixture e;
  e.store.ReadOrderedData("0.1\n0.4\n0.7\n");
  e.glob.StandardiseSample();
  EXPECT_EQ(e.glob.SampleSize, 3);
  for (int i = 1; i <= ostrevy::kMaxSampleSize; ++i) ASSERT_EQ(e.glob.Z[i], e.store.X[i]) << i;
}

TEST(StandardiseSample, ScaledBounds) {
  Fixture e;
  e.store.ReadOrderedData("12\n15\n19\n");
  e.glob.ParamA = 10;
  e.glob.ParamB = 20;
  e.glob.StandardiseSample();
  // The tolerance is finer than the spacing of doubles near 0.2, so the value must round to the
  // same double; 5/10 is exact and compared directly.
  EXPECT_NEAR(static_cast<double>(e.glob.Z[1]), 0.2, 1e-18);
  EXPECT_EQ(e.glob.Z[2], 0.5L);
  EXPECT_NEAR(static_cast<double>(e.glob.Z[3]), 0.9, 1e-18);
  EXPECT_EQ(e.glob.Z[4], -1.0L);  // unfilled slots hold 0: -a/(b-a)
}

TEST(StandardiseSample, NoFileReadGivesAnEmptySample) {
  Fixture e;
  e.glob.ParamA = -1;
  e.glob.ParamB = 3;
  e.glob.StandardiseSample();
  EXPECT_EQ(e.glob.SampleSize, 0);
  // An untouched slot holds 0, which gives (0 + 1) / (3 + 1) = 0.25.
  EXPECT_EQ(e.glob.Z[1], 0.25L);
  EXPECT_EQ(e.glob.Z[10000], 0.25L);
}

TEST(StandardiseSample, LongerEarlierFileStaysAboveTheSample) {
  Fixture e;
  e.store.ReadOrderedData("1\n2\n3\n4\n5\n");
  // The shorter read overwrites slots 1 to 3 and leaves 4 and 5 from the first file, hence 0.4 and
  // 0.5 below.
  e.store.ReadOrderedData("1\n2\n3\n");
  e.glob.ParamA = 0;
  e.glob.ParamB = 10;
  e.glob.StandardiseSample();
  EXPECT_EQ(e.glob.SampleSize, 3);
  EXPECT_NEAR(static_cast<double>(e.glob.Z[4]), 0.4, 1e-18);
  EXPECT_EQ(e.glob.Z[5], 0.5L);
}

TEST(StandardiseSample, EqualBoundsFaultBeforeSampleSizeChanges) {
  Fixture e;
  e.store.ReadOrderedData("1\n");
  e.glob.ParamA = 2;
  e.glob.ParamB = 2;
  EXPECT_EQ(FaultOf([&] { e.glob.StandardiseSample(); }), "Floating point division by zero");
  EXPECT_EQ(e.glob.SampleSize, 10);
  e.store.ReadOrderedData("2\n");  // 0/0
  // Slot 1 decides the fault: the empty slots after it would give -2/0, a division by zero.
  EXPECT_EQ(FaultOf([&] { e.glob.StandardiseSample(); }), "Invalid floating point operation");
}

// A quotient that overflows faults wherever it lies, above the sample too.
TEST(StandardiseSample, OverflowFaults) {
  struct Row {
    const char* earlier;  // a longer file read before, whose values stay above the sample
    const char* sample;
    extended a, b;
  } const rows[] = {
      {"1\n1e4000\n", "1\n", 0, 1e-1000L},  // slot 2, above the sample
      {"", "0\n", -1e4932L, 1e4932L},       // b - a
      {"", "1e4932\n", -1.1e4932L, 1.1e4932L},  // x - a
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.sample);
    Fixture e;
    // Read first so that 1e4000 stays in slot 2. With b - a = 1e-1000 the sample's own 1 gives
    // 1e1000, which fits, while slot 2 gives 1e5000, which does not.
    if (*row.earlier) e.store.ReadOrderedData(row.earlier);
    e.store.ReadOrderedData(row.sample);
    e.glob.ParamA = row.a;
    e.glob.ParamB = row.b;
    EXPECT_EQ(FaultOf([&] { e.glob.StandardiseSample(); }), "Floating point overflow");
    EXPECT_EQ(e.glob.SampleSize, 10);
  }
}

TEST(CheckedArithmetic, FaultTexts) {
  using namespace ostrevy;
  EXPECT_EQ(FaultOf([] { Ln(0); }), "Floating point division by zero");
  EXPECT_EQ(FaultOf([] { Ln(-1); }), "Invalid floating point operation");
  EXPECT_EQ(FaultOf([] { Div(1, 0); }), "Floating point division by zero");
  EXPECT_EQ(FaultOf([] { Div(0, 0); }), "Invalid floating point operation");
  EXPECT_EQ(FaultOf([] { Exp(11357); }), "Floating point overflow");
  EXPECT_EQ(FaultOf([] { Div(1e4000L, 1e-4000L); }), "Floating point overflow");
  EXPECT_EQ(FaultOf([] { Sqrt(-1); }), "Invalid floating point operation");
  EXPECT_EQ(Exp(-20000), 0);  // underflow is not a fault
  // The logarithm of the largest extended lies between 11356 and 11357, so this is the last whole
  // argument that fits.
  EXPECT_EQ(FaultOf([] { Exp(11356); }), ostrevy::test::kNoFault);
}

}  // namespace
