// Start-up, the command line, local name entry and the fatal-error path.
#include "door/program/startup.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <type_traits>
#include <utility>

#include "door/core/terminal.h"
#include "door/guards/exits.h"
#include "tests/support/harness.h"

namespace {

// qpdoor.qp is read once: the door can read the configuration but not write
// it; what start-up settles goes to the session's board and limits.
static_assert(std::is_const_v<std::remove_reference_t<decltype(std::declval<Session&>().config)>>);

// A node is taken after the options but not before them: "/L 2" gives 2, while "2 /L" stays at 1.
// A path gains a closing backslash, so C:\BBS becomes C:\BBS\.
TEST(CommandLine, OptionsNodeAndPath) {
  struct Case {
    std::string line;  // as start-up hands it over: trimmed and upper-cased
    // The expected return value: true tells start-up to end, as for the unknown option /X.
    bool stop;
    bool local;
    std::string node;
    std::string door_path;
    int maintenance;
  } cases[] = {
      {"", false, false, "1", "", 0},
      {"2", false, false, "2", "", 0},
      {"12", false, false, "1", "", 0},
      {"2 /L", false, true, "1", "", 0},
      {"/L 2", false, true, "2", "", 0},
      {"/P:C:\\BBS /L 3", false, true, "3", "C:\\BBS\\", 0},
      {"/P:C:\\BBS 3", false, false, "3", "C:\\BBS\\", 0},
      {"/P", false, false, "1", "", 0},
      {"/M", false, false, "1", "", 1},
      {"/M /S", false, false, "1", "", 2},
      {"/X", true, false, "1", "", 0},
      {"/L/C", false, true, "1", "", 0},
  };
  for (const auto& c : cases) {
    qptest::Harness h;
    // A new session for each row, because the parser stores its results in the session and one
    // row's options would show up in the next.
    Session& s = h.NewSession();
    EXPECT_EQ(ParseCommandLine(s, c.line), c.stop) << c.line;
    EXPECT_EQ(s.options.local_mode, c.local) << c.line;
    EXPECT_EQ(s.options.node_text, c.node) << c.line;
    EXPECT_EQ(s.options.door_path, c.door_path) << c.line;
    EXPECT_EQ(s.options.maintenance_option, c.maintenance) << c.line;
  }
}

// An invalid option does not cut the parsing short: /X already makes the result true, yet the path
// after it is still taken and /Y is still reported, in the order typed.
TEST(CommandLine, PathIsAnnouncedAndEveryInvalidOptionReported) {
  qptest::Harness h;
  Session& s = h.NewSession();
  EXPECT_TRUE(ParseCommandLine(s, "/X /P:D:\\DOORS /Y"));
  EXPECT_EQ(h.LocalTranscript(),
            "Invalid command line parameter:  /X\n"
            "Using 'D:\\DOORS\\'\n"
            "Invalid command line parameter:  /Y\n");
}

TEST(CommandLine, HelpEndsTheDoor) {
  qptest::Harness h;
  h.Install();
  EXPECT_EQ(h.Run("/?"), qptest::Harness::End::kSessionEnd);
  std::string t = h.LocalTranscript();
  EXPECT_NE(
      t.find(
          "Qupido command syntax:\n\n[drive][path]QPDOOR [node] [/C] [/D] [/L] [/N] [/P:path]\n\n"),
      std::string::npos);
  EXPECT_NE(t.find("/S = skip daily maintenance\n"), std::string::npos);
  EXPECT_FALSE(h.FileExists("qpdoor.log"));
}

// Goes through Run because the upper-casing happens before ParseCommandLine. Reaching the name
// prompt shows that /l was taken as local mode.
TEST(CommandLine, LowerCaseOptionsAreAccepted) {
  qptest::Harness h;
  h.Install();
  h.Answer("Enter your First Name: ", "\r");  // an empty name ends the door
  EXPECT_EQ(h.Run("/l"), qptest::Harness::End::kSessionEnd);
  EXPECT_NE(h.LocalTranscript().find("Enter your First Name: "), std::string::npos);
}

TEST(Banner, NameVersionAndStatusLine) {
  qptest::Harness h;
  h.Install();
  // The screen is examined from inside the prompt, while the banner is still up. Rows and columns
  // count from 1, so 34 blanks put the Q in column 35 and 29 blanks put the P in column 30.
  h.OnPrompt("Enter your First Name: ", [&] {
    const platform::Screen& scr = h.console().screen();
    EXPECT_EQ(scr.RowText(1), std::string(34, ' ') + "QUPIDO");
    EXPECT_EQ(scr.At(1, 35).attr, 14);
    EXPECT_EQ(scr.RowText(4), std::string(29, ' ') + "Program version 0.98a");
    EXPECT_EQ(scr.At(4, 30).attr, 3);
    h.SysopPresses({platform::Key::kF1, 0});
  });
  EXPECT_EQ(h.Run("/L"), qptest::Harness::End::kSessionEnd);
  // Proves that the hook ran; if the prompt had not come, the checks inside it would have been
  // skipped without a failure.
  EXPECT_EQ(h.pending_steps(), 0u);
}

struct LocalName : ::testing::Test {
  qptest::Harness h;
  Session* s = nullptr;
  void SetUp() override {
    s = &h.NewSession();
    s->SetConfiguration(qptest::SmallConfig());
    s->options.local_mode = true;
  }
};

// EnterLocalName returns false when it has a name and true when the door should stop. John Smith
// gets sysop rights without bearing the sysop's name.
TEST_F(LocalName, FirstAndLastOnOneLine) {
  h.SysopTypes("John Smith\r");
  EXPECT_FALSE(EnterLocalName(*s));
  EXPECT_EQ(s->caller.first_name, "JOHN");
  EXPECT_EQ(s->caller.last_name, "SMITH");
  EXPECT_TRUE(s->rights.is_sysop);
  EXPECT_EQ(h.LocalTranscript().find("Last Name"), std::string::npos);
}

TEST_F(LocalName, SysopAloneIsTheAnonymousSysop) {
  h.SysopTypes("SYSOP\r");
  EXPECT_FALSE(EnterLocalName(*s));
  EXPECT_EQ(s->caller.first_name, "SYSOP");
  EXPECT_EQ(s->caller.last_name, "");
}

// The special name is matched as typed, so small letters lead to the last-name question. The empty
// reply there discards the first name as well, and the result is MARY, not SYSOP.
TEST_F(LocalName, LowerCaseSysopIsAFirstNameAndAnEmptyLastNameAsksAgain) {
  h.SysopTypes("sysop\r");
  h.Answer("Enter your Last Name: ", "\r");  // empty: start again
  h.Answer("Enter your First Name: ", "mary\r");
  h.Answer("Enter your Last Name: ", "jones\r");
  EXPECT_FALSE(EnterLocalName(*s));
  EXPECT_EQ(s->caller.first_name, "MARY");
  EXPECT_EQ(s->caller.last_name, "JONES");
}

// The leading blank ends the first name before it starts, so "John" does not count as one.
TEST_F(LocalName, EmptyFirstNameStops) {
  h.SysopTypes(" John\r");
  EXPECT_TRUE(EnterLocalName(*s));
}

TEST(FatalError, MissingConfigurationIsRecorded) {
  qptest::Harness h;
  EXPECT_EQ(h.Run("/L"), qptest::Harness::End::kSessionEnd);
  std::string t = h.LocalTranscript();
  EXPECT_NE(t.find("Fatal error 53 has occurred on line"), std::string::npos) << t;
  EXPECT_NE(t.find("Error has been recorded; please leave sysop a message re: when it happened.\n"),
            std::string::npos);
  std::string log = h.ReadFile("errors.qp");
  // Only the start of the entry is compared, so the line number after it may change. The last two
  // checks require one complete entry, closed by \r\n.
  EXPECT_EQ(log.rfind("01-31-1992 21:05:09 Error 53 at line ", 0), 0u) << log;
  EXPECT_EQ(log.substr(log.size() - 2), "\r\n");
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1);
}

TEST(FatalError, ShortConfigurationIsRecorded) {
  qptest::Harness h;
  h.WriteFile("qpdoor.qp", " 10 \r\n 3 \r\n");
  EXPECT_EQ(h.Run("/L"), qptest::Harness::End::kSessionEnd);
  EXPECT_NE(h.LocalTranscript().find("Fatal error"), std::string::npos);
  EXPECT_TRUE(h.FileExists("errors.qp"));
}

// Two failures in a row: the missing configuration raises error 53, then recording it fails. The
// second must neither hide the first message nor change how the run ends.
TEST(FatalError, UnwritableErrorLogStillEndsNormally) {
  qptest::Harness h;
  // errors.qp is a directory: appending to it fails.
  ASSERT_EQ(mkdir((h.dir() + "/errors.qp").c_str(), 0755), 0);
  EXPECT_EQ(h.Run("/L"), qptest::Harness::End::kSessionEnd);
  EXPECT_NE(h.LocalTranscript().find("Fatal error 53"), std::string::npos);
}

// The same installation fails in both runs. With /D the error reaches the caller of Run and is not
// recorded; without it the error is handled and logged. The first file check must come before the
// second run, which creates errors.qp.
TEST(FatalError, DebugModeLetsTheFailureThrough) {
  qptest::Harness h;
  h.Install();  // a Wildcat! installation without its CALLINFO.BBS
  EXPECT_EQ(h.Run("/D"), qptest::Harness::End::kError);
  EXPECT_FALSE(h.FileExists("errors.qp"));
  EXPECT_EQ(h.Run(""), qptest::Harness::End::kSessionEnd);
  EXPECT_TRUE(h.FileExists("errors.qp"));
}

}  // namespace
