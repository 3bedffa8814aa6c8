/*
 * Runs samples through LoadSample and FitSample and checks the FitOutcome. LoadSample fills the
 * workspace's store, which FitSample then fits for a model choice and a FitStart. An empty sample,
 * a bad start or a fault comes back as a status, whereas LoadSample throws on too many values.
 */
#include "command/FitSample.h"

#include <gtest/gtest.h>

#include <vector>

namespace ostrevy {
namespace {

// The sample of the README's two-value example, loaded unsorted.
TEST(FitSampleTest, EveryChoiceRunsThroughTheEstimateCommand) {
  FitWorkspace ws;
  const std::vector<extended> values = {0.6L, 0.3L, 0.45L, 0.2L, 0.7L, 0.5L};
  LoadSample(ws.Store, values);
  ASSERT_EQ(ws.Store.DataCount, 6);
  // X counts from 1 and ascends after loading: 0.2, given fourth, lands in X[1].
  EXPECT_EQ(ws.Store.X[1], 0.2L);
  EXPECT_EQ(ws.Store.X[6], 0.7L);
  for (const ModelChoice choice : kAllModelChoices) {
    EstimateInput input;
    SelectModel(choice, input);
    EXPECT_EQ(SelectedModel(input), choice) << ModelChoiceName(choice);
    const FitOutcome out = FitSample(choice, FitStart{}, ws);
    // Asserted, so that a failed fit ends the test before its value is dereferenced below.
    ASSERT_EQ(out.Status, FitStatus::Done) << ModelChoiceName(choice) << ": " << out.Message();
    EXPECT_EQ(out.Texts[kFieldLogLik].empty(), false);
    EXPECT_EQ(*out.Values[kFieldLogLik], out.Results.LogLik);
    EXPECT_EQ(BoundsEstimated(choice), out.Results.BoundsEstimated);
  }
}

TEST(FitSampleTest, RefusalsAndFaultsComeBackInTheOutcome) {
  FitWorkspace ws;
  const FitOutcome empty = FitSample(ModelChoice::FixedTSP, FitStart{}, ws);
  EXPECT_EQ(empty.Status, FitStatus::Refused);

  LoadSample(ws.Store, std::vector<extended>{0.2L, 0.4L});
  FitStart start;
  // Two values are loaded by now, so this refusal comes from the text of a alone.
  start.A = "x";
  const FitOutcome bad = FitSample(ModelChoice::FixedTSP, start, ws);
  EXPECT_EQ(bad.Status, FitStatus::Refused);
  EXPECT_EQ(bad.Message(), "Parameter a is not a number");

  // The TSP estimate of a sample whose values are all equal faults.
  LoadSample(ws.Store, std::vector<extended>{0.5L, 0.5L, 0.5L});
  const FitOutcome fault = FitSample(ModelChoice::FixedTSP, FitStart{}, ws);
  EXPECT_EQ(fault.Status, FitStatus::Fault) << fault.Message();
  EXPECT_FALSE(fault.Messages.empty());
}

TEST(FitSampleTest, LoadSampleRefusesTooManyValues) {
  FitWorkspace ws;
  // One value past the limit; the refused load must leave the fresh store's count at 0.
  std::vector<extended> values(kMaxSampleSize + 1, 0.5L);
  EXPECT_THROW(LoadSample(ws.Store, values), DataFileError);
  EXPECT_EQ(ws.Store.DataCount, 0);
}

}  // namespace
}  // namespace ostrevy
