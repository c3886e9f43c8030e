// The drop files a real WWIV 5.9 wrote for its caller Carol Tester (48
// minutes left, an ANSI terminal), each read by a whole session as the
// README's WWIV recipe runs the door: the caller's socket as COM1, /P: the
// node's temp directory, no node argument.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "door/core/log.h"
#include "door/program/run.h"
#include "tests/support/harness.h"

namespace {

std::string Fixture(const std::string& name) {
  std::ifstream in(QP_SOURCE_DIR "/tests/fixtures/wwiv/" + name, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The door as WWIV starts it: standard I/O is nobody's console.
void RunUnderWwiv(qptest::Harness& h, const std::string& command_line) {
  RunDoor(command_line, [&h]() -> Session& {
    Session& s = h.NewSession();
    s.line.sysop_console = false;
    return s;
  });
}

struct Replay {
  const char* file;
  int bbs_type;
  const char* setting;  // QPDOOR_DOOR32_TIME, or nullptr
  int minutes;
  bool ansi;
  const char* first;
  const char* last;
};

TEST(WwivReplay, SessionsWithTheCallersNameTimeAndColour) {
  const Replay replays[] = {
      {"door.sys", 3, nullptr, 48, true, "Carol", "Tester"},
      {"callinfo.bbs", 1, nullptr, 48, true, "Carol", "Tester"},
      {"door32.sys", 4, "seconds", 48, true, "Carol", "Tester"},
      // WWIV's faults, as they come without the recipe: DOOR32.SYS line 9
      // read as minutes, and DORINFO1.DEF's graphics mode 1 (no ANSI).
      {"door32.sys", 4, nullptr, 2880, true, "Carol", "Tester"},
      {"dorinfo1.def", 0, nullptr, 48, false, "Carol Tester", ""},
  };
  for (const Replay& r : replays) {
    SCOPED_TRACE(std::string(r.file) + (r.setting ? " with QPDOOR_DOOR32_TIME" : ""));
    qptest::Harness h;
    Configuration c = qptest::SmallConfig();
    c.bbs_type = r.bbs_type;
    h.Install(c);
    std::filesystem::create_directory(h.dir() + "/temp");
    h.WriteFile(std::string("temp/") + r.file, Fixture(r.file));
    if (r.setting) h.SetEnv("QPDOOR_DOOR32_TIME", r.setting);
    h.ConnectCaller();
    h.Answer("Would you like instructions ([Y],N)? ", "N\r");
    h.Answer("Qupido Command ", "Q Y\r");
    RunUnderWwiv(h, "/P:" + h.dir() + "/temp/");
    EXPECT_EQ(h.pending_steps(), 0u) << h.LocalTranscript();
    const Session& s = h.session();
    EXPECT_EQ(s.limits.session_minutes, r.minutes);
    EXPECT_EQ(s.caller.first_name, r.first);
    EXPECT_EQ(s.caller.last_name, r.last);
    EXPECT_EQ(s.caller.ansi_caller, r.ansi);
    const std::string got = h.CallerReceived();
    EXPECT_EQ(got.find("\x1b[") != std::string::npos, r.ansi) << got;
    EXPECT_NE(got.find(" (10-20 seconds)...\r\n"), std::string::npos) << got;
    EXPECT_FALSE(h.FileExists("errors.qp"));
  }
}

// PCBOARD.SYS as WWIV writes it (144 bytes, a connect rate "3840", no
// PCBoard USERS file): a session, at the new members' level.
TEST(WwivReplay, PcboardSysAlone) {
  qptest::Harness h;
  Configuration c = qptest::SmallConfig();
  c.bbs_type = 2;
  h.Install(c);
  std::filesystem::create_directory(h.dir() + "/temp");
  h.WriteFile("temp/pcboard.sys", Fixture("pcboard.sys"));
  h.ConnectCaller();
  h.Answer("Would you like instructions ([Y],N)? ", "N\r");
  h.Answer("Qupido Command ", "Q Y\r");
  RunUnderWwiv(h, "/P:" + h.dir() + "/temp/");
  EXPECT_EQ(h.pending_steps(), 0u) << h.LocalTranscript();
  const Session& s = h.session();
  EXPECT_EQ(s.caller.first_name, "Carol");
  EXPECT_EQ(s.caller.last_name, "Tester");
  EXPECT_TRUE(s.caller.ansi_caller);
  EXPECT_EQ(s.caller.security_level, c.new_user_level);
  EXPECT_NE(h.LocalTranscript().find("Com parameters are >COM1:3840 BAUD,N,8,1<"),
            std::string::npos)
      << h.LocalTranscript();
  EXPECT_NE(h.ReadFile(kLogFileName)
                .find("  No PCBoard USERS file (" + h.dir() +
                      "/temp/USERS): security level 10 taken (the new members' level)\r\n"),
            std::string::npos)
      << h.ReadFile(kLogFileName);
  EXPECT_NE(h.CallerReceived().find("Returning to Example BBS"), std::string::npos);
}

}  // namespace
