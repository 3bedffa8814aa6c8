// Long work stops when asked: every estimator polls the thread's cancel flag,
// and a run of replicates cancelled mid-fit ends as cancelled.
#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <vector>

#include "analysis/Quantile.h"
#include "analysis/Replicates.h"
#include "command/FitSample.h"
#include "engine/WorkCancel.h"

namespace ostrevy {
namespace {

std::vector<extended> Sample() {
  std::mt19937_64 rng(3);
  return DrawSortedSample(TriangularFit(0, 0.3L, 1), 2000, rng);
}

TEST(Cancel, EveryEstimatorStopsAtItsFirstPoll) {
  FitWorkspace ws;
  LoadSample(ws.Store, Sample());
  const std::atomic<bool> cancel{true};
  for (const ModelChoice choice : kAllModelChoices) {
    SCOPED_TRACE(ModelChoiceName(choice));
    {
      const CancelScope scope(&cancel);
      EXPECT_THROW(FitSample(choice, FitStart{}, ws), WorkCancelled);
    }
    // Outside the scope the same fit runs to its end.
    EXPECT_EQ(FitSample(choice, FitStart{}, ws).Status, FitStatus::Done);
  }
}

TEST(Cancel, ReplicatesCancelledMidFitEndAsCancelled) {
  const std::vector<extended> sample = Sample();
  std::atomic<bool> cancel{false};
  std::atomic<int> finished{0};
  ReplicateControl control;
  control.Cancel = &cancel;
  control.Threads = 2;
  const bool ran = RunReplicates(50, control, [&](int index, FitWorkspace& ws, std::mt19937_64&) {
    LoadSample(ws.Store, sample);
    if (index == 3) cancel = true;  // as a Cancel button pressed during this fit
    FitSample(ModelChoice::BoundsTSP, FitStart{}, ws);
    ++finished;
  });
  EXPECT_FALSE(ran);
  EXPECT_LT(finished.load(), 50);
}

}  // namespace
}  // namespace ostrevy
