// Whole sessions started as the BBS packages of today start the door: a
// DOOR32.SYS or DOOR.SYS naming the caller's socket, telnet on it, and the
// drop files they get wrong ending through the error handler.
#include <gtest/gtest.h>

#include <string>

#include "door/core/log.h"
#include "door/guards/exits.h"
#include "platform/telnet.h"
#include "tests/support/harness.h"

namespace {

using End = qptest::Harness::End;

// DOOR32.SYS for Mary Jones on node 3, with ANSI.
std::string Door32(const std::string& type, const std::string& handle,
                   const std::string& rate = "38400") {
  // Only the three lines that describe the connection vary. The lines end in LF alone, while
  // DoorSys below writes CR LF, so whole sessions run over both forms.
  return type + "\n" + handle + "\n" + rate + "\nSome BBS 1.0\n17\nmary jones\nMJ\n50\n45\n1\n3\n";
}

// DOOR.SYS (the 31-line form) for the same caller.
std::string DoorSys(const std::string& port) {
  std::string text =
      port + "\r\n38400\r\n8\r\n3\r\nY\r\nY\r\nY\r\nY\r\nY\r\nMary Jones\r\nParis\r\n";
  for (int line = 12; line <= 31; ++line)
    text += (line == 15 ? "50" : line == 19 ? "45" : line == 20 ? "GR" : "x") + std::string("\r\n");
  return text;
}

// Drops everything from an escape up to the next 'm', which fits colour sequences because they end
// in that letter. An unfinished sequence drops the rest of the text.
std::string WithoutAnsi(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\x1b') {
      i = text.find('m', i);
      if (i == std::string::npos) break;
      continue;
    }
    out += text[i];
  }
  return out;
}

// What the caller's screen shows after `prompt`, up to the line end.
std::string EchoAfter(const std::string& received, const std::string& prompt) {
  // Only the first appearance of the prompt counts. The text returned when it is missing cannot
  // equal an expected echo, so the comparison fails with a readable reason.
  const size_t at = received.find(prompt);
  if (at == std::string::npos) return "(no prompt)";
  const size_t from = at + prompt.size();
  // If no line end follows, the count becomes very large and substr stops at the end of the text,
  // so an unfinished line is returned whole.
  return WithoutAnsi(received.substr(from, received.find("\r\n", from) - from));
}

// The tests below pair type 4 with DOOR32.SYS, type 3 with DOOR.SYS and type 0 with dorinfo1.def.
// The type must match the file a test writes.
void Install(qptest::Harness& h, int bbs_type, bool fossil = false) {
  Configuration c = qptest::SmallConfig();
  c.bbs_type = bbs_type;
  c.use_fossil = fossil;
  h.Install(c);
}

TEST(GenericSession, TelnetCallerOnADoor32Socket) {
  const std::string kInstructions = "Would you like instructions ([Y],N)? ";
  for (const bool fossil : {false, true}) {
    SCOPED_TRACE(fossil ? "FOSSIL" : "built-in routines");
    qptest::Harness door;
    Install(door, 4, fossil);
    // Telnet in full: the greeting and every command removed from the start.
    door.SetEnv("QPDOOR_TELNET", "1");
    // The socket must exist before the drop file is written, because its descriptor number goes
    // into the file as the handle.
    const int fd = door.MakeCallerSocket();
    // A telnet package's rate, which neither the FOSSIL nor the built-in
    // routines could set up on a port.
    door.WriteFile("door32.sys", Door32("2", std::to_string(fd), "115200"));
    // Negotiations and a subnegotiation whose bytes would read as "YES Y"
    // if they reached the input, an escaped 0xFF, and CR LF for Enter.
    door.CallerTypes("\xFF\xFD\x01\xFF\xFD\x03");
    // The explicit length is needed because a NUL follows 0x18, where a C string would end. Once
    // the telnet commands are taken out, the answer left is "N", as the echo check below confirms.
    door.Answer(kInstructions,
                std::string("\xFF\xFA\x18\x00YES\xFF\xF0\xFF\xFDYN\xFF\xFF\r\n", 18));
    // CR NUL is the other way telnet sends Enter. The length of 5 keeps the NUL, which must not
    // reach the next input.
    door.Answer("Qupido Command ", std::string("Q Y\r\0", 5));
    ASSERT_EQ(door.Run(""), End::kSessionEnd) << door.last_error();
    // Steps left over would mean that a prompt never came and the session ended by another path.
    EXPECT_EQ(door.pending_steps(), 0u);

    const std::string got = door.CallerReceived();
    // Searching backwards from position 0 can match only at the very start, so this checks that
    // nothing was sent ahead of the greeting.
    EXPECT_EQ(got.rfind(platform::kTelnetGreeting, 0), 0u);
    EXPECT_NE(got.find("\x1b[0;1;33;40m"), std::string::npos);  // ANSI colour
    EXPECT_EQ(EchoAfter(got, kInstructions), "N");
    EXPECT_EQ(EchoAfter(got, ">? "), "Q Y");
    EXPECT_NE(got.find("Returning to Example BBS (10-20 seconds)..."), std::string::npos);
    EXPECT_EQ(door.console().screen().RowText(25).substr(37, 6), "Node:3");
    EXPECT_NE(door.LocalTranscript().find("Com parameters are >COM1:115200 BAUD,N,8,1<"),
              std::string::npos);
    // The file says "mary jones"; the log has the name with capitals again.
    EXPECT_NE(door.ReadFile(kLogFileName).find("  Mary Jones  "), std::string::npos);
  }
}

TEST(GenericSession, DoorSysSocketWithAndWithoutTelnet) {
  for (const bool telnet : {true, false}) {
    qptest::Harness door;
    Install(door, 3);
    // The variable is set both ways, because a socket in DOOR.SYS does not by itself say whether
    // telnet is spoken on it.
    door.SetEnv("QPDOOR_TELNET", telnet ? "1" : "0");
    const int fd = door.MakeCallerSocket();
    door.WriteFile("DOOR.SYS", DoorSys("COM0:SOCKET" + std::to_string(fd)));
    door.Answer("Would you like instructions ([Y],N)? ", "N\r");
    door.Answer("Qupido Command ", "Q Y\r");
    ASSERT_EQ(door.Run(""), End::kSessionEnd) << door.last_error();
    const std::string got = door.CallerReceived();
    // Compares two truth values: the greeting must open the output when telnet is on and must be
    // absent from the start when it is off.
    EXPECT_EQ(got.rfind(platform::kTelnetGreeting, 0) == 0, telnet) << telnet;
    EXPECT_NE(got.find("Returning to Example BBS"), std::string::npos) << telnet;
    EXPECT_EQ(door.console().screen().RowText(25).substr(37, 6), "Node:3");
  }
}

// No caller is connected here. Comm type 0 makes the console the only source of input, so the
// answers are given as the sysop's.
TEST(GenericSession, LocalDoor32IsAConsoleSession) {
  qptest::Harness h;
  Install(h, 4);
  h.WriteFile("DOOR32.SYS", Door32("0", "0"));
  h.SysopAnswer("Would you like instructions ([Y],N)? ", "N\r");
  h.SysopAnswer("Qupido Command ", "Q Y\r");
  ASSERT_EQ(h.Run(""), End::kSessionEnd) << h.last_error();
  EXPECT_TRUE(h.session().line.console_session);
  EXPECT_EQ(h.console().screen().RowText(25).substr(37, 6), "Node:3");
}

TEST(GenericSession, BareRateWhereNoPortIsSetUp) {
  for (const bool fossil : {false, true}) {
    qptest::Harness door;
    Install(door, 0, fossil);
    // The file names only COM1 and carries no handle, so the caller is connected through the
    // harness instead of by a descriptor number.
    door.ConnectCaller();
    door.WriteFile("dorinfo1.def",
                   "EXAMPLE BBS\nSAM\nSYSOP\nCOM1\n57600\n0\nMARY\nJONES\nPARIS\n0\n50\n45\n");
    door.Answer("Would you like instructions ([Y],N)? ", "N\r");
    door.Answer("Qupido Command ", "Q Y\r");
    ASSERT_EQ(door.Run(""), End::kSessionEnd) << door.last_error();
    EXPECT_EQ(door.pending_steps(), 0u) << fossil;
    // The rate appears just as the file gave it, without " BAUD,N,8,1". The two checks after it
    // make sure the bare form raised no complaint on the way.
    EXPECT_NE(door.LocalTranscript().find("Com parameters are >COM1:57600<"), std::string::npos);
    EXPECT_EQ(door.LocalTranscript().find("is invalid!"), std::string::npos);
    EXPECT_EQ(door.LocalTranscript().find("Internal error"), std::string::npos);
  }
}

TEST(GenericSession, BadDropFilesEndThroughTheErrorHandler) {
  // The codes are the BASIC error numbers: 62 for input past the end, 13 for letters where a
  // number belongs, 5 for a value out of range, 68 for a device that is unavailable, 52 for a bad
  // name and 53 for a file not found.
  struct Case {
    const char* what;
    int bbs_type;
    std::string file;
    int code;
  } cases[] = {
      {"DOOR32.SYS cut short", 4, "2\n5\n38400\nBBS\n", 62},
      {"letters for the security level", 4, "0\n0\n0\nBBS\n1\nMary Jones\nMJ\nhigh\n45\n1\n1\n",
       13},
      {"comm type 3", 4, Door32("3", "5"), 5},
      {"handle that is not open", 4, Door32("2", "987654"), 68},
      {"DOOR.SYS device unknown", 3, DoorSys("COM0:PIPE"), 52},
      {"DOOR.SYS missing", 3, "", 53},
  };
  for (const Case& c : cases) {
    qptest::Harness door;
    Install(door, c.bbs_type);
    // Empty text means that no file is written at all. An empty file would instead be a file cut
    // short, which is a different error.
    if (!c.file.empty()) door.WriteFile(c.bbs_type == 4 ? "DOOR32.SYS" : "DOOR.SYS", c.file);
    // Even a fatal error must finish as an ordinary session end, with the handler's message on the
    // local screen and an entry in the error log.
    ASSERT_EQ(door.Run(""), End::kSessionEnd) << c.what << ": " << door.last_error();
    const std::string error = "Fatal error " + std::to_string(c.code) + " has occurred";
    EXPECT_NE(door.LocalTranscript().find(error), std::string::npos) << c.what << "\n"
                                                                     << door.LocalTranscript();
    ASSERT_TRUE(door.FileExists(kErrorLogName)) << c.what;
    EXPECT_NE(door.ReadFile(kErrorLogName).find(" Error " + std::to_string(c.code) + " at line"),
              std::string::npos)
        << c.what << ": " << door.ReadFile(kErrorLogName);
  }
}

}  // namespace
