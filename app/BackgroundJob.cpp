/*
 * Runs each job on its own thread and brings its progress and end back through the event loop of
 * this object's thread. A State is shared by this object, the worker and the queued calls, so it
 * lives until the last of them drops it. Launch enters the job in current_ and jobs_; Cancel
 * clears current_ alone; Ended joins the thread and removes the job from jobs_.
 */
#include "app/BackgroundJob.h"

#include <QMetaObject>
#include <algorithm>

#include "engine/WorkCancel.h"

namespace ostrevy {

struct BackgroundJob::State {
  std::atomic<bool> Cancel{false};
  std::atomic<int> Done{0};
  std::atomic<int> Total{0};
  std::atomic<bool> ProgressQueued{false};
  bool Returned = false;  // the work returned (written before the end is queued)
  std::function<void()> Deliver;
  Hooks Hook;
  std::thread Thread;
};

BackgroundJob::Control::Control(BackgroundJob& owner, std::shared_ptr<State> state)
    : owner_(owner), state_(std::move(state)) {}

const std::atomic<bool>* BackgroundJob::Control::CancelFlag() const { return &state_->Cancel; }

bool BackgroundJob::Control::Cancelled() const { return state_->Cancel.load(); }

void BackgroundJob::Control::Progress(int done, int total) const {
  state_->Done = done;
  state_->Total = total;
  if (state_->ProgressQueued.exchange(true)) return;  // the queued call reads the latest numbers
  QMetaObject::invokeMethod(
      &owner_, [owner = &owner_, state = state_] { owner->ShowProgress(state); }, Qt::QueuedConnection);
}

BackgroundJob::~BackgroundJob() {
  // All flags are set before the first join, so the threads wind down side by side.
  for (const auto& job : jobs_) job->Cancel = true;
  for (const auto& job : jobs_) {
    if (job->Thread.joinable()) job->Thread.join();
  }
  // Their queued ends are dropped with this object.
}

void BackgroundJob::Launch(std::function<void(const Control&)> run, std::function<void()> deliver, Hooks hooks) {
  Cancel();
  auto state = std::make_shared<State>();
  state->Deliver = std::move(deliver);
  state->Hook = std::move(hooks);
  current_ = state;
  jobs_.push_back(state);
  state->Thread = std::thread([this, state, run = std::move(run)] {
    {
      const CancelScope scope(&state->Cancel);
      try {
        run(Control(*this, state));
        state->Returned = true;
      } catch (...) {
        // Cancelled, or failed: nothing to deliver.
      }
    }
    QMetaObject::invokeMethod(this, [this, state] { Ended(state); }, Qt::QueuedConnection);
  });
}

// The job stays in jobs_, so its thread is still joined by Ended or the destructor.
void BackgroundJob::Cancel() {
  if (!current_) return;
  current_->Cancel = true;
  current_.reset();
}

void BackgroundJob::ShowProgress(const std::shared_ptr<State>& state) {
  // Cleared before the numbers are read: a report made in between queues another call, so the
  // latest numbers are not lost.
  state->ProgressQueued = false;
  if (state == current_ && state->Hook.Progress) state->Hook.Progress(state->Done.load(), state->Total.load());
}

void BackgroundJob::Ended(const std::shared_ptr<State>& state) {
  // The thread has queued this as its last act: joining it takes no time.
  if (state->Thread.joinable()) state->Thread.join();
  jobs_.erase(std::remove(jobs_.begin(), jobs_.end(), state), jobs_.end());
  bool delivered = false;
  if (state == current_) {
    // Cleared before Deliver, which may then start a new job without its current_ being wiped here
    // afterwards.
    current_.reset();
    if (state->Returned && !state->Cancel.load()) {
      state->Deliver();
      delivered = true;
    }
  }
  state->Deliver = nullptr;  // the result goes with it
  if (state->Hook.Ended) state->Hook.Ended(delivered);
}

}  // namespace ostrevy
