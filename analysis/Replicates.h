#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <random>

#include "command/FitSample.h"

namespace ostrevy {

// Work repeated many times over independent replicates (bootstrap samples,
// simulated samples), run in parallel with one engine per thread.

// The random stream of replicate `index`: a generator seeded from both the
// run's seed and the index through std::seed_seq, so that every replicate
// draws the same numbers whichever thread runs it and however many there are.
std::mt19937_64 ReplicateStream(std::uint64_t seed, std::uint64_t index);

struct ReplicateControl {
  // When set and it becomes true, no further replicate is started, the
  // running ones stop at their estimator's next poll (engine/WorkCancel.h),
  // and RunReplicates returns false (unless every replicate had already
  // run). Unset, the flag the calling thread polls is used, if any.
  const std::atomic<bool>* Cancel = nullptr;
  // Called after each finished replicate with the number finished so far and
  // the total. It is called on the worker threads (or on the caller's thread
  // when only one thread runs), one call at a time, with `done` rising by one
  // from call to call; a window must pass the numbers on to its own thread.
  std::function<void(int done, int total)> Progress;
  // Worker threads; 0 takes one per core. Never more than the replicates.
  int Threads = 0;
  // The seed from which each replicate's stream is derived.
  std::uint64_t Seed = 0;
};

// Runs work(index, workspace, rng) once for every index in [0, count). Each
// thread owns one FitWorkspace and hands it to every replicate it runs; rng is
// ReplicateStream(control.Seed, index), freshly made for that index. `work`
// must keep what it finds per index (a slot of a vector sized beforehand),
// never in state shared between indices, so that results do not depend on the
// threads.
//
// Returns true when every index ran, false when the run was cancelled: the
// caller then discards whatever the finished replicates left. No thread is
// left running when it returns. An exception thrown by `work` stops the run
// and is thrown again from here once the threads have ended.
bool RunReplicates(int count, const ReplicateControl& control,
                   const std::function<void(int index, FitWorkspace& workspace, std::mt19937_64& rng)>& work);

}  // namespace ostrevy
