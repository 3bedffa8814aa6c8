#pragma once
// Long work that Ctrl+C can stop: the work runs on a helper thread of the
// calling Python thread, and the caller lets Python handle signals meanwhile.

#include <functional>

namespace ostrevy::python {

// Runs `work` with the GIL released on this Python thread's helper thread
// (one per Python thread, kept for later calls, so ThreadWorkspace() inside
// `work` is the helper's own engine). Meanwhile the caller wakes every 0.1 s,
// takes the GIL and runs Python's signal handlers; when one raises (Ctrl+C:
// KeyboardInterrupt), the work's cancel flag is set, the estimators stop at
// their next poll, and that exception is raised once the work has ended.
// An exception from `work` is thrown again on the caller's thread.
void RunInterruptibly(const std::function<void()>& work);

}  // namespace ostrevy::python
