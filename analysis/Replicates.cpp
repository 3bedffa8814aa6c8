#include "analysis/Replicates.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/WorkCancel.h"

namespace ostrevy {

std::mt19937_64 ReplicateStream(std::uint64_t seed, std::uint64_t index) {
  std::seed_seq sequence{static_cast<std::uint32_t>(seed), static_cast<std::uint32_t>(seed >> 32),
                         static_cast<std::uint32_t>(index), static_cast<std::uint32_t>(index >> 32)};
  return std::mt19937_64(sequence);
}

bool RunReplicates(int count, const ReplicateControl& control,
                   const std::function<void(int index, FitWorkspace& workspace, std::mt19937_64& rng)>& work) {
  // The run's own flag, else the one the calling thread polls (a caller that
  // can be interrupted stops its replicates too).
  const std::atomic<bool>* const cancelFlag = control.Cancel ? control.Cancel : CurrentCancelFlag();
  const auto cancelled = [&] { return cancelFlag != nullptr && cancelFlag->load(); };
  if (count <= 0) return !cancelled();

  int threads = control.Threads > 0 ? control.Threads : static_cast<int>(std::thread::hardware_concurrency());
  threads = std::clamp(threads, 1, count);

  std::atomic<int> next{0};
  std::atomic<bool> stop{false};
  std::atomic<int> finished{0};
  std::mutex progressMutex;
  int done = 0;
  std::exception_ptr failure;
  std::mutex failureMutex;

  // Each thread takes the next index until none is left or the run stops.
  const auto worker = [&] {
    // A cancel also stops the fit under way, at the estimator's next poll.
    const CancelScope scope(cancelFlag);
    try {
      auto workspace = std::make_unique<FitWorkspace>();
      for (;;) {
        if (stop.load() || cancelled()) return;
        const int index = next.fetch_add(1);
        if (index >= count) return;
        std::mt19937_64 rng = ReplicateStream(control.Seed, static_cast<std::uint64_t>(index));
        work(index, *workspace, rng);
        ++finished;
        if (control.Progress) {
          std::lock_guard lock(progressMutex);
          control.Progress(++done, count);
        }
      }
    } catch (const WorkCancelled&) {
      if (!cancelled()) {
        // Cancelled by a flag other than the run's: the caller's to handle.
        std::lock_guard lock(failureMutex);
        if (!failure) failure = std::current_exception();
      }
      stop = true;
    } catch (...) {
      std::lock_guard lock(failureMutex);
      if (!failure) failure = std::current_exception();
      stop = true;
    }
  };

  if (threads == 1) {
    worker();
  } else {
    std::vector<std::jthread> pool;
    pool.reserve(static_cast<std::size_t>(threads));
    for (int t = 0; t < threads; ++t) pool.emplace_back(worker);
  }  // the jthreads join here

  if (failure) std::rethrow_exception(failure);
  // A cancel that came after the last replicate had finished cancelled nothing.
  return finished.load() == count;
}

}  // namespace ostrevy
