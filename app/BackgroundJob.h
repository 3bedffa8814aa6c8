#pragma once
// Long work of a page, run off the window's thread: one job at a time is
// current; starting another or cancelling makes the running one stale. A
// stale job is asked to stop (the estimators poll the flag, engine/
// WorkCancel.h, so it ends within a fraction of a second) and its result is
// never delivered. Progress and the result reach the window's thread by
// queued calls, and only while their job is current. The destructor cancels
// every job and waits for its thread, so no work outlives the page.

#include <QObject>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

namespace ostrevy {

class BackgroundJob : public QObject {
 public:
  struct State;

  // What the work sees of its job, on its own thread.
  class Control {
   public:
    explicit Control(BackgroundJob& owner, std::shared_ptr<State> state);
    // The job's stop flag (set by Cancel, a newer Start or the destructor).
    const std::atomic<bool>* CancelFlag() const;
    bool Cancelled() const;
    // Reports progress; the window's thread sees the latest numbers, at most
    // one call queued at a time.
    void Progress(int done, int total) const;

   private:
    BackgroundJob& owner_;
    std::shared_ptr<State> state_;
  };

  struct Hooks {
    // Progress of the current job, on the window's thread.
    std::function<void(int done, int total)> Progress;
    // Every job's end, current or stale, on the window's thread, after its
    // result was delivered (delivered true) or dropped (false).
    std::function<void(bool delivered)> Ended;
  };

  BackgroundJob() = default;
  ~BackgroundJob() override;
  BackgroundJob(const BackgroundJob&) = delete;
  BackgroundJob& operator=(const BackgroundJob&) = delete;

  // Runs work(control) on a thread of its own, with the job's flag as the
  // thread's cancel flag; deliver(result) runs on the window's thread when
  // the work returned, was not cancelled and the job is still current. A
  // running job is cancelled first. An exception from the work (a cancel's
  // among them) delivers nothing.
  template <typename Work, typename Deliver>
  void Start(Work work, Deliver deliver, Hooks hooks = {}) {
    using Result = std::invoke_result_t<Work&, const Control&>;
    auto slot = std::make_shared<std::optional<Result>>();
    Launch([work = std::move(work), slot](const Control& control) mutable { slot->emplace(work(control)); },
           [deliver = std::move(deliver), slot]() mutable { deliver(std::move(**slot)); }, std::move(hooks));
  }

  // Makes the current job stale and asks it to stop; returns at once.
  void Cancel();
  // A current job runs (started, not cancelled, not yet ended).
  bool Running() const { return current_ != nullptr; }
  // Any job's thread still runs, current or stale.
  bool Busy() const { return !jobs_.empty(); }

 private:
  void Launch(std::function<void(const Control&)> run, std::function<void()> deliver, Hooks hooks);
  void Ended(const std::shared_ptr<State>& state);
  void ShowProgress(const std::shared_ptr<State>& state);

  std::shared_ptr<State> current_;
  std::vector<std::shared_ptr<State>> jobs_;  // threads not yet joined
};

}  // namespace ostrevy
