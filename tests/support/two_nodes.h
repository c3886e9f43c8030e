// Two door sessions on one installation, the second acting at a chosen
// moment of the first one's work: at one of its writes (FaultFiles'
// before_write) or at one of its prompts (Harness::OnPrompt). The locks
// between them are the real ones (open-file-description locks exclude two
// sessions of one process as they exclude two processes). The second node
// runs in a thread of its own: the first goes on once the second is
// through or waits on a lock the first holds, and the second finishes when
// that lock is let go, as another process would.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "door/core/session.h"
#include "door/datebook/entry_points.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/files.h"
#include "shared/config.h"
#include "tests/support/faults.h"
#include "tests/support/second_run.h"

namespace qptest {

class OtherNode {
 public:
  OtherNode(const std::string& dir, const Configuration& c, const std::string& today)
      : real_(dir), files_(real_), s_(console_, clock_, files_), run_(files_) {
    s_.SetConfiguration(c);
    s_.options.local_mode = true;
    s_.options.today = today;
    OpenDateBook(BookOf(s_), s_.entry, s_.matches);
  }
  ~OtherNode() {
    run_.Join();
    CloseDateBook(s_.book);
  }

  Session& session() { return s_; }
  platform::Console& console() { return console_; }

  // Starts step and returns once it is through or waits on a lock.
  void Act(std::function<void(Session&)> step) {
    acted_now_ = run_.Start([this, step = std::move(step)] { step(s_); });
  }
  // Waits for the step to end (rethrowing what it threw).
  void Finish() { run_.Finish(); }
  // Whether the step got through at the chosen moment (false: it waited).
  bool acted_now() const { return acted_now_; }

 private:
  platform::Console console_;
  platform::FakeClock clock_;
  platform::RealFiles real_;
  FaultFiles files_;
  Session s_;
  SecondRun run_;
  bool acted_now_ = false;
};

// Runs act once, before the first write through files to the file opened
// as path.
inline void AtFirstWrite(FaultFiles& files, std::string path, std::function<void()> act) {
  auto done = std::make_shared<bool>(false);
  files.before_write = [=](const std::string& p, uint64_t, std::string_view) {
    if (*done || p != path) return;
    *done = true;
    act();
  };
}

}  // namespace qptest
