#include "python/Interrupt.h"

#include <pybind11/pybind11.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>

#include "engine/WorkCancel.h"

namespace ostrevy::python {

namespace py = pybind11;

namespace {

// A thread that runs one task at a time for its Python thread.
class Helper {
 public:
  Helper() : thread_([this](std::stop_token stop) { Loop(stop); }) {}
  ~Helper() {
    {
      const std::lock_guard lock(mutex_);
      quit_ = true;
    }
    wake_.notify_all();
  }  // the jthread joins

  void Start(const std::function<void()>* task) {
    const std::lock_guard lock(mutex_);
    task_ = task;
    done_ = false;
    error_ = nullptr;
    cancel_ = false;
    wake_.notify_all();
  }
  // Waits up to `period` for the task to end; true when it has.
  bool WaitFor(std::chrono::milliseconds period) {
    std::unique_lock lock(mutex_);
    return finished_.wait_for(lock, period, [this] { return done_; });
  }
  void Cancel() { cancel_ = true; }
  std::exception_ptr Error() const { return error_; }

 private:
  void Loop(const std::stop_token&) {
    for (;;) {
      const std::function<void()>* task;
      {
        std::unique_lock lock(mutex_);
        wake_.wait(lock, [this] { return quit_ || task_ != nullptr; });
        if (quit_) return;
        task = task_;
      }
      std::exception_ptr error;
      try {
        const CancelScope scope(&cancel_);
        (*task)();
      } catch (...) {
        error = std::current_exception();
      }
      {
        const std::lock_guard lock(mutex_);
        task_ = nullptr;
        error_ = error;
        done_ = true;
      }
      finished_.notify_all();
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_, finished_;
  const std::function<void()>* task_ = nullptr;
  bool done_ = false;
  bool quit_ = false;
  std::exception_ptr error_;
  std::atomic<bool> cancel_{false};
  std::jthread thread_;  // last: started once the members above exist
};

Helper& ThisThreadsHelper() {
  // A forked child has the object but not its thread: it makes a new one.
  thread_local std::unique_ptr<Helper> helper;
  thread_local pid_t owner = 0;
  if (!helper || owner != ::getpid()) {
    if (helper && owner != ::getpid()) (void)helper.release();  // its thread is not in this process
    helper = std::make_unique<Helper>();
    owner = ::getpid();
  }
  return *helper;
}

}  // namespace

void RunInterruptibly(const std::function<void()>& work) {
  Helper& helper = ThisThreadsHelper();
  bool interrupted = false;
  {
    const py::gil_scoped_release release;
    helper.Start(&work);
    while (!helper.WaitFor(std::chrono::milliseconds(100))) {
      if (interrupted) continue;
      const py::gil_scoped_acquire acquire;
      if (PyErr_CheckSignals() != 0) {
        interrupted = true;  // the handler's exception stays set until raised below
        helper.Cancel();
      }
    }
  }
  if (interrupted) throw py::error_already_set();
  if (const std::exception_ptr error = helper.Error()) std::rethrow_exception(error);
}

}  // namespace ostrevy::python
