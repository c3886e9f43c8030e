// Two real door processes of one member, as a host that never told the
// first of its hang-up leaves them: the second logon ends the first, which
// leaves as on a hang-up with its own log line before the second reads the
// member's records.
#include <gtest/gtest.h>
#include <pty.h>
#include <unistd.h>

#include <string>

#include "tests/e2e/door_process.h"
#include "tests/support/harness.h"

namespace {

using qptest::Caller;
using qptest::Count;
using qptest::DoorProcess;
using qptest::Pty;

std::function<void()> OnStdio(int slave) {
  return [slave] {
    dup2(slave, STDIN_FILENO);
    dup2(slave, STDOUT_FILENO);
    close(slave);
  };
}

std::string Door32(int node) {
  return "2\n-1\n38400\nSome BBS\n1\nMary Jones\nMJ\n50\n45\n0\n" + std::to_string(node) + "\n";
}

TEST(GhostEndToEnd, SecondLogonOfAMemberEndsTheFirst) {
  qptest::Harness h;
  Configuration c = qptest::SmallConfig();
  c.bbs_type = 4;
  h.Install(c);

  h.WriteFile("door32.sys", Door32(1));
  Pty first_line;
  DoorProcess first(h.dir(), {}, OnStdio(first_line.slave));
  Caller mary{first_line.master, first, ""};
  ASSERT_TRUE(mary.Sees("Would you like instructions ([Y],N)? ")) << mary.received;
  mary.Types("N\r");
  ASSERT_TRUE(mary.Sees("Qupido Command ")) << mary.received;
  // Her line stays open and silent: the host never told the door she left.

  h.WriteFile("door32.sys", Door32(2));
  Pty second_line;
  DoorProcess second(h.dir(), {}, OnStdio(second_line.slave));
  Caller again{second_line.master, second, ""};
  ASSERT_TRUE(again.Sees("Qupido Command ")) << again.received << second.local();
  // The first had ended its session (its log line comes first, below) and
  // given its mark up; the process is gone a moment later.
  ASSERT_TRUE(mary.Until([&] { return first.Exited(); }, 5));
  EXPECT_TRUE(first.EndedNormally()) << first.status();
  again.Types("Q Y\r");
  ASSERT_TRUE(again.Until([&] { return second.Exited(); }));
  EXPECT_TRUE(second.EndedNormally());

  const std::string log = h.ReadFile("qpdoor.log");
  const std::string ended = "Mary Jones  Logged on again on node 2, this session ended!\r\n";
  EXPECT_EQ(Count(log, ended), 1u) << log;
  EXPECT_LT(log.find(ended), log.rfind("Mary Jones  Logged on\r\n")) << log;
  EXPECT_EQ(mary.received.find("Returning to"), std::string::npos);
}

}  // namespace
