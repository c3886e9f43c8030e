// For tests of a terminal nobody reads: should the code under test block
// in a write after all, this drains the terminal after three seconds so the
// test ends (and fails) instead of hanging. It never fires when the code
// does not block.
#pragma once

#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <thread>

namespace qptest {

class StallRescue {
 public:
  explicit StallRescue(int master) : master_(master) {
    if (::pipe(stop_) != 0) stop_[0] = stop_[1] = -1;
    thread_ = std::thread([this] {
      pollfd p{stop_[0], POLLIN, 0};
      if (::poll(&p, 1, 3000) > 0) return;
      rescued_ = true;
      char buf[8192];
      for (;;) {
        pollfd q[2] = {{master_, POLLIN, 0}, {stop_[0], POLLIN, 0}};
        if (::poll(q, 2, -1) < 0) continue;
        if (q[1].revents) return;
        if (::read(master_, buf, sizeof buf) <= 0) return;
      }
    });
  }
  ~StallRescue() {
    if (::write(stop_[1], "x", 1) < 0) {
    }
    thread_.join();
    ::close(stop_[0]);
    ::close(stop_[1]);
  }
  bool rescued() const { return rescued_; }

 private:
  int master_;
  int stop_[2];
  std::atomic<bool> rescued_{false};
  std::thread thread_;
};

}  // namespace qptest
