/*
 * Runs batches through RunReplicates and checks what callers rely on: results fixed by seed and
 * index whatever the thread count, a cancel flag that stops new work, and an exception of the work
 * that reaches the caller. FitUniformSamples feeds the thread-count test: each callback loads its
 * sample into the workspace it is handed, fits it, and stores the outcome under its index. The
 * cancel and exception tests use callbacks that do little more than count their starts.
 */
#include "analysis/Replicates.h"

#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

namespace ostrevy {
namespace {

struct ReplicateFit {
  FitStatus Status = FitStatus::Refused;
  extended M = 0;
  extended LogLik = 0;
  // Kept only as an address, to count distinct workspaces; it is not dereferenced after the run.
  const FitWorkspace* Workspace = nullptr;
};

// Every replicate fits its own uniform sample of 200 values with the fixed
// bounds TSP; the results must not depend on the threads that ran them.
std::vector<ReplicateFit> FitUniformSamples(int count, int threads, std::uint64_t seed) {
  // Full size before the run: concurrent callbacks each write their own element without a lock,
  // which push_back would not allow.
  std::vector<ReplicateFit> fits(static_cast<std::size_t>(count));
  ReplicateControl control;
  control.Threads = threads;
  control.Seed = seed;
  const bool ran = RunReplicates(count, control, [&](int index, FitWorkspace& ws, std::mt19937_64& rng) {
    // Local to the callback, so no distribution state passes from one replicate to another.
    std::uniform_real_distribution<double> uniform(0.0, 1.0);
    std::vector<extended> values(200);
    for (auto& v : values) v = uniform(rng);
    LoadSample(ws.Store, values);
    const FitOutcome out = FitSample(ModelChoice::FixedTSP, FitStart{}, ws);
    fits[static_cast<std::size_t>(index)] = {out.Status, out.Results.Fit.M, out.Results.LogLik, &ws};
  });
  EXPECT_TRUE(ran);
  return fits;
}

TEST(ReplicatesTest, SameSeedSameResultsWhateverTheThreads) {
  const std::vector<ReplicateFit> one = FitUniformSamples(24, 1, 7);
  for (const int threads : {2, 4}) {
    const std::vector<ReplicateFit> many = FitUniformSamples(24, threads, 7);
    std::set<const FitWorkspace*> workspaces;
    for (std::size_t i = 0; i < one.size(); ++i) {
      // Without this, fits that all failed alike could still compare equal below.
      ASSERT_EQ(one[i].Status, FitStatus::Done);
      EXPECT_EQ(many[i].Status, one[i].Status) << threads << " threads, replicate " << i;
      EXPECT_EQ(many[i].M, one[i].M) << threads << " threads, replicate " << i;
      EXPECT_EQ(many[i].LogLik, one[i].LogLik) << threads << " threads, replicate " << i;
      workspaces.insert(many[i].Workspace);
    }
    // An upper bound, since a thread may end up with no replicate at all.
    EXPECT_LE(workspaces.size(), static_cast<std::size_t>(threads)) << "one workspace per thread";
  }
  // Replicates draw different samples; another seed draws others again.
  EXPECT_NE(one[0].LogLik, one[1].LogLik);
  EXPECT_NE(FitUniformSamples(2, 1, 8)[0].LogLik, one[0].LogLik);
}

TEST(ReplicatesTest, StreamDependsOnSeedAndIndexOnly) {
  EXPECT_EQ(ReplicateStream(5, 3)(), ReplicateStream(5, 3)());
  // The set drops duplicates, so five entries mean five different first numbers. 1 << 32 | 3 is
  // 4294967299, equal to 3 in its low 32 bits: a stream that cut the index to 32 bits would repeat
  // (5, 3) and leave four.
  const std::set<std::uint64_t> firsts = {ReplicateStream(5, 3)(), ReplicateStream(5, 4)(), ReplicateStream(6, 3)(),
                                          ReplicateStream(5, std::uint64_t{1} << 32 | 3)(),
                                          ReplicateStream(std::uint64_t{1} << 32 | 5, 3)()};
  EXPECT_EQ(firsts.size(), 5u);
}

TEST(ReplicatesTest, CancelStopsStartingReplicates) {
  for (const int threads : {1, 2}) {
    std::atomic<bool> cancel{false};
    std::atomic<int> started{0};
    // A plain int, unlike started: the test relies on Progress calls that come one at a time and
    // in order.
    int lastDone = 0;
    ReplicateControl control;
    control.Threads = threads;
    control.Cancel = &cancel;
    control.Progress = [&](int done, int total) {
      EXPECT_EQ(done, lastDone + 1);
      EXPECT_EQ(total, 1000);
      lastDone = done;
      if (done == 5) cancel = true;
    };
    const bool ran = RunReplicates(1000, control, [&](int, FitWorkspace&, std::mt19937_64&) { ++started; });
    EXPECT_FALSE(ran) << threads << " threads";
    // With two threads at most 7: the five reported, plus one per thread begun before the flag was
    // seen.
    EXPECT_LE(started.load(), 5 + threads) << threads << " threads";
    EXPECT_EQ(lastDone, started.load()) << "every started replicate has finished on return";
  }
  // Cancelled before the start: nothing runs.
  std::atomic<bool> cancel{true};
  int started = 0;
  ReplicateControl control;
  control.Cancel = &cancel;
  EXPECT_FALSE(RunReplicates(10, control, [&](int, FitWorkspace&, std::mt19937_64&) { ++started; }));
  EXPECT_EQ(started, 0);
}

TEST(ReplicatesTest, AnExceptionOfTheWorkEndsTheRunAndIsThrownAgain) {
  ReplicateControl control;
  control.Threads = 2;
  std::atomic<int> started{0};
  EXPECT_THROW(RunReplicates(1000, control,
                             [&](int index, FitWorkspace&, std::mt19937_64&) {
                               ++started;
                               if (index == 3) throw std::runtime_error("replicate 3");
                               // Each other replicate takes a while, so the
                               // other thread cannot finish the whole run in
                               // the moment between the throw and the stop,
                               // however the threads are scheduled.
                               std::this_thread::sleep_for(std::chrono::milliseconds(2));
                             }),
               std::runtime_error);
  // The throwing replicate is counted too, so a run that carried on to the end despite the
  // exception would reach exactly 1000.
  EXPECT_LT(started.load(), 1000);
}

}  // namespace
}  // namespace ostrevy
