// The drop-file readers: each format's parsing over its bytes, and
// ReadDropFile applying it to a session.
#include "door/bbs/dropfile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "door/bbs/dropfile_parse.h"
#include "tests/support/harness.h"

namespace {

using platform::DoorError;

// The last line gets its CR LF too, so a test that wants a file without a final line end cannot
// use this.
std::string Join(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& l : lines) out += l + "\r\n";
  return out;
}

// The shortest file ParseDorinfo accepts. Other tests replace lines by index, which is the line
// number less one: graphics at 9, security level at 10, minutes at 11.
std::vector<std::string> DorinfoLines() {
  return {"EXAMPLE BBS", "SAM", "SYSOP", "COM1", "2400 BAUD,N,8,1", "0", "Mary", "Jones ",
          "Paris",       "2",   "50",    "45"};
}

// The blank after the last name and the mixed case must survive, unlike in CALLINFO.BBS, where
// names are trimmed and upper-cased. No connection kind is expected from this format, and without
// a thirteenth line FOSSIL stays on.
TEST(Dorinfo, TakesTheTwelveLinesAsTheyCome) {
  const DorinfoFile f = ParseDorinfo(Join(DorinfoLines()));
  EXPECT_EQ(f.bbs_name, "EXAMPLE BBS");
  EXPECT_EQ(f.sysop_first_name, "SAM");
  EXPECT_EQ(f.sysop_last_name, "SYSOP");
  EXPECT_EQ(f.caller.com_port, "COM1");
  EXPECT_EQ(f.caller.line_settings, "2400 BAUD,N,8,1");
  EXPECT_EQ(f.caller.first_name, "Mary");
  EXPECT_EQ(f.caller.last_name, "Jones ");
  EXPECT_EQ(f.caller.city, "Paris");
  EXPECT_TRUE(f.caller.ansi_caller);
  EXPECT_EQ(f.caller.security_level, 50);
  EXPECT_EQ(f.caller.time_left, 45);
  EXPECT_EQ(f.caller.connection_kind, "");
  EXPECT_FALSE(f.fossil_off);
}

// Each case changes one line of the sample and checks all four results, so a change that leaks
// into another field shows up as well.
TEST(Dorinfo, NumbersGraphicsAndTheThirteenthLine) {
  struct Case {
    const char* what;
    size_t line;  // 1-based line to replace; 13 appends
    std::string text;
    bool ansi;
    int level;
    int minutes;
    bool fossil_off;
  } cases[] = {
      {"graphics 1 is no ANSI", 10, "1", false, 50, 45, false},
      {"letters in a number read as 0", 11, "abc", true, 0, 45, false},
      {"leading digits count", 12, " 30 minutes", true, 50, 30, false},
      {"13th line 0 switches FOSSIL off", 13, "0", true, 50, 45, true},
      {"13th line -1 leaves it", 13, "-1", true, 50, 45, false},
      {"a blank 13th line is a trailing line end", 13, "", true, 50, 45, false},
  };
  for (const Case& c : cases) {
    std::vector<std::string> lines = DorinfoLines();
    // The sample has twelve lines, so index 12 does not exist yet and the thirteenth line must be
    // appended.
    if (c.line == 13)
      lines.push_back(c.text);
    else
      lines[c.line - 1] = c.text;
    const DorinfoFile f = ParseDorinfo(Join(lines));
    EXPECT_EQ(f.caller.ansi_caller, c.ansi) << c.what;
    EXPECT_EQ(f.caller.security_level, c.level) << c.what;
    EXPECT_EQ(f.caller.time_left, c.minutes) << c.what;
    EXPECT_EQ(f.fossil_off, c.fossil_off) << c.what;
  }
}

// Bare LF must work like CR LF, and a 0 on line thirteen counts before the ^Z but not after it.
// The last literal is split behind \x1A because a hex escape would swallow the 0 that follows as
// another digit.
TEST(Dorinfo, UnixLineEndsAndEndOfFileMark) {
  std::string text;
  for (const std::string& l : DorinfoLines()) text += l + "\n";
  EXPECT_EQ(ParseDorinfo(text).caller.time_left, 45);
  EXPECT_EQ(ParseDorinfo(Join(DorinfoLines()) + "0\r\n\x1A").fossil_off, true);
  // Everything after ^Z is not part of the file.
  EXPECT_EQ(ParseDorinfo(Join(DorinfoLines()) + "\x1A"
                                                "0\r\n")
                .fossil_off,
            false);
}

// Eleven lines remain after pop_back, one too few. The try block is there to look at the error
// code, which EXPECT_THROW cannot do; FAIL covers the case that nothing is thrown.
TEST(Dorinfo, FileEndingBeforeLineTwelveIsInputPastEnd) {
  std::vector<std::string> lines = DorinfoLines();
  lines.pop_back();
  try {
    ParseDorinfo(Join(lines));
    FAIL() << "no error";
  } catch (const DoorError& e) {
    EXPECT_EQ(e.code(), platform::kInputPastEnd);
  }
  EXPECT_THROW(ParseDorinfo(""), DoorError);
}

// A CALLINFO.BBS of 31 lines for a remote caller with a locked rate.
std::vector<std::string> CallinfoLines() {
  std::vector<std::string> l(31, "x");
  l[0] = "mary jones";
  l[1] = "2";
  l[2] = "Springfield";
  l[3] = "50";
  l[4] = "45";
  l[5] = "COLOR";
  l[26] = "8";
  l[27] = "REMOTE";
  l[28] = "COM2";
  l[30] = "38400 BAUD";
  return l;
}

// The split falls at the first gap between words, and the rest keeps its inner double spaces. In
// the long case 26 letters and a space use 27 of the 30 characters, which leaves three for the
// last name.
TEST(Callinfo, NamesAreCutUpperCasedAndSplit) {
  struct Case {
    std::string line;
    std::string first, last;
  } cases[] = {
      {"mary jones", "MARY", "JONES"},
      {"  Cher  ", "CHER", ""},
      {"anna  maria  lopez", "ANNA", "MARIA  LOPEZ"},
      // Cut to 30 characters before the split.
      {"abcdefghijklmnopqrstuvwxyz abcdefg", "ABCDEFGHIJKLMNOPQRSTUVWXYZ", "ABC"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> lines = CallinfoLines();
    lines[0] = c.line;
    const CallinfoFile f = ParseCallinfo(Join(lines), false);
    EXPECT_EQ(f.caller.first_name, c.first) << c.line;
    EXPECT_EQ(f.caller.last_name, c.last) << c.line;
  }
}

// Forty characters of city are cut to 30, the connection kind becomes one capital letter even from
// lower-case input, and text after the port name is dropped.
TEST(Callinfo, OtherFields) {
  std::vector<std::string> lines = CallinfoLines();
  lines[2] = std::string(40, 'c');
  lines[27] = "remote";
  lines[28] = "COM2 and more";
  const CallinfoFile f = ParseCallinfo(Join(lines), false);
  EXPECT_EQ(f.caller.city, std::string(30, 'c'));
  EXPECT_EQ(f.caller.security_level, 50);
  EXPECT_EQ(f.caller.time_left, 45);
  EXPECT_TRUE(f.caller.ansi_caller);
  EXPECT_EQ(f.caller.connection_kind, "R");
  EXPECT_EQ(f.caller.com_port, "COM2");

  // Only the graphics line differs from the parse above, so the change of result must come from
  // it.
  lines[5] = "MONO";
  EXPECT_FALSE(ParseCallinfo(Join(lines), false).caller.ansi_caller);
}

TEST(Callinfo, LineSettingsFromTheLockedRateOrTheCode) {
  struct Case {
    const char* what;
    bool slash_n;
    std::string code, data_bits, kind;
    bool drop_line_31;
    std::string settings;
    bool warned;
    std::optional<long> invalid;
  } cases[] = {
      {"locked rate", false, "2", "8", "REMOTE", false, "38400 BAUD,N,8,1", false, {}},
      {"seven data bits", false, "2", "7", "REMOTE", false, "38400 BAUD,E,7,1", false, {}},
      {"/N takes the code", true, "3", "8", "REMOTE", false, "9600 BAUD,N,8,1", false, {}},
      {"code 0 is 2400", true, "0", "8", "REMOTE", false, "2400 BAUD,N,8,1", false, {}},
      {"code 4 is 19200", true, "4", "8", "REMOTE", false, "19200 BAUD,N,8,1", false, {}},
      {"no locked rate: warned, code used",
       false,
       "1",
       "8",
       "REMOTE",
       true,
       "300 BAUD,N,8,1",
       true,
       {}},
      {"/N with code 5 stops", true, "5", "8", "REMOTE", false, " BAUD,N,8,1", false, 5},
      {"/N with code -1 stops", true, "-1", "8", "REMOTE", false, " BAUD,N,8,1", false, -1},
      {"code 5 of a local logon is no error",
       true,
       "5",
       "8",
       "LOCAL",
       false,
       " BAUD,N,8,1",
       false,
       {}},
      {"code 5 unused with a locked rate",
       false,
       "5",
       "8",
       "REMOTE",
       false,
       "38400 BAUD,N,8,1",
       false,
       {}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> lines = CallinfoLines();
    lines[1] = c.code;
    lines[26] = c.data_bits;
    lines[27] = c.kind;
    // Removes the last of 31 lines; the 30 that remain are still enough for ParseCallinfo.
    if (c.drop_line_31) lines.pop_back();
    const CallinfoFile f = ParseCallinfo(Join(lines), c.slash_n);
    EXPECT_EQ(f.caller.line_settings, c.settings) << c.what;
    EXPECT_EQ(f.rate_lock_missing, c.warned) << c.what;
    // The result is true for two reasons: /N asked for the caller's rate, or the missing locked
    // rate forced it.
    EXPECT_EQ(f.caller_rate_only, c.slash_n || c.warned) << c.what;
    EXPECT_EQ(f.invalid_rate_code, c.invalid) << c.what;
  }
}

// Pins the limit from both sides: 30 lines parse and 29 throw. Cutting to 30 also removes the
// locked rate, which must not count as an error.
TEST(Callinfo, FileMustReachLineThirty) {
  std::vector<std::string> lines = CallinfoLines();
  lines.resize(30);
  lines[27] = "LOCAL";
  EXPECT_NO_THROW(ParseCallinfo(Join(lines), false));
  lines.resize(29);
  EXPECT_THROW(ParseCallinfo(Join(lines), false), DoorError);
}

// PCBOARD.SYS with the fields the door reads; the rest is filler.
struct PcboardSys {
  // Text and Int16 overwrite bytes in place at offsets counted from 0 and return the object, so
  // calls can be chained. A text must fit before the end, or the record would grow.
  std::string bytes = std::string(kPcboardSysSize, ' ');
  PcboardSys& Text(size_t offset, std::string_view text) {
    bytes.replace(offset, text.size(), text);
    return *this;
  }
  // Low byte first: 600 is 0x0258 and is stored as 58 02. Negative values work too, -5 becoming FB
  // FF.
  PcboardSys& Int16(size_t offset, int value) {
    bytes[offset] = static_cast<char>(value & 0xFF);
    bytes[offset + 1] = static_cast<char>((value >> 8) & 0xFF);
    return *this;
  }
};

// Logged on at minute 600, which is 10:00, with 60 minutes allowed and nothing used or added. The
// 3 at offset 23 is the caller's record number in the users file, on which the ReadDropFile test
// relies.
PcboardSys SamplePcboard() {
  PcboardSys p;
  p.Text(11, "Y").Text(13, "r").Text(18, " 9600").Int16(23, 3);
  p.Int16(52, 600).Int16(54, 0).Int16(61, 60).Int16(76, 0).Int16(78, 0);
  p.Text(84, "john q public").Text(125, "2");
  return p;
}

// The time is passed in seconds since midnight. At minute 630 the caller has been on for 30 of his
// 60 minutes, so 30 are left. The record's lower-case name comes out in capitals, split after the
// first word.
TEST(Pcboard, RecordFields) {
  const PcboardFile f = ParsePcboardSys(SamplePcboard().bytes, 630 * 60.0);
  EXPECT_TRUE(f.caller.ansi_caller);
  EXPECT_EQ(f.caller.connection_kind, "R");
  EXPECT_EQ(f.caller.line_settings, "9600 BAUD,N,8,1");
  EXPECT_EQ(f.user_record, 3);
  EXPECT_EQ(f.caller.first_name, "JOHN");
  EXPECT_EQ(f.caller.last_name, "Q PUBLIC");
  EXPECT_EQ(f.caller.com_port, "COM2");
  EXPECT_EQ(f.caller.city, "PCBoard 14.0");
  EXPECT_EQ(f.caller.time_left, 30);
}

// Elapsed time wraps at 1440 minutes: from 1430 to 10 is 20, which leaves 40 of 60. In the
// rounding cases 31 seconds past minute 630 count as 631 and leave 29, and 86385 seconds are
// 1439.75 minutes, taken as 1440, so 10 have passed and 50 are left.
TEST(Pcboard, TimeLeftAcrossMidnightAndWithAdditions) {
  struct Case {
    const char* what;
    int logon, used, allowed, add76, add78;
    double now;
    int left;
  } cases[] = {
      {"logged on 23:50, now 00:10: 20 minutes elapsed", 1430, 0, 60, 0, 0, 10 * 60.0, 40},
      {"used and added minutes count by their size", 600, -5, 60, 3, -2, 630 * 60.0,
       30 - 5 + 3 + 2},
      {"the minute rounds to the nearest", 600, 0, 60, 0, 0, 630 * 60.0 + 31, 29},
      {"23:59:45 rounds to minute 1440", 1430, 0, 60, 0, 0, 86385.0, 50},
  };
  for (const Case& c : cases) {
    // A fresh sample for each case, with all five time fields set, so nothing carries over from
    // the case before.
    PcboardSys p = SamplePcboard();
    p.Int16(52, c.logon)
        .Int16(54, c.used)
        .Int16(61, c.allowed)
        .Int16(76, c.add76)
        .Int16(78, c.add78);
    EXPECT_EQ(ParsePcboardSys(p.bytes, c.now).caller.time_left, c.left) << c.what;
  }
}

// The level byte must be read as unsigned: 200 held in a signed char is -56. Both records are also
// tried too short, at 127 and 399 bytes, and must throw instead of giving a partial result.
TEST(Pcboard, ShortRecordsAreInputPastEnd) {
  EXPECT_THROW(ParsePcboardSys(SamplePcboard().bytes.substr(0, 127), 0), DoorError);
  std::string user(kPcboardUserSize, '\0');
  user[107] = static_cast<char>(200);
  EXPECT_EQ(PcboardSecurityLevel(user), 200);
  EXPECT_THROW(PcboardSecurityLevel(user.substr(0, 399)), DoorError);
}

// ReadDropFile on a session: the file found in the configured directory
// whatever the case of its name, and the results applied.
struct ReadDropFileTest : ::testing::Test {
  // googletest builds a new fixture for each test, so files and sessions are not shared. The
  // session belongs to the harness, and s stays null until Use is called.
  qptest::Harness h;
  Session* s = nullptr;
  void SetUp() override { std::filesystem::create_directory(h.dir() + "/bbs"); }
  void Use(int bbs_type) {
    s = &h.NewSession();
    s->SetConfiguration(qptest::SmallConfig());
    qptest::Reconfigure(*s, [&](Configuration& config) { config.bbs_type = bbs_type; });
    // FOSSIL starts switched on so that a drop file that turns it off makes a visible difference.
    qptest::Reconfigure(*s, [&](Configuration& config) { config.use_fossil = true; });
    qptest::Reconfigure(*s, [&](Configuration& config) { config.drop_file_path = "bbs\\"; });
    // The names are in DOS form with backslashes and capitals, while the tests write files such as
    // bbs/dorinfo1.def; ReadDropFile has to bring the two together.
    s->options.dorinfo_name = "bbs\\DORINFO1.DEF";
    s->options.callinfo_name = "bbs\\CALLINFO.BBS";
    s->options.pcboard_name = "bbs\\PCBOARD.SYS";
  }
};

// The added 0 is the thirteenth line, which must reach the session as FOSSIL off. The names from
// the file land in board and leave config untouched.
TEST_F(ReadDropFileTest, DorinfoReplacesTheBbsAndSysopNames) {
  std::vector<std::string> lines = DorinfoLines();
  lines.push_back("0");
  h.WriteFile("bbs/dorinfo1.def", Join(lines));
  Use(0);
  ReadDropFile(*s);
  EXPECT_EQ(s->board.bbs_name, "EXAMPLE BBS");
  EXPECT_EQ(s->board.sysop_first_name, "SAM");
  EXPECT_EQ(s->config.bbs_name, "Example BBS");  // qpdoor.qp's stays as read
  EXPECT_EQ(s->caller.first_name, "Mary");
  EXPECT_FALSE(UsesFossil(*s));
  EXPECT_EQ(DropFileName(*s), "bbs\\DORINFO1.DEF");
}

TEST_F(ReadDropFileTest, CallinfoWarnsOnceWhenTheLockedRateIsMissing) {
  std::vector<std::string> lines = CallinfoLines();
  lines.pop_back();
  h.WriteFile("bbs/callinfo.bbs", Join(lines));
  Use(1);
  ReadDropFile(*s);
  EXPECT_TRUE(s->options.caller_rate_only);
  EXPECT_EQ(s->caller.line_settings, "1200 BAUD,N,8,1");
  const std::string warning = "Warning:  Cannot lock baud rate - rate not found in CALLINFO.BBS\n";
  const std::string shown = h.LocalTranscript();
  EXPECT_NE(shown.find(warning), std::string::npos) << shown;
  // Searching again from one character past the first hit proves that there is no second warning.
  EXPECT_EQ(shown.find(warning, shown.find(warning) + 1), std::string::npos);
  EXPECT_EQ(h.CallerReceived(), "");
}

// With /N in force the code must be used, and 5 stands for no rate. RunStep reports how the step
// ended, so the test can still read the message and count the single bell afterwards.
TEST_F(ReadDropFileTest, InvalidCodeWithSlashNEndsTheDoorAtOnce) {
  std::vector<std::string> lines = CallinfoLines();
  lines[1] = "5";
  h.WriteFile("bbs/CALLINFO.BBS", Join(lines));
  Use(1);
  s->options.caller_rate_only = true;
  EXPECT_EQ(h.RunStep(ReadDropFile), qptest::Harness::End::kSessionEnd);
  EXPECT_NE(h.LocalTranscript().find("Invalid baud rate code 5 in CALLINFO.BBS\n"),
            std::string::npos)
      << h.LocalTranscript();
  EXPECT_EQ(h.console().screen().bells(), 1);
}

TEST_F(ReadDropFileTest, PcboardTakesTheLevelFromTheUsersFile) {
  h.WriteFile("bbs/pcboard.sys", SamplePcboard().bytes);
  std::string users(3 * kPcboardUserSize, ' ');
  // Record 3 starts after two whole records, and its security level is at byte 107 there, matching
  // the record number in the sample.
  users[2 * kPcboardUserSize + 107] = static_cast<char>(120);
  h.WriteFile("bbs/users", users);
  Use(2);
  // 10:30, half an hour after the sample's logon, so the expected 30 minutes do not depend on the
  // real time of day.
  h.clock().SetTime(630 * 60.0);
  ReadDropFile(*s);
  EXPECT_EQ(s->caller.security_level, 120);
  EXPECT_EQ(s->caller.time_left, 30);

  // The caller's record lies past the end of USERS.
  h.WriteFile("bbs/users", users.substr(0, 2 * kPcboardUserSize));
  EXPECT_THROW(ReadDropFile(*s), DoorError);
}

// The directory exists but holds no drop file, so the error must be the one for a missing file.
TEST_F(ReadDropFileTest, MissingDropFileIsAFileError) {
  Use(0);
  try {
    ReadDropFile(*s);
    FAIL() << "no error";
  } catch (const DoorError& e) {
    EXPECT_EQ(e.code(), platform::kFileNotFound);
  }
}

}  // namespace

namespace {

// Start-up caps the door's session by the BBS's time left.
TEST(SessionLimit, NeverMoreThanTheBbsAllows) {
  // The lower of the two values wins, and a session limit of 0 sets no limit of its own, so the 45
  // minutes of the BBS apply.
  struct Case {
    int session_limit, time_left, budget;
  } cases[] = {{0, 45, 45}, {30, 45, 30}, {60, 45, 45}};
  for (const Case& c : cases) {
    // A new harness for each case keeps files and session state from carrying over.
    qptest::Harness h;
    Configuration config = qptest::SmallConfig();
    config.bbs_type = 0;
    config.session_limit = c.session_limit;
    h.Install(config);
    std::vector<std::string> lines = DorinfoLines();
    // The port COM0 makes this a console session, which the last check of the loop confirms.
    lines[3] = "COM0";
    lines[11] = std::to_string(c.time_left);
    h.WriteFile("DORINFO1.DEF", Join(lines));
    // Must be registered before Run, which plays the whole session. The F1 press answers the
    // prompt from the sysop's side, and the run is then expected to finish as a session end.
    h.OnPrompt("Would you like instructions ([Y],N)? ", [&h] {
      h.SysopPresses({platform::Key::kF1, 0});
    });
    // ASSERT leaves the test at once, since the session's limits mean little after a run that
    // ended some other way.
    ASSERT_EQ(h.Run(""), qptest::Harness::End::kSessionEnd) << h.last_error();
    EXPECT_EQ(h.session().limits.session_minutes, c.budget) << c.session_limit;
    EXPECT_TRUE(h.session().line.console_session);
  }
}

}  // namespace
