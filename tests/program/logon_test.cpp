// Who the logon lets in, as what, and what it writes on the way.
#include "door/program/logon.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "tests/program/member_fixture.h"

namespace qptest {
namespace {

int Count(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// The indent is 40 less half the length, with a half going to the even neighbour: length 3 gives
// 1.5, taken as 2, so 38 blanks, and length 5 gives 2.5, also taken as 2. Length 81 gives 40.5,
// taken as 40, so there is no indent.
TEST(CentredTest, PadsToTheMiddleWithHalvesToEven) {
  const struct {
    size_t length;
    size_t spaces;
  } cases[] = {
      {20, 30},  // "Qupido version 0.98a"
      {0, 40},  {1, 40}, {3, 38}, {5, 38}, {11, 34}, {79, 0}, {80, 0}, {81, 0},
  };
  for (const auto& c : cases) {
    const std::string text(c.length, 'x');
    EXPECT_EQ(Centred(text), std::string(c.spaces, ' ') + text) << "length " << c.length;
  }
}

// The rows pin the order of the checks. Level 20 is above access_level 10 yet refused, so the deny
// list comes before that comparison; level 5 is below 10 yet admitted, so the allow list does too.
// An allow match does not settle the rank: 150 is listed and still compared with sysop_level 100.
TEST(CheckLevelTest, AllowListFirstThenDenyThenAccessThenSysop) {
  Configuration c;
  c.allow_levels = {5, 50, 150, 0, 0, 0, 0, 0, 0, 0};
  c.deny_levels = {50, 20, 0, 0, 0, 0, 0, 0, 0, 0};
  c.access_level = 10;
  c.sysop_level = 100;
  const struct {
    int level;
    Admission expected;
  } cases[] = {
      {50, Admission::kAdmitted},  // in both lists: the allow list wins
      {5, Admission::kAdmitted},   // allowed below access_level
      {150, Admission::kSysop},    // allowed, and the sysop level still applies
      {10, Admission::kAdmitted},  // equal to access_level
      {99, Admission::kAdmitted}, {100, Admission::kSysop},  // equal to sysop_level
      {20, Admission::kRefused},                             // denied
      {9, Admission::kRefused},                              // below access_level
      {0, Admission::kRefused},  // a 0 entry in the allow list matches nothing
  };
  for (const auto& k : cases) EXPECT_EQ(CheckLevel(c, k.level), k.expected) << "level " << k.level;
}

// Level 0 meets an access_level of 0, so a refusal here could come only from a blank deny entry
// being taken for level 0.
TEST(CheckLevelTest, ZeroDenyEntryMatchesNothing) {
  Configuration c;
  c.access_level = 0;
  c.sysop_level = 100;
  EXPECT_EQ(CheckLevel(c, 0), Admission::kAdmitted);
}

// The logon of a caller from the BBS, for members and new callers.
struct LevelCase {
  const char* what;
  int level;
  bool member;         // already in the date book
  int status;          // the member's user_status
  const char* shown;   // a text the caller must receive
  const char* logged;  // a log line the logon writes ("" = none checked)
  bool welcome;        // reaches the welcome and the main loop
  const char* prompt;  // expected command prompt when welcomed
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// LevelCase; without it a failing row would be printed as raw bytes.
void PrintTo(const LevelCase& k, std::ostream* os) { *os << k.what; }

class LogonLevels : public ::testing::TestWithParam<LevelCase> {};

// Admitted and refused callers both end in kSessionEnd, so the end of the run does not tell them
// apart. The outcome is read from the text the caller received, the log, and slot 1 of the users
// file.
TEST_P(LogonLevels, AdmitsOrRefuses) {
  const LevelCase& k = GetParam();
  Harness h;
  Configuration c = SmallConfig();
  c.allow_levels = {5, 50, 0, 0, 0, 0, 0, 0, 0, 0};
  c.deny_levels = {50, 20, 0, 0, 0, 0, 0, 0, 0, 0};
  c.access_level = 10;
  // Higher than access_level, so that the two limits can be told apart: a member at level 10 gets
  // in, while a new caller at 25 passes 10 but not 30.
  c.new_user_level = 30;
  c.sysop_level = 100;
  c.questionnaire_required = true;  // no H in a member's prompt
  h.Install(c);
  if (k.member) PutMember(h, Member().Status(k.status));
  RemoteCaller(h, "MARY", "JONES", k.level);
  if (!k.member) h.Answer("Would you like instructions ([Y],N)? ", "N\r");
  // A refused caller does not get as far as this prompt and the answer stays queued, so this test
  // does not check for pending steps.
  h.Answer("Qupido Command ", "Q Y\r");
  ASSERT_EQ(h.RunStep(Logon), Harness::End::kSessionEnd) << h.last_error();

  const std::string got = h.CallerReceived();
  const std::string log = h.ReadFile("qpdoor.log");
  EXPECT_NE(got.find(k.shown), std::string::npos) << got;
  if (*k.logged) {
    EXPECT_NE(log.find(std::string("  Mary Jones  ") + k.logged + "\r\n"), std::string::npos)
        << log;
  }
  EXPECT_EQ(got.find("Welcome, Mary!  Type '?' for a list of commands.") != std::string::npos,
            k.welcome)
      << got;
  // A welcomed member is logged once in these words. A welcomed new caller has "NEW user logged
  // on" instead, which this search misses because of its small l.
  EXPECT_EQ(Count(log, "  Logged on\r\n"), k.welcome && k.member ? 1 : 0) << log;
  if (k.welcome) {
    EXPECT_NE(got.find(std::string("\r\n") + k.prompt), std::string::npos) << got;
  }
  // Only an admitted new caller gets a record.
  const bool added = !k.member && k.welcome;
  // For a refused new caller slot 1 must still be blank, so no record may be written before the
  // level check has passed.
  EXPECT_EQ(UserAt(h, 1).TrimmedName(), k.member || added ? "Mary Jones" : "");
  EXPECT_EQ(got.find("Would you like instructions") != std::string::npos, added) << got;
}

const char* const kRefusedText = "\r\nSorry Mary, but you don't have an appointment.\r\n";
const char* const kRefusedLog = "Access denied due to insufficient security level!";

// Level 50 with status 1536 is welcomed and with 1024 is not, so that refusal comes from the
// status and not from the level.
INSTANTIATE_TEST_SUITE_P(
    Matrix, LogonLevels,
    ::testing::Values(
        LevelCase{"allowed and denied", 50, true, 1536, "Welcome", "Logged on", true,
                  kMemberPrompt},
        LevelCase{"allowed below access", 5, true, 1536, "Welcome", "Logged on", true,
                  kMemberPrompt},
        LevelCase{"equal to access", 10, true, 1536, "Welcome", "Logged on", true, kMemberPrompt},
        LevelCase{"equal to sysop level", 100, true, 1536, "Welcome", "Logged on", true,
                  kSysopPrompt},
        LevelCase{"denied", 20, true, 1536, kRefusedText, kRefusedLog, false, ""},
        LevelCase{"below access", 9, true, 1536, kRefusedText, kRefusedLog, false, ""},
        LevelCase{"new caller below new-user level", 25, false, 0,
                  "\r\nSorry Mary, but you are not a member here.\r\n",
                  "Attempted new user with insufficient security!", false, ""},
        LevelCase{"new caller", 30, false, 0,
                  "\r\nAdding Mary Jones to Qupido's date book...\r\n"
                  "Remember to visit at least once every 30 days or your file will\r\n"
                  "be deleted.\r\n",
                  "NEW user logged on", true, kMemberPrompt},
        LevelCase{"locked-out member", 50, true, 1024, "", "", false, ""}),
    [](const auto& info) {
      // GoogleTest accepts only letters, digits and underscores in these names and needs them
      // unique, so two rows must not differ in punctuation alone. "new caller" becomes new_caller.
      std::string n = info.param.what;
      for (char& ch : n)
        if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return n;
    });

// Names that make the caller the sysop, and the name the date book gets.
TEST(LogonNames, SysopByNameAnonymousOrNot) {
  const struct {
    bool anonymous;
    const char* first;
    const char* last;
    const char* stored;
    bool sysop;
  } cases[] = {
      {true, "SAM", "SYSOP", "Sysop", true},    // shown and stored as "Sysop"
      {false, "SYSOP", "", "Sam Sysop", true},  // the configured names instead
      {false, "SAM", "SYSOP", "Sam Sysop", true},
      {true, "SYSOP", "", "Sysop", true},
      // "Sysop" with a last name is an ordinary caller.
      {false, "SYSOP", "JONES", "", false},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(std::string(k.first) + " " + k.last + (k.anonymous ? " anonymous" : ""));
    Harness h;
    Configuration c = SmallConfig();
    c.sysop_anonymous = k.anonymous;
    c.deny_levels[0] = 10;  // the level checks would refuse the caller
    h.Install(c);
    RemoteCaller(h, k.first, k.last, 10);
    // No member was put in the date book, so even the sysop arrives as a new caller, is asked this
    // question and is added to the users file.
    h.Answer("Would you like instructions ([Y],N)? ", "N\r");
    h.Answer("Qupido Command ", "Q Y\r");
    ASSERT_EQ(h.RunStep(Logon), Harness::End::kSessionEnd) << h.last_error();
    EXPECT_EQ(h.session().rights.is_sysop, k.sysop);
    EXPECT_EQ(UserAt(h, 1).TrimmedName(), k.stored);
    const std::string got = h.CallerReceived();
    EXPECT_EQ(got.find(kSysopPrompt) != std::string::npos, k.sysop) << got;
    if (std::string(k.stored) == "Sysop") {
      EXPECT_NE(h.ReadFile("qpdoor.log").find("  Sysop   NEW user logged on\r\n"),
                std::string::npos);
    }
  }
}

// A full date book: a guest when the questionnaire is not required, else refused.
TEST(LogonFullDateBook, GuestWhenQuestionnaireNotRequired) {
  Harness h;
  Configuration c = SmallConfig();
  c.max_users = 1;
  h.Install(c);
  PutMember(h, Member().Name("Other Member"));
  // Taken after the member is written and before the logon, so the comparison at the end catches a
  // guest visit that changes even one byte of the file.
  const std::string users_before = h.ReadFile(kUsersFileName);
  RemoteCaller(h, "MARY", "JONES", 50);
  h.Answer("Would you like instructions ([Y],N)? ", "N\r");
  h.Answer("Qupido Command ", "Q Y\r");
  ASSERT_EQ(h.RunStep(Logon), Harness::End::kSessionEnd) << h.last_error();

  EXPECT_TRUE(h.session().entry.guest);
  EXPECT_NE(h.CallerReceived().find(
                "\r\nQupido's date book is full.\r\n"
                "Tell Sam to make some room.  In the meantime, however,\r\n"
                "you can visit Qupido as a guest, and match yourself against those\r\n"
                "on file.\r\n"),
            std::string::npos);
  const std::string log = h.ReadFile("qpdoor.log");
  EXPECT_NE(log.find("  Mary Jones  GUEST User logged on\r\n"), std::string::npos);
  EXPECT_EQ(log.find("Logged on"), std::string::npos) << log;
  EXPECT_EQ(h.ReadFile(kUsersFileName), users_before);
}

TEST(LogonFullDateBook, RefusedWhenQuestionnaireRequired) {
  Harness h;
  Configuration c = SmallConfig();
  c.max_users = 1;
  // The one setting that turns the guest visit of the test above into a refusal. No answers are
  // queued, since the refused caller is asked nothing.
  c.questionnaire_required = true;
  h.Install(c);
  PutMember(h, Member().Name("Other Member"));
  RemoteCaller(h, "MARY", "JONES", 50);
  ASSERT_EQ(h.RunStep(Logon), Harness::End::kSessionEnd) << h.last_error();

  const std::string got = h.CallerReceived();
  EXPECT_NE(got.find("\r\nSorry Mary, but Qupido's date book is full.\r\n"
                     "Ask Sam to make some room so you can join later.\r\n"),
            std::string::npos);
  EXPECT_EQ(got.find("Welcome"), std::string::npos);
  EXPECT_NE(h.ReadFile("qpdoor.log").find("  Mary Jones  Insufficient space for new user!\r\n"),
            std::string::npos);
  EXPECT_FALSE(h.session().entry.guest);
}

// A fresh installation at the console: the whole first visit of a new member.
TEST(LogonLocal, NewMemberFirstVisit) {
  Harness h;
  h.Install();
  h.WriteFile("qpprelog.doc", "Before the logon\r\n");
  h.WriteFile("qpinstr.doc", "How Qupido works\r\n");
  h.WriteFile("qp-open.doc", "News of the day\r\n");
  h.Answer("Enter your First Name: ", "John Smith\r");
  // An empty line takes the bracketed default, Y, which is why the text of qpinstr.doc is expected
  // below. The quit question defaults to N, so there Y has to be typed.
  h.Answer("Would you like instructions ([Y],N)? ", "\r");
  h.Answer("Qupido Command <?,C,D,E,I,L,M,P,Q,S,H>? ", "Q\r");
  h.Answer("Are you sure (Y,[N])? ", "Y\r");
  ASSERT_EQ(h.Run("/L"), Harness::End::kSessionEnd) << h.last_error();

  const std::string screen = h.LocalTranscript();
  const std::string in_order[] = {
      "Before the logon\n",
      "\n" + std::string(30, ' ') + "Qupido version 0.98a\n" + std::string(34, ' ') +
          "Example BBS\n",
      "\nAdding John Smith to Qupido's date book...\n"
      "Remember to visit at least once every 30 days or your file will\n"
      "be deleted.\n",
      "Would you like instructions ([Y],N)? ",
      "How Qupido works\n",
      "News of the day\n",
      "\nWelcome, John!  Type '?' for a list of commands.\n",
      "Main Commands:\n\n   C - Clear Questionnaire and/or Preferences\n",
      "   S - Make Matches and View Names Only\n\nQupido Command <?,C,D,E,I,L,M,P,Q,S,H>? ",
      "\nProgram is finished, returning to DOS!\n",
  };
  // The search goes on from the end of the last match, so a text that appears too early counts as
  // missing.
  size_t at = 0;
  for (const std::string& text : in_order) {
    const size_t found = screen.find(text, at);
    ASSERT_NE(found, std::string::npos) << "missing or out of order: " << text << "\n" << screen;
    at = found + text.size();
  }

  const std::string record = h.ReadFile(kUsersFileName).substr(0, kUserRecordLength);
  // The name is filled to 30 bytes with blanks, then come 4 bytes and 14 zeros, 48 in all. Read
  // low byte first, 00 06 is 1536. The length 4 is spelled out because the string would otherwise
  // stop at its first zero byte.
  EXPECT_EQ(record, "John Smith" + std::string(20, ' ') + std::string("\x00\x06\x00\x00", 4) +
                        std::string(14, '\0'));
  const std::string log = h.ReadFile("qpdoor.log");
  EXPECT_EQ(log.rfind("01-31-1992 ", 0), 0u) << log;
  EXPECT_NE(log.find("  John Smith  NEW user logged on\r\n"), std::string::npos) << log;
  EXPECT_EQ(log.find("  Logged on"), std::string::npos) << log;
}

}  // namespace
}  // namespace qptest
