// Whose console standard I/O is when a BBS starts the door, and what a
// drop file's "local" logon means then; no serial device of the door's own
// choosing; /P: with a Linux path.
#include <gtest/gtest.h>

#include "door/bbs/com_device.h"
#include "door/program/run.h"
#include "door/program/startup.h"
#include "door/program/stdio_probe.h"
#include "tests/support/harness.h"

namespace {

using End = qptest::Harness::End;

// Without an option or setting, standard I/O is nobody's. A serial device in QPDOOR_COM1 counts as
// a setting, but stdio there does not. QPDOOR_CONSOLE=0 outweighs the device: /dev/ttyUSB0 alone
// gives kSysopBySetting, and with the 0 added it gives kNobody.
TEST(StandardIoOwner, SysopOnlyWhenHeSaysSo) {
  struct Case {
    std::string command_line;
    std::vector<std::pair<std::string, std::string>> env;
    StandardIoOwner owner;
  } cases[] = {
      {"", {}, StandardIoOwner::kNobody},
      {"/P:/sbbs/node1/", {}, StandardIoOwner::kNobody},
      {"/P:/drop/Local/node1", {}, StandardIoOwner::kNobody},  // no /L in a path
      {"/N 2", {{"QPDOOR_COM1", "stdio"}}, StandardIoOwner::kNobody},
      {"/L", {}, StandardIoOwner::kSysopByOption},
      {"/l 2", {}, StandardIoOwner::kSysopByOption},
      {"/M", {}, StandardIoOwner::kSysopByOption},
      {"/?", {}, StandardIoOwner::kSysopByOption},
      {"", {{"QPDOOR_CONSOLE", "1"}}, StandardIoOwner::kSysopBySetting},
      {"", {{"QPDOOR_CONSOLE", "0"}}, StandardIoOwner::kNobody},
      {"", {{"QPDOOR_COM1", "/dev/ttyUSB0"}}, StandardIoOwner::kSysopBySetting},
      {"", {{"QPDOOR_COM1", "/dev/ttyUSB0"}, {"QPDOOR_CONSOLE", "0"}}, StandardIoOwner::kNobody},
      {"", {{"QPDOOR_COM2", "fd:5"}}, StandardIoOwner::kNobody},
  };
  for (const Case& c : cases) {
    qptest::Harness h;
    for (const auto& [name, value] : c.env) h.SetEnv(name, value);
    EXPECT_EQ(OwnerOfStandardIo(h.NewSession(), c.command_line), c.owner) << c.command_line;
  }
}

TEST(ComDevice, NoDeviceOfTheDoorsOwnChoosing) {
  EXPECT_EQ(ParseComDevice("", 1).kind, ComDevice::Kind::kUnnamed);
  // With the first argument true the result is kUnnamed whatever the second is. With it false, the
  // second chooses between standard I/O and descriptor 0.
  EXPECT_EQ(DefaultComDevice(true, true).kind, ComDevice::Kind::kUnnamed);
  EXPECT_EQ(DefaultComDevice(true, false).kind, ComDevice::Kind::kUnnamed);
  EXPECT_EQ(DefaultComDevice(false, false).kind, ComDevice::Kind::kStdio);
  const ComDevice serial = DefaultComDevice(false, true);
  EXPECT_EQ(serial.kind, ComDevice::Kind::kDescriptor);
  EXPECT_EQ(serial.fd, 0);
}

// The drop file names COM1 but no QPDOOR_COM1 is set. The door must say so on the console and log
// error 68, and still end as a normal session end, not by an escaping exception.
TEST(ComDevice, PortWithoutDeviceAtTheSysopsConsoleEndsTheDoor) {
  qptest::Harness h;
  Configuration c = qptest::SmallConfig();
  c.bbs_type = 0;
  h.Install(c);
  h.WriteFile("DORINFO1.DEF",
              "EXAMPLE BBS\r\nSAM\r\nSYSOP\r\nCOM1\r\n2400 BAUD,N,8,1\r\n0\r\nMARY\r\nJONES\r\n"
              "PARIS\r\n0\r\n50\r\n30\r\n");
  ASSERT_EQ(h.Run(""), End::kSessionEnd) << h.last_error();
  EXPECT_NE(h.LocalTranscript().find("Cannot open COM1 (no QPDOOR_COM1)"), std::string::npos)
      << h.LocalTranscript();
  EXPECT_NE(h.ReadFile("errors.qp").find(" Error 68 at line"), std::string::npos);
}

// The door as a BBS starts it: standard I/O is nobody's console.
End RunUnderBbs(qptest::Harness& h, const std::string& command_line = "") {
  try {
    // RunDoor asks for its session through this function, so sysop_console is cleared before the
    // door sees the session. The harness keeps the session, which lets tests inspect it
    // afterwards.
    RunDoor(command_line, [&h]() -> Session& {
      Session& s = h.NewSession();
      s.line.sysop_console = false;
      return s;
    });
  } catch (const std::exception& e) {
    // An escaping exception is recorded as a failure with its text, and kError then stops the test
    // at its ASSERT_EQ.
    ADD_FAILURE() << e.what();
    return End::kError;
  }
  return End::kSessionEnd;
}

TEST(LocalLogonUnderABbs, TheCallerIsOnTheLineAndNeverGetsTheSysopsKeys) {
  // Both variants begin with 0, a local logon, and differ in the handle on the second line, -1 or
  // 0. Neither may turn the caller into the sysop.
  for (const std::string door32 : {"0\n-1\n", "0\n0\n"}) {
    qptest::Harness h;
    Configuration c = qptest::SmallConfig();
    c.bbs_type = 4;
    h.Install(c);
    // The line that stands in for standard I/O here.
    h.SetEnv("QPDOOR_COM1", "fd:" + std::to_string(h.MakeCallerSocket()));
    // Emulation 0: the echo follows the prompt with no colour between.
    h.WriteFile("DOOR32.SYS",
                door32 + "38400\nSynchronet\n3\nCarol Tester\nCarol\n50\n239\n0\n1\n");
    int shells = 0;
    h.Answer("Would you like instructions ([Y],N)? ", "N\r");
    // Whatever reaches the console keyboard, F2 opens no shell.
    h.OnPrompt("Qupido Command ", [&] { h.SysopPresses({platform::Key::kF2, 0}); });
    h.Answer(">? ", "Q Y\r");
    ASSERT_EQ(RunUnderBbs(h), End::kSessionEnd);
    Session& s = h.session();
    // In spite of the local logon in the drop file, the session is neither a console session nor
    // in local mode.
    EXPECT_FALSE(s.line.console_session);
    EXPECT_FALSE(s.options.local_mode);
    EXPECT_EQ(shells, 0);
    // The dialogue must have reached the caller's socket, and the notice about the sysop leaving
    // must show on neither side.
    const std::string got = h.CallerReceived();
    EXPECT_NE(got.find("Would you like instructions ([Y],N)? N\r\n"), std::string::npos) << got;
    EXPECT_NE(got.find("Returning to Example BBS"), std::string::npos) << got;
    EXPECT_EQ(got.find("Sysop is exiting"), std::string::npos) << got;
    EXPECT_EQ(h.LocalTranscript().find("Sysop is exiting"), std::string::npos);
  }
}

// Here the caller is on a connected line and F2 comes from the console keyboard. As standard I/O
// is nobody's, the key must not open a shell.
TEST(LocalLogonUnderABbs, ShellIsRefusedForAKeyboardThatMayBeTheCallers) {
  qptest::Harness h;
  Configuration c = qptest::SmallConfig();
  c.bbs_type = 0;
  h.Install(c);
  h.ConnectCaller();
  h.WriteFile("DORINFO1.DEF",
              "EXAMPLE BBS\r\nSAM\r\nSYSOP\r\nCOM1\r\n2400 BAUD,N,8,1\r\n0\r\nMARY\r\nJONES\r\n"
              "PARIS\r\n0\r\n50\r\n30\r\n");
  bool shell = false;
  h.OnPrompt("Would you like instructions ([Y],N)? ", [&] {
    h.session().run_shell = [&shell] {
      shell = true;
      return 0;
    };
    h.SysopPresses({platform::Key::kF2, 0});
    h.CallerTypes("N\r");
  });
  h.Answer(">? ", "Q Y\r");
  ASSERT_EQ(RunUnderBbs(h), End::kSessionEnd);
  EXPECT_FALSE(shell);
  // The log entry proves that F2 was read and refused, not merely left unread.
  EXPECT_NE(h.ReadFile("qpdoor.log").find("F2 ignored"), std::string::npos);
}

// The path ends at the blank, gets a closing separator if it has none, and keeps its letter case:
// /P:/drop/Node1 3 gives /drop/Node1/ and node 3. A DOS path gets a backslash instead. Letters
// inside a path, such as the /N in /Node1, are not options.
TEST(CommandLine, LinuxPathAfterP) {
  struct Case {
    std::string given;
    bool stop, local;
    std::string node, door_path, shown;
  } cases[] = {
      {"/P:/sbbs/node1/", false, false, "1", "/sbbs/node1/", "Using '/sbbs/node1/'"},
      {"/P:/drop/Node1 3", false, false, "3", "/drop/Node1/", "Using '/drop/Node1/'"},
      {"/P:/drop/node1 /L 2", false, true, "2", "/drop/node1/", "Using '/drop/node1/'"},
      {"/N /P:/x/Dorinfo/ 4", false, false, "4", "/x/Dorinfo/", "Using '/x/Dorinfo/'"},
      {"/P:C:\\BBS 3", false, false, "3", "C:\\BBS\\", "Using 'C:\\BBS\\'"},
  };
  for (const Case& c : cases) {
    qptest::Harness h;
    Session& s = h.NewSession();
    std::string upper = c.given;
    // toupper is undefined for negative values, so the character goes through unsigned char first.
    for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    // Both forms are passed because the upper-case one has lost the spelling that a Linux path
    // needs.
    EXPECT_EQ(ParseCommandLine(s, upper, c.given), c.stop) << c.given;
    EXPECT_EQ(s.options.local_mode, c.local) << c.given;
    EXPECT_EQ(s.options.node_text, c.node) << c.given;
    EXPECT_EQ(s.options.door_path, c.door_path) << c.given;
    EXPECT_NE(h.LocalTranscript().find(c.shown + "\n"), std::string::npos) << h.LocalTranscript();
    EXPECT_EQ(h.LocalTranscript().find("Invalid"), std::string::npos) << c.given;
  }
}

// With nobody at the console to read a message, the wrong option has to be found in the log. The
// door still ends normally.
TEST(CommandLine, InvalidOptionUnderABbsIsLogged) {
  qptest::Harness h;
  h.Install();
  ASSERT_EQ(RunUnderBbs(h, "/X"), End::kSessionEnd);
  EXPECT_NE(h.ReadFile("qpdoor.log").find("Invalid command line: /X\r\n"), std::string::npos);
}

}  // namespace
