// A second node's (or process's) step run in a thread of its own, at a
// moment the first one chooses: Start returns once the step is through or
// waits on a lock (its files' on_lock_wait), and Finish once it has ended,
// as another process would when the first lets its lock go.
#pragma once

#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>

#include "tests/support/faults.h"

namespace qptest {

class SecondRun {
 public:
  // files: the second run's own; their lock waits are reported here.
  explicit SecondRun(FaultFiles& files) {
    files.on_lock_wait = [this](const std::string&) { Signal(waited_); };
  }
  ~SecondRun() { Join(); }
  SecondRun(const SecondRun&) = delete;
  SecondRun& operator=(const SecondRun&) = delete;

  // Starts step; true when it got through at once (false: it waited).
  bool Start(std::function<void()> step) {
    thread_ = std::thread([this, step = std::move(step)] {
      try {
        step();
      } catch (...) {
        error_ = std::current_exception();
      }
      Signal(done_);
    });
    std::unique_lock<std::mutex> g(m_);
    cv_.wait(g, [this] { return done_ || waited_; });
    return done_;
  }
  // Waits for the step to end.
  void Join() {
    if (thread_.joinable()) thread_.join();
  }
  // The same, rethrowing what it threw.
  void Finish() {
    Join();
    if (error_) std::rethrow_exception(std::exchange(error_, nullptr));
  }

 private:
  void Signal(bool& flag) {
    std::lock_guard<std::mutex> g(m_);
    flag = true;
    cv_.notify_all();
  }
  std::thread thread_;
  std::mutex m_;
  std::condition_variable cv_;
  bool done_ = false, waited_ = false;
  std::exception_ptr error_;
};

}  // namespace qptest
