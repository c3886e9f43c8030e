// The real qpdoor started as BBS packages of today start it: the caller's
// pseudo-terminal on its standard input and output, named by DOOR32.SYS
// (handle -1) or DOOR.SYS (COM0:STDIO) alone, and the test as the caller
// typing on the master side.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <string>

#include "shared/records.h"
#include "tests/e2e/door_process.h"
#include "tests/support/harness.h"

namespace {

using qptest::Caller;
using qptest::Count;
using qptest::DoorProcess;
using qptest::Pty;
using qptest::SecondsSince;
using qptest::Steady;

const char* const kInstructions = "Would you like instructions ([Y],N)? ";

// The slave as the door's standard input and output; with `controlling`
// the door is a session of its own with the slave as its controlling
// terminal, so that a hang-up sends it SIGHUP.
std::function<void()> OnStdio(int slave, bool controlling) {
  return [slave, controlling] {
    if (controlling) {
      setsid();
      if (ioctl(slave, TIOCSCTTY, 0) != 0) _exit(124);
    }
    dup2(slave, STDIN_FILENO);
    dup2(slave, STDOUT_FILENO);
    close(slave);
  };
}

void InstallFor(qptest::Harness& h, int bbs_type) {
  Configuration c = qptest::SmallConfig();
  c.bbs_type = bbs_type;
  h.Install(c);
}

TEST(StandardIoEndToEnd, Door32CallerKeysAndHangUp) {
  qptest::Harness h;
  InstallFor(h, 4);
  // Emulation 0: nothing the caller receives is an escape sequence, so any
  // would be the sysop's screen leaking into the caller's stream.
  h.WriteFile("door32.sys", "2\n-1\n38400\nSome BBS\n1\nMary Jones\nMJ\n50\n45\n0\n2\n");
  const std::string users_before = h.ReadFile(kUsersFileName);
  Pty pty;
  DoorProcess door(h.dir(), {}, OnStdio(pty.slave, true));
  close(pty.slave);
  pty.slave = -1;
  Caller caller{pty.master, door, ""};

  ASSERT_TRUE(caller.Sees(kInstructions)) << caller.received << door.local();
  // One keystroke reaches the door alone, and only the door echoes it.
  caller.Types("N");
  ASSERT_TRUE(caller.Sees(std::string(kInstructions) + "N")) << caller.received;
  caller.Types("\r");
  ASSERT_TRUE(caller.Sees("Qupido Command ")) << caller.received;
  EXPECT_NE(caller.received.find(std::string(kInstructions) + "N\r\n"), std::string::npos);

  close(pty.master);
  pty.master = -1;
  const Steady::time_point hung_up = Steady::now();
  ASSERT_TRUE(caller.Until([&] { return door.Exited(); }));
  EXPECT_LT(SecondsSince(hung_up), 4.0);
  EXPECT_TRUE(door.EndedNormally()) << door.status();

  const std::string& got = caller.received;
  EXPECT_EQ(got.find("Program version"), std::string::npos) << got;
  EXPECT_EQ(got.find("Com parameters"), std::string::npos);
  EXPECT_EQ(got.find('\x1b'), std::string::npos);
  EXPECT_EQ(Count(got, "\n"), Count(got, "\r\n"));
  EXPECT_NE(h.ReadFile("qpdoor.log").find("  Mary Jones  Carrier dropped!\r\n"), std::string::npos)
      << h.ReadFile("qpdoor.log");
  // The new member's entry is written and the date book keeps its size.
  const std::string users = h.ReadFile(kUsersFileName);
  EXPECT_EQ(users.size(), users_before.size());
  EXPECT_EQ(users.substr(0, 30), "Mary Jones" + std::string(20, ' '));
}

TEST(StandardIoEndToEnd, DoorSysCallerGetsTheTerminalBackAtEveryEnd) {
  for (const bool killed : {false, true}) {
    SCOPED_TRACE(killed ? "SIGTERM" : "quit");
    qptest::Harness h;
    InstallFor(h, 3);
    std::string doorsys = "COM0:STDIO\r\n38400\r\n8\r\n1\r\n";
    for (int line = 5; line <= 52; ++line)
      doorsys += std::string(line == 10   ? "Mary Jones"
                             : line == 15 ? "50"
                             : line == 19 ? "45"
                             : line == 20 ? "NG"
                                          : "x") +
                 "\r\n";
    h.WriteFile("DOOR.SYS", doorsys);
    Pty pty;
    termios before{};
    ASSERT_EQ(tcgetattr(pty.slave, &before), 0);
    // The door's standard I/O shares this open file with the test, as a
    // door's shares it with the BBS.
    DoorProcess door(h.dir(), {}, OnStdio(pty.slave, false));
    Caller caller{pty.master, door, ""};

    ASSERT_TRUE(caller.Sees(kInstructions)) << caller.received << door.local();
    caller.Types("N\r");
    ASSERT_TRUE(caller.Sees("Qupido Command ")) << caller.received;
    ASSERT_TRUE(caller.Sees(">? "));
    if (killed) {
      kill(door.pid(), SIGTERM);
    } else {
      caller.Types("Q Y\r");
      ASSERT_TRUE(caller.Sees("Returning to Example BBS (10-20 seconds)...")) << caller.received;
    }
    ASSERT_TRUE(caller.Until([&] { return door.Exited(); }));
    if (killed)
      EXPECT_TRUE(WIFSIGNALED(door.status()) && WTERMSIG(door.status()) == SIGTERM);
    else
      EXPECT_TRUE(door.EndedNormally()) << door.status();
    EXPECT_EQ(caller.received.find("Program version"), std::string::npos);
    EXPECT_EQ(Count(caller.received, "\n"), Count(caller.received, "\r\n"));

    termios after{};
    ASSERT_EQ(tcgetattr(pty.slave, &after), 0);
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    EXPECT_EQ(after.c_iflag, before.c_iflag);
    EXPECT_EQ(after.c_oflag, before.c_oflag);
    EXPECT_EQ(fcntl(pty.slave, F_GETFL) & O_NONBLOCK, 0);
  }
}

}  // namespace
