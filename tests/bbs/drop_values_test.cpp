// Drop-file values as the BBS packages of today write them: a time left
// beyond what the door holds, DOOR32.SYS time in seconds, PCBOARD.SYS
// without PCBoard's USERS file and with C-string fields, a port line that
// names no COM port, and rates on a line that has no rate.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "door/bbs/dropfile.h"
#include "door/bbs/dropfile_parse.h"
#include "door/bbs/open_line.h"
#include "door/core/log.h"
#include "door/program/run.h"
#include "platform/error.h"
#include "tests/support/harness.h"

namespace {

using platform::DoorError;

std::string Join(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& l : lines) text += l + "\r\n";
  return text;
}

std::string Door32(const std::string& minutes) {
  return Join({"2", "5", "38400", "BBS", "3", "Mary Jones", "MJ", "50", minutes, "1", "2"});
}

std::string DoorSys(const std::string& minutes) {
  std::vector<std::string> lines = {"COM1:", "38400", "8", "2",          "Y",    "Y",
                                    "Y",     "Y",     "Y", "Mary Jones", "Paris"};
  for (int n = 12; n <= 20; ++n) lines.push_back(n == 15 ? "50" : n == 19 ? minutes : "GR");
  return Join(lines);
}

std::vector<std::string> Dorinfo(const std::string& port, const std::string& minutes) {
  return {"EXAMPLE BBS", "SAM", "SYSOP", port,   "2400 BAUD,N,8,1", "0", "MARY", "JONES",
          "PARIS",       "1",   "50",    minutes};
}

TEST(DropValues, TimeLeftBeyondWhatTheDoorHoldsIsTheMost) {
  struct Case {
    const char* given;
    int left;
  } cases[] = {{"45", 45},
               {"32767", 32767},
               {"32768", 32767},
               {"999999999", 32767},
               {"1000000000", 32767},
               {"99999999999999999999999", 32767},
               {"-5", -5}};
  for (const Case& c : cases) {
    EXPECT_EQ(ParseDoor32(Door32(c.given)).caller.time_left, c.left) << c.given;
    EXPECT_EQ(ParseDoorSys(DoorSys(c.given)).caller.time_left, c.left) << c.given;
    EXPECT_EQ(ParseDorinfo(Join(Dorinfo("COM1", c.given))).caller.time_left, c.left) << c.given;
  }
  // Letters are still no number.
  EXPECT_THROW(ParseDoor32(Door32("1e9")), DoorError);
}

// A session on a DOOR32.SYS, read as start-up reads it.
struct ReadDoor32 {
  qptest::Harness h;
  Session* s = nullptr;
  void Read(const std::string& file) {
    Configuration c = qptest::SmallConfig();
    c.bbs_type = 4;
    c.drop_file_path = "";
    h.Install(c);
    h.WriteFile("door32.sys", file);
    s = &h.NewSession();
    s->SetConfiguration(c);
    s->options.door32_name = "DOOR32.SYS";
    ReadDropFile(*s);
  }
};

TEST(DropValues, Door32TimeInSecondsWhenTheSysopSaysSo) {
  struct Case {
    const char* setting;  // nullptr: not set
    const char* given;
    int left;
  } cases[] = {{nullptr, "2880", 2880},          {"seconds", "2880", 48},   {"seconds", "2899", 48},
               {"seconds", "1000000000", 32767}, {"minutes", "2880", 2880}, {"", "2880", 2880}};
  for (const Case& c : cases) {
    ReadDoor32 r;
    if (c.setting) r.h.SetEnv("QPDOOR_DOOR32_TIME", c.setting);
    r.Read(Door32(c.given));
    EXPECT_EQ(r.s->caller.time_left, c.left) << (c.setting ? c.setting : "unset") << " " << c.given;
  }
}

// PCBOARD.SYS as WWIV 5 writes it: 144 bytes, its fields C strings (the
// connect rate "3840" and a NUL, the name NUL-padded), record 2.
std::string WwivPcboard() {
  std::string b(144, '\0');
  b.replace(0, 11, "-1 0 0 0 -1");
  b[11] = 'Y';
  b.replace(13, 5, "38400");
  b.replace(18, 5, std::string("3840\0", 5));
  b[23] = 2;
  b.replace(84, 12, "CAROL TESTER");
  b[61] = 60;  // minutes allowed
  b[125] = '1';
  return b;
}

TEST(DropValues, PcboardWithCStringFields) {
  const PcboardFile f = ParsePcboardSys(WwivPcboard(), 0);
  EXPECT_EQ(f.caller.first_name, "CAROL");
  EXPECT_EQ(f.caller.last_name, "TESTER");
  EXPECT_EQ(f.caller.line_settings, "3840 BAUD,N,8,1");
  EXPECT_EQ(f.caller.com_port, "COM1");
  EXPECT_TRUE(f.caller.ansi_caller);
  EXPECT_EQ(f.user_record, 2);
}

TEST(DropValues, PcboardWithoutUsersFileTakesASafeLevel) {
  struct Case {
    const char* setting;  // QPDOOR_PCBOARD_LEVEL, nullptr: not set
    int level;
    const char* logged;
  } cases[] = {
      {nullptr, 10, "security level 10 taken (the new members' level)"},
      {"30", 30, "security level 30 taken (QPDOOR_PCBOARD_LEVEL)"},
      {" 0 ", 0, "security level 0 taken (QPDOOR_PCBOARD_LEVEL)"},
      // The sysop level (100) or above, or no level at all: never taken.
      {"100", 10, "security level 10 taken (the new members' level; QPDOOR_PCBOARD_LEVEL=100"},
      {"255", 10, "(the new members' level; QPDOOR_PCBOARD_LEVEL=255 is not a level below"},
      {"high", 10, "(the new members' level; QPDOOR_PCBOARD_LEVEL=high is not"},
      {"-1", 10, "(the new members' level; QPDOOR_PCBOARD_LEVEL=-1 is not"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setting ? c.setting : "unset");
    qptest::Harness h;
    Configuration config = qptest::SmallConfig();
    config.bbs_type = 2;
    config.drop_file_path = "";
    h.Install(config);
    if (c.setting) h.SetEnv("QPDOOR_PCBOARD_LEVEL", c.setting);
    h.WriteFile("pcboard.sys", WwivPcboard());
    Session& s = h.NewSession();
    s.SetConfiguration(config);
    s.options.pcboard_name = "PCBOARD.SYS";
    ReadDropFile(s);
    EXPECT_EQ(s.caller.security_level, c.level);
    EXPECT_EQ(s.caller.first_name, "CAROL");
    const std::string log = h.ReadFile(kLogFileName);
    EXPECT_NE(log.find("  CAROL TESTER  No PCBoard USERS file (USERS): "), std::string::npos)
        << log;
    EXPECT_NE(log.find(c.logged), std::string::npos) << log;
    EXPECT_EQ(log.find("\r\n"), log.size() - 2) << "one line";
  }
}

TEST(DropValues, PortLineThatNamesNoComPortIsRecorded) {
  for (const char* port : {"XYZ", "", "LPT1", "COMX", "COM-1"}) {
    SCOPED_TRACE(port);
    qptest::Harness h;
    Configuration config = qptest::SmallConfig();
    config.bbs_type = 0;
    config.drop_file_path = "";
    h.Install(config);
    std::string file;
    for (const std::string& l : Dorinfo(port, "45")) file += l + "\r\n";
    h.WriteFile("DORINFO1.DEF", file);
    // As a BBS starts the door: standard I/O is nobody's console.
    std::string reported;
    RunDoor(
        "",
        [&h]() -> Session& {
          Session& s = h.NewSession();
          s.line.sysop_console = false;
          return s;
        },
        nullptr, [&](const std::string& line) { reported += line + "\n"; });
    EXPECT_NE(h.LocalTranscript().find("DORINFO1.DEF is invalid!\n"), std::string::npos);
    EXPECT_NE(h.LocalTranscript().find("Fatal error 52 has occurred"), std::string::npos)
        << h.LocalTranscript();
    EXPECT_NE(h.ReadFile("errors.qp").find(" Error 52 at line"), std::string::npos);
    // In plain words with the file's name and line, where the sysop reads them.
    EXPECT_NE(h.ReadFile(kLogFileName)
                  .find("DORINFO1.DEF line 4: '" + std::string(port) + "' names no COM port"),
              std::string::npos)
        << h.ReadFile(kLogFileName);
    EXPECT_EQ(reported,
              "qpdoor: DORINFO1.DEF line 4: '" + std::string(port) + "' names no COM port\n");
    EXPECT_EQ(h.CallerReceived(), "");
  }
}

// A socket has no rate: whatever the drop file names is shown as given and
// the session starts, with the FOSSIL driver and the built-in routines.
TEST(DropValues, RatesWhereTheLineHasNone) {
  for (const char* settings :
       {"3840 BAUD,N,8,1", "0 BAUD,N,8,1", "38400 BAUD,N,8,1", "2000 BAUD,N,8,1",
        "115200 BAUD,N,8,1", "999999 BAUD,X,9,7", "57600"}) {
    for (const bool fossil : {false, true}) {
      SCOPED_TRACE(std::string(settings) + (fossil ? " FOSSIL" : " built-in"));
      qptest::Harness h;
      Configuration config = qptest::SmallConfig();
      config.bbs_type = 0;
      config.use_fossil = fossil;
      config.drop_file_path = "";
      h.Install(config);
      h.ConnectCaller();
      std::vector<std::string> lines = Dorinfo("COM1", "45");
      lines[4] = settings;
      h.WriteFile("DORINFO1.DEF", Join(lines));
      h.Answer("Would you like instructions ([Y],N)? ", "N\r");
      h.Answer("Qupido Command ", "Q Y\r");
      ASSERT_EQ(h.Run(""), qptest::Harness::End::kSessionEnd) << h.last_error();
      EXPECT_EQ(h.pending_steps(), 0u) << h.LocalTranscript();
      EXPECT_NE(h.LocalTranscript().find(std::string("Com parameters are >COM1:") + settings + "<"),
                std::string::npos)
          << h.LocalTranscript();
      EXPECT_FALSE(h.FileExists("errors.qp"));
    }
  }
}

}  // namespace
