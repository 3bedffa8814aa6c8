#pragma once
// A stop request for the long work running on this thread. Whoever runs an
// estimate it may want to stop (a window's Cancel, Ctrl+C in Python) points
// the thread at a flag; the estimators poll it at the heads of their long
// loops and end the estimate by throwing WorkCancelled. Polling costs one
// thread-local load when no flag is set.

#include <atomic>
#include <stdexcept>

namespace ostrevy {

class WorkCancelled : public std::runtime_error {
 public:
  WorkCancelled() : std::runtime_error("Cancelled") {}
};

namespace detail {
inline thread_local const std::atomic<bool>* tCancelFlag = nullptr;
}

// Throws WorkCancelled when this thread's flag is set.
inline void PollCancel() {
  const std::atomic<bool>* flag = detail::tCancelFlag;
  if (flag != nullptr && flag->load(std::memory_order_relaxed)) throw WorkCancelled();
}

// The flag this thread polls, or null.
inline const std::atomic<bool>* CurrentCancelFlag() { return detail::tCancelFlag; }

// Points this thread at `flag` (null: none) for the scope's life.
class CancelScope {
 public:
  explicit CancelScope(const std::atomic<bool>* flag) : previous_(detail::tCancelFlag) { detail::tCancelFlag = flag; }
  ~CancelScope() { detail::tCancelFlag = previous_; }
  CancelScope(const CancelScope&) = delete;
  CancelScope& operator=(const CancelScope&) = delete;

 private:
  const std::atomic<bool>* previous_;
};

}  // namespace ostrevy
