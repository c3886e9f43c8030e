// A whole session with one injected fault at every point it can strike: a
// full disk at the N-th write, an I/O error at the N-th read, a caller who
// hangs up after N bytes. Each time the door must end through its exits,
// record a file failure in errors.qp, and leave a date book that qpcheck
// finds clean, every record as before or as the door once wrote it.
#include <gtest/gtest.h>

#include <climits>
#include <memory>

#include "tests/faults/scenario.h"

namespace {

using qptest::Harness;

struct FaultRun {
  explicit FaultRun(bool grow) : inst(grow) {}
  faults::Installation inst;
  qptest::FaultFiles files{inst.h.files()};
  faults::RecordLog log;
  bool connected = true;
  qptest::FaultLine* line = nullptr;
  Harness::End end = Harness::End::kError;

  // hang_up_after 0: the caller stays.
  void Go(uint64_t hang_up_after = 0) {
    Harness& h = inst.h;
    log.Start(h);
    files.on_write = [this](const std::string& p, uint64_t at, std::string_view d) {
      log.Written(p, at, d);
    };
    h.UseFiles(&files);
    auto wrapped =
        std::make_unique<qptest::FaultLine>(platform::MakeFdLine(h.MakeCallerSocket()),
                                            hang_up_after ? hang_up_after : UINT64_MAX, [this] {
                                              connected = false;
                                              inst.h.HangUp();
                                            });
    line = wrapped.get();
    h.UseLine(std::move(wrapped));
    faults::Script(h, faults::kSession, connected);
    end = h.Run("");
  }
};

// The uninterrupted session of each mode: what the faulty ones are held
// against.
struct Reference {
  FaultRun run;
  explicit Reference(bool grow) : run(grow) { run.Go(); }
};

Reference& Ref(bool grow) {
  static Reference fixed(false), growing(true);
  return grow ? growing : fixed;
}

// Everything that must hold after a session, whatever cut it short.
// expected_code: the error errors.qp must record, 0 for none.
std::string Problems(FaultRun& run, bool grow, int expected_code) {
  Harness& h = run.inst.h;
  std::vector<std::string> out;
  if (run.end != Harness::End::kSessionEnd) out.push_back("no orderly end: " + h.last_error());
  if (h.session().line.port_open || h.session().book.users)
    out.push_back("the exits did not close the session");
  const bool logged = h.FileExists("errors.qp");
  const std::string errors = logged ? h.ReadFile("errors.qp") : "";
  if (expected_code == 0 && logged) out.push_back("errors.qp: " + errors);
  if (expected_code != 0) {
    const std::string want = " Error" + NumberText(expected_code) + " at line";
    if (!logged || errors.find(want) == std::string::npos ||
        errors.find("\r\n") != errors.size() - 2) {
      out.push_back("errors.qp should hold one line with" + want + ", holds: " + errors);
    }
  }
  const qpcheck::Result check = qpcheck::CheckInstallation(h.files());
  if (!check.clean()) out.push_back(qpcheck::Summary(check) + "\n" + faults::Joined(check.faults));
  for (const std::string& s : Ref(grow).run.log.Strays(h)) out.push_back(s);
  return faults::Joined(out);
}

// Failures are reported for the first few points only.
struct Failures {
  int count = 0;
  bool Add(const std::string& where, const std::string& problems) {
    if (problems.empty()) return true;
    ADD_FAILURE() << where << ":\n" << problems;
    return ++count < 5;
  }
};

// Fixed slots (max_users 10) and grow mode (max_users 0).
struct SessionFaults : ::testing::TestWithParam<bool> {
  bool grow = GetParam();
};

TEST_P(SessionFaults, TheUninterruptedSessionDoesItAll) {
  FaultRun& run = Ref(grow).run;
  Harness& h = run.inst.h;
  EXPECT_EQ(h.pending_steps(), 0u) << h.CallerReceived();
  EXPECT_NE(h.CallerReceived().find("Profile stored"), std::string::npos);
  EXPECT_NE(h.CallerReceived().find("Returning to Example BBS"), std::string::npos);
  // Mary, record 4: answers, then preferences with MUST MATCH on question 1.
  EXPECT_EQ(h.ReadFile(kAnswersFileName).substr(3 * 18, 18),
            "B  A  AC \xC1"
            "B    C  ");
  EXPECT_EQ(Problems(run, grow, 0), "");
  EXPECT_GT(run.files.writes(), 10);
  EXPECT_GT(run.files.reads(), 20);
  // The second profile went into the first one's freed run (grow mode
  // appends it instead).
  EXPECT_NE(h.CallerReceived().find("Clearing profile..."), std::string::npos);
  if (grow) return;
  EXPECT_EQ(h.ReadFile(kUsersFileName).substr(3 * kUserRecordLength + 32, 2),
            std::string("\x03\x00", 2));
  EXPECT_EQ(h.ReadFile(kProfileFileName).substr(2 * kProfileRecordLength, 2), "B\x01");
  EXPECT_EQ(h.ReadFile(kProfileFileName).substr(3 * kProfileRecordLength, 2), "D\x01");
}

TEST_P(SessionFaults, DiskFullAtEveryWrite) {
  Failures failures;
  const long total = Ref(grow).run.files.writes();
  for (long n = 1; n <= total + 1; ++n) {
    FaultRun run(grow);
    run.files.FailWrite(n);
    run.Go();
    const std::string where =
        "disk full at write " + std::to_string(n) + " (" + run.files.failed_path() + ")";
    if (!failures.Add(where, Problems(run, grow, run.files.fired() ? platform::kDiskFull : 0)))
      break;
    if (!run.files.fired()) {
      EXPECT_EQ(n, total + 1);
    }
  }
}

TEST_P(SessionFaults, ReadErrorAtEveryRead) {
  Failures failures;
  const long total = Ref(grow).run.files.reads();
  for (long n = 1; n <= total + 1; ++n) {
    FaultRun run(grow);
    run.files.FailRead(n);
    run.Go();
    const std::string where =
        "read error at read " + std::to_string(n) + " (" + run.files.failed_path() + ")";
    // A caller text that cannot be read is not shown; the session goes on.
    const bool stepped_over = run.files.fired() && faults::Recoverable(run.files.failed_path());
    std::string problems =
        Problems(run, grow, run.files.fired() && !stepped_over ? platform::kDeviceIoError : 0);
    if (stepped_over && run.inst.h.pending_steps() != 0) problems += "the session did not go on\n";
    if (!failures.Add(where, problems)) break;
    if (!run.files.fired()) {
      EXPECT_EQ(n, total + 1);
    }
  }
}

TEST_P(SessionFaults, HangUpAfterEveryWriteToTheCaller) {
  Failures failures;
  // A hang-up at the end of each write of the door and one byte into it.
  std::set<uint64_t> points;
  for (uint64_t end : Ref(grow).run.line->write_ends()) points.insert({end, end + 1});
  EXPECT_GT(points.size(), 100u);
  for (uint64_t n : points) {
    FaultRun run(grow);
    run.Go(n);
    const std::string where = "hang-up after byte " + std::to_string(n);
    if (!failures.Add(where, Problems(run, grow, 0))) break;
  }
}

INSTANTIATE_TEST_SUITE_P(Modes, SessionFaults, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Grow" : "Fixed"; });

}  // namespace
