// The real qpdoor on a pseudo-terminal as its serial cable: the BBS's
// DORINFO1.DEF names COM1, QPDOOR_COM1 names the pty's slave, and this test
// is the caller on the master side until it hangs up.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "tests/bbs/pty_pair.h"
#include "tests/e2e/door_process.h"
#include "tests/support/harness.h"

namespace {

using qptest::Caller;
using qptest::Count;
using qptest::DoorProcess;
using qptest::SecondsSince;
using qptest::Steady;

// The caller's tty as the door's standard input and output.
std::function<void()> OnStdio(const std::string& tty_path) {
  return [tty_path] {
    // Runs in the forked child after DoorProcess has put its pipes on descriptors 0 to 2, so this
    // replaces two of them and leaves standard error on the pipe that ReadScreen drains. O_NOCTTY
    // keeps the open from making the tty the child's controlling terminal.
    const int tty = open(tty_path.c_str(), O_RDWR | O_NOCTTY);
    // 125 stays distinct from DoorProcess's own 126 (chdir failed) and 127 (exec failed) when a
    // failed run prints the status.
    if (tty < 0) _exit(125);
    dup2(tty, STDIN_FILENO);
    dup2(tty, STDOUT_FILENO);
    close(tty);
  };
}

TEST(SerialLineEndToEnd, CallerLogsOnTypesAndHangsUp) {
  for (const bool fossil : {false, true}) {
    SCOPED_TRACE(fossil ? "FOSSIL" : "built-in routines");
    qptest::Harness h;
    Configuration c = qptest::SmallConfig();
    c.bbs_type = 0;
    c.use_fossil = fossil;
    h.Install(c);
    h.WriteFile("DORINFO1.DEF",
                "EXAMPLE BBS\r\nSAM\r\nSYSOP\r\nCOM1\r\n2400 BAUD,N,8,1\r\n0\r\nMARY\r\nJONES\r\n"
                "PARIS\r\n2\r\n50\r\n30\r\n");
    qptest::PtyPair pty;
    DoorProcess door(h.dir(), {{"QPDOOR_COM1", pty.slave_path}});
    Caller caller{pty.master, door, ""};

    ASSERT_TRUE(caller.Sees("Would you like instructions ([Y],N)? "))
        << caller.received << door.local();
    caller.Types("N\r");
    ASSERT_TRUE(caller.Sees("Qupido Command ")) << caller.received;
    ASSERT_TRUE(caller.Sees(">? "));
    caller.Types("?\r");
    // `received` keeps everything since the start, so a plain Sees would return at the first
    // heading; counting waits for the third.
    ASSERT_TRUE(caller.Until([&] { return Count(caller.received, "Main Commands:") >= 3; }))
        << caller.received;

    pty.HangUp();
    const Steady::time_point hung_up = Steady::now();
    // Caller holds `master` by reference, and once that is negative Until polls the door's screen
    // alone. Its own deadline is 20 seconds, so the 4-second limit below is the stricter check.
    ASSERT_TRUE(caller.Until([&] { return door.Exited(); })) << door.local();
    EXPECT_LT(SecondsSince(hung_up), 4.0);
    // Until tests for the exit before it reads, so text written just before the door ended may
    // still be in the pipe.
    door.ReadScreen();

    EXPECT_TRUE(WIFEXITED(door.status()) && WEXITSTATUS(door.status()) == 0) << door.status();
    const std::string com = std::string("            Com parameters are >COM1:2400 BAUD,N,8,1<  ") +
                            (fossil ? "<FOSSIL>" : "<BASIC>") + "\n";
    EXPECT_NE(door.local().find(com), std::string::npos) << door.local();
    EXPECT_NE(door.local().find("*** Carrier dropped! ***"), std::string::npos) << door.local();
    EXPECT_NE(h.ReadFile("qpdoor.log").find("  Mary Jones  Carrier dropped!\r\n"),
              std::string::npos)
        << h.ReadFile("qpdoor.log");

    // The caller: ANSI colour, CR LF line ends, none of the sysop's messages.
    const std::string& got = caller.received;
    EXPECT_NE(got.find("\x1b[0;1;33;40m"), std::string::npos);
    // Equal counts mean no line feed arrived without its carriage return.
    EXPECT_EQ(Count(got, "\n"), Count(got, "\r\n"));
    EXPECT_EQ(got.find("Com parameters"), std::string::npos);
  }
}

TEST(SerialLineEndToEnd, CallerOnStandardInputAndOutput) {
  qptest::Harness h;
  Configuration c = qptest::SmallConfig();
  c.bbs_type = 0;
  h.Install(c);
  h.WriteFile("DORINFO1.DEF",
              "EXAMPLE BBS\r\nSAM\r\nSYSOP\r\nCOM1\r\n19200 BAUD,N,8,1\r\n0\r\nMARY\r\nJONES\r\n"
              "PARIS\r\n0\r\n50\r\n30\r\n");
  qptest::PtyPair pty;
  // The tty replaces the stdout pipe here, so sysop text written to standard output would turn up
  // in `received`.
  DoorProcess door(h.dir(), {{"QPDOOR_COM1", "stdio"}}, OnStdio(pty.slave_path));
  Caller caller{pty.master, door, ""};
  ASSERT_TRUE(caller.Sees("Would you like instructions ([Y],N)? ")) << caller.received;
  caller.Types("N\r");
  ASSERT_TRUE(caller.Sees("Qupido Command ")) << caller.received;
  pty.HangUp();
  ASSERT_TRUE(caller.Until([&] { return door.Exited(); }));
  EXPECT_TRUE(WIFEXITED(door.status()) && WEXITSTATUS(door.status()) == 0) << door.status();
  // Nothing of the sysop's screen reaches the caller.
  EXPECT_EQ(caller.received.find("Program version"), std::string::npos) << caller.received;
  EXPECT_EQ(caller.received.find("Com parameters"), std::string::npos);
  EXPECT_EQ(caller.received.find("\x1b["), std::string::npos);  // no ANSI for this caller
  EXPECT_NE(h.ReadFile("qpdoor.log").find("  Mary Jones  Carrier dropped!\r\n"), std::string::npos);
}

}  // namespace
