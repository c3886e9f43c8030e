// The menu a locked-out sysop gets, and the refusal for everyone else.
#include <gtest/gtest.h>

#include "door/core/log.h"
#include "door/datebook/entry_points.h"
#include "door/guards/sysop_keys.h"
#include "tests/guards/keys_fixture.h"
#include "tests/program/member_fixture.h"

namespace qptest {
namespace {

// Serves both as the cue for scripted answers and as the proof that the menu came up, so it has to
// match the door's text to the character.
constexpr const char* kMenuPrompt = "Sysop Functions (?,E,L,[Q])? ";
constexpr const char* kHelp =
    "You are locked out of the matchmaker, but you have access to the Sysop\r\n"
    "functions (E)ditor and (L)ist caller log, or [Q]uit.\r\n\r\n";
constexpr const char* kGoodbye = "\r\nReturning to Example BBS (10-20 seconds)...\r\n";

// Searches again one character past each hit, so overlapping hits count too: "aa" is found twice
// in "aaa".
int Count(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST(LockedOutLogon, SysopGetsTheMenuAndAMemberIsTurnedAway) {
  const struct {
    const char* first;
    const char* last;
    const char* member;  // as stored
    std::string shown;
    // Null where no particular log line is demanded; the check that nobody was "Logged on" holds
    // for both cases.
    const char* logged;
  } cases[] = {
      {"SAM", "SYSOP", "Sam Sysop", std::string(kHelp) + kMenuPrompt + "\r\n" + kGoodbye, nullptr},
      {"MARY", "JONES", "Mary Jones",
       std::string("\r\nSorry Mary, you have been denied access to Qupido.\r\n") + kGoodbye,
       "Locked-out user attempted access!"},
  };
  for (const auto& c : cases) {
    Harness h;
    h.Install();
    PutMember(h, Member().Name(c.member).Status(kQuestionnaireActive));
    RemoteCaller(h, c.first, c.last, 10);
    // Enter takes the default, [Q]uit. Mary is refused before any menu, so her answer is never
    // used and the test makes no claim about pending steps.
    h.Answer(kMenuPrompt, "\r");
    ASSERT_EQ(h.RunStep([](Session& x) { Logon(x); }), Harness::End::kSessionEnd) << h.last_error();
    const std::string got = h.CallerReceived();
    // Only the tail is compared, so text sent earlier in the logon is free to vary, apart from the
    // "Welcome" ruled out next.
    EXPECT_TRUE(got.ends_with(c.shown)) << got;
    EXPECT_EQ(got.find("Welcome"), std::string::npos);
    // A run that logs nothing may leave no file; the empty string then still passes the "Logged
    // on" check.
    const std::string log = h.FileExists("qpdoor.log") ? h.ReadFile("qpdoor.log") : "";
    if (c.logged) {
      EXPECT_NE(log.find(c.logged), std::string::npos) << log;
    }
    EXPECT_EQ(log.find("Logged on"), std::string::npos) << log;
  }
}

// Sysop rights count only together with the sysop's name or a local session: Mary with is_sysop on
// a remote line is refused, and so is a local logon without is_sysop.
TEST(LockedOutMenuTest, OnlyTheSysopByNameOrAtTheConsoleCounts) {
  const struct {
    const char* what;
    const char* first;
    const char* last;
    bool local_mode, console_session, is_sysop;
    bool menu;
  } cases[] = {
      {"anonymous sysop", "Sysop", "", false, false, true, true},
      {"/L session", "Mary", "Jones", true, false, true, true},
      {"sysop level alone", "Mary", "Jones", false, false, true, false},
      {"local logon at the BBS", "Mary", "Jones", true, true, false, false},
  };
  for (const auto& c : cases) {
    Harness h;
    h.Install();
    h.ConnectCaller();
    Session& s = h.NewSession();
    s.SetConfiguration(ReadConfiguration(h.files()));
    // LockedOutMenu is called directly, without Logon, so the session fields it depends on are
    // filled in by hand.
    NormaliseName(s.board.sysop_first_name);
    NormaliseName(s.board.sysop_last_name);
    s.caller.first_name = c.first;
    s.caller.last_name = c.last;
    s.options.local_mode = c.local_mode;
    s.line.console_session = c.console_session;
    s.line.port_open = !c.local_mode;
    s.rights.is_sysop = c.is_sysop;
    // Enter is typed ahead on both keyboards; only a menu reads it.
    h.CallerTypes("\r");
    h.SysopTypes("\r");
    ASSERT_EQ(h.RunStep([](Session& x) { LockedOutMenu(x); }), Harness::End::kSessionEnd)
        << c.what << ": " << h.last_error();
    // The local transcript serves remote and local cases alike; in the local ones the caller's
    // port is closed.
    const std::string shown = h.LocalTranscript();
    EXPECT_EQ(shown.find(kMenuPrompt) != std::string::npos, c.menu) << c.what << "\n" << shown;
    // Menu and refusal exclude each other: each case must show exactly one of them.
    EXPECT_EQ(shown.find("you have been denied access") != std::string::npos, !c.menu) << c.what;
  }
}

using LockedOutSysop = KeysTest;

TEST_F(LockedOutSysop, MenuEntries) {
  // The fixture's caller is Mary Jones, who would be refused on this remote line even with
  // is_sysop, so she is renamed to match the board's sysop.
  s->caller.first_name = "Sam";
  s->caller.last_name = "Sysop";
  s->rights.is_sysop = true;
  OpenDateBook(BookOf(*s), s->entry, s->matches);
  h.Answer(kMenuPrompt, "?\r");
  h.Answer(kMenuPrompt, "x\r");
  h.Answer(kMenuPrompt, "e\r");
  h.Answer("Password: ", "wrong\r");
  // Lower case and surrounding blanks must be accepted as the L command.
  h.Answer(kMenuPrompt, " l \r");
  // Declining the deletion is what lets the log file still exist at the end.
  h.Answer("Delete this file ([Y],N)? ", "n\r");
  h.Answer(kMenuPrompt, "\r");
  ASSERT_EQ(h.RunStep([](Session& x) { LockedOutMenu(x); }), Harness::End::kSessionEnd)
      << h.last_error();
  EXPECT_EQ(h.pending_steps(), 0u);

  const std::string got = h.CallerReceived();
  // Once on entry and once for "?"; the unknown "x" brings back the prompt without the help.
  EXPECT_EQ(Count(got, kHelp), 2);
  EXPECT_EQ(Count(got, "\r\n? = Help!\r\n"), 1);
  // The editor refused the password and came back; the listing shows its log line.
  const size_t refused = got.find("Invalid password given!");
  ASSERT_NE(refused, std::string::npos);
  EXPECT_NE(got.find("Invalid editor password", refused), std::string::npos);
  EXPECT_TRUE(h.FileExists("qpdoor.log"));
  EXPECT_TRUE(got.ends_with(std::string(kMenuPrompt) + "\r\n" + kGoodbye)) << got;
}

}  // namespace
}  // namespace qptest
