// The sysop's shell (F2): the caller waits, the idle limit starts afresh,
// and the shell's time is charged to the session clock.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include "door/core/terminal.h"
#include "door/guards/sysop_keys.h"
#include "platform/line.h"
#include "tests/guards/keys_fixture.h"

namespace qptest {
namespace {

using ShellTest = KeysTest;

TEST_F(ShellTest, F2DuringAnIdleCountdownGivesTheCallerTheFullLimitAgain) {
  StartClock();
  double shell_left = 0;
  bool in_shell = false;
  s->run_shell = [&] {
    in_shell = s->sysop.in_shell;
    h.clock().Advance(300);
    shell_left = h.clock().elapsed();
    return 0;
  };
  // 30 seconds before the idle limit, the sysop goes to the shell.
  h.OnPrompt("Please respond within 30 seconds", [&] { h.SysopPresses(kF2Key); });
  std::string line;
  ASSERT_EQ(h.RunStep([&](Session& x) {
    SendText(x, "Command? ", SendMode::kPrompt);
    InputLine(x, line);
  }),
            Harness::End::kSessionEnd)
      << h.last_error();

  EXPECT_TRUE(in_shell);
  EXPECT_FALSE(s->sysop.in_shell);
  const std::string after =
      ReceivedAfter("Sysop is exiting to DOS temporarily.  Please wait...\r\n");
  EXPECT_EQ(after.find("\r\nSysop back from DOS.  Returning to normal operation.\r\nCommand? "), 0u)
      << after;
  EXPECT_NE(after.find("No keyboard response in 3 minutes!  Exiting..."), std::string::npos);
  // The disconnect comes a whole idle limit after the shell, not 30 s.
  EXPECT_NEAR(h.clock().elapsed() - shell_left, 180, 2);
  // 150 s before the shell, 300 in it and 180 after: about ten minutes.
  EXPECT_GE(s->session_clock.minutes_left, 18);
  EXPECT_LE(s->session_clock.minutes_left, 20);
  EXPECT_NE(h.ReadFile("qpdoor.log").find("  Sysop exited to DOS\r\n"), std::string::npos);
  // The local screen was cleared for the sysop's return.
  for (int row = 1; row <= 24; ++row) {
    EXPECT_EQ(h.console().screen().RowText(row).find("exiting to DOS"), std::string::npos) << row;
  }
}

// A BBS that passes the caller's connection as the door's standard input
// makes the console read the caller's keys: his F2 must not give him a shell.
TEST(ShellGuard, F2FromTheCallersLineOpensNoShell) {
  Harness h;
  int sv[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
  const int screen = open("/dev/null", O_WRONLY);
  platform::Console console(platform::MakeFdBackend(sv[1], screen));
  Session s(console, h.clock(), h.files());
  s.SetConfiguration(SmallConfig());
  s.line.device = platform::MakeFdLine(sv[1]);
  s.line.port_open = true;
  bool ran = false;
  s.run_shell = [&] {
    ran = true;
    return 0;
  };
  OnF2(s);
  EXPECT_FALSE(ran);
  EXPECT_NE(h.ReadFile("qpdoor.log").find("F2 ignored"), std::string::npos);
  s.line.device.reset();
  close(sv[0]);
  close(screen);
}

}  // namespace
}  // namespace qptest
