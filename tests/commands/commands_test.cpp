// The member commands C, H, Q and I with their typed-ahead answers, run by
// Mary at the console on her own date-book entry.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/program/member_fixture.h"

namespace qptest {
namespace {

using Script = std::vector<std::pair<std::string, std::string>>;

// Both the text a script step waits for and the text counted on the screen, so it must equal the
// door's prompt to the last space.
const std::string kPrompt = "Qupido Command <?,C,D,E,I,L,M,P,Q,S,H>? ";
// Holds a line feed in the middle. It can be counted in the local transcript because line ends
// appear there as a bare \n.
const std::string kClearMenu =
    "Clear (Q)uestionnaire (who you are), P(r)ofile only, (P)references \n"
    "(what you want), (B)oth, or [E]xit? ";
const std::string kAreYouSure = "Are you sure (Y,[N])? ";
// Nine spaces, the width of each half of an answer record: characters 0 to 8 are the member's own
// answers, the rest the preferences.
const std::string kBlank(9, ' ');

// The search resumes one character after each hit, so overlapping matches count too: "aa" is found
// twice in "aaa". An empty what would match at every position, size + 1 times.
int Count(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// Fills all three parts, so a test can tell which ones a command cleared and which it left. No
// name is set here, so the builder's default has to be the name RunLocal types at logon.
Member Mary() {
  return Member().Answers(kSomeAnswers).Preferences(kSomePreferences).Profile("Likes long walks");
}

// Logs Mary on with /L and answers the prompts in order; returns the screen.
std::string RunLocal(Harness& h, const Script& script) {
  h.Answer("Enter your First Name: ", "Mary Jones\r");
  // The carriage return is added here, so scripts hold only the typed text; an empty reply is
  // Enter alone and takes the prompt's default.
  for (const auto& [prompt, reply] : script) h.Answer(prompt, reply + "\r");
  // A script has to end by leaving the program, or the run doesn't finish with kSessionEnd.
  EXPECT_EQ(h.Run("/L"), Harness::End::kSessionEnd) << h.last_error();
  // A step left over means that its prompt never came, which the end of the session alone would
  // not show.
  EXPECT_EQ(h.pending_steps(), 0u) << h.LocalTranscript();
  return h.LocalTranscript();
}

// Each row differs in how much is typed ahead. "C Q Y" carries choice and confirmation and is
// asked nothing, "C Q" is asked to confirm, and a bare "C" gets the menu, where "P Y" again
// answers both at once.
TEST(ClearCommand, ChoicesAndTypedAheadConfirmations) {
  const struct {
    const char* what;
    Script script;
    // True means the part is cleared. Choosing Q takes the profile along with the answers, while r
    // removes the profile and keeps the answers.
    bool answers, profile, preferences;
    const char* logged;  // after "Cleared ", "" = no log line
    bool asked;          // "Are you sure" was asked
    // "C X" isn't a valid choice, so the menu comes up; "Z" brings it up again and Enter leaves
    // it, which makes 2.
    int menus;           // times the clear menu was shown
  } cases[] = {
      {"C Q Y",
       {{kPrompt, "C Q Y"}},
       true,
       true,
       false,
       "Questionnaire/Personal Profile",
       false,
       0},
      {"C Q N", {{kPrompt, "C Q N"}}, false, false, false, "", false, 0},
      {"C Q then yes",
       {{kPrompt, "C Q"}, {kAreYouSure, "y"}},
       true,
       true,
       false,
       "Questionnaire/Personal Profile",
       true,
       0},
      {"C Q then default no",
       {{kPrompt, "C Q"}, {kAreYouSure, ""}},
       false,
       false,
       false,
       "",
       true,
       0},
      {"P Y at the menu",
       {{kPrompt, "C"}, {kClearMenu, "P Y"}},
       false,
       false,
       true,
       "Preferences",
       false,
       1},
      {"C B Y", {{kPrompt, "C B Y"}}, true, true, true, "Questionnaire and Preferences", false, 0},
      {"C r y", {{kPrompt, "C r y"}}, false, true, false, "Personal Profile only", false, 0},
      {"invalid then exit",
       {{kPrompt, "C X"}, {kClearMenu, "Z"}, {kClearMenu, ""}},
       false,
       false,
       false,
       "",
       false,
       2},
      {"C E", {{kPrompt, "C E"}}, false, false, false, "", false, 0},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    // A new harness for each row, since a cleared record would spoil the next one.
    Harness h;
    h.Install();
    PutMember(h, Mary());
    Script script = k.script;
    // The quit is confirmed ahead of time. A plain Q would put "Are you sure" on the screen and
    // upset the check of k.asked below.
    script.push_back({kPrompt, "Q Y"});
    const std::string screen = RunLocal(h, script);

    const std::string record = AnswerRecordAt(h, 1);
    EXPECT_EQ(record.substr(0, 9), k.answers ? kBlank : kSomeAnswers);
    EXPECT_EQ(record.substr(9), k.preferences ? kBlank : kSomePreferences);
    // Mary's profile starts at record 1; 0 means that she has none.
    EXPECT_EQ(UserAt(h, 1).profile_start, k.profile ? 0 : 1);
    // The file's first byte is the type of record 1: clearing turns the 'B' that starts a run into
    // the 'D' of a deleted one.
    EXPECT_EQ(h.ReadFile(kProfileFileName)[0], k.profile ? 'D' : 'B');
    EXPECT_EQ(UserAt(h, 1).user_status, kNewMemberStatus);  // clearing leaves the status alone

    const std::string log = h.ReadFile("qpdoor.log");
    if (*k.logged) {
      EXPECT_NE(log.find(std::string("  Mary Jones  Cleared ") + k.logged + "\r\n"),
                std::string::npos)
          << log;
    } else {
      EXPECT_EQ(log.find("Cleared"), std::string::npos) << log;
    }
    EXPECT_EQ(screen.find(kAreYouSure) != std::string::npos, k.asked) << screen;
    EXPECT_EQ(Count(screen, kClearMenu), k.menus) << screen;
    EXPECT_NE(screen.find("\n<Clear>\n"), std::string::npos);
  }
}

// With B chosen but not confirmed, the door names what will go before it asks. The whole passage
// is matched as one string, which fixes the order: questionnaire, profile, preferences.
TEST(ClearCommand, AskingShowsWhatWillBeClearedAndClearsInOrder) {
  Harness h;
  h.Install();
  PutMember(h, Mary());
  const std::string screen = RunLocal(h, {{kPrompt, "C B"}, {kAreYouSure, "Y"}, {kPrompt, "Q Y"}});
  EXPECT_NE(
      screen.find("Clear Questionnaire and Preferences\n" + kAreYouSure +
                  "Y\n"
                  "Clearing questionnaire...\nClearing profile...\nClearing preferences...\n"),
      std::string::npos)
      << screen;
}

// A full date book makes Mary a guest: nothing of hers is in any file.
TEST(GuestCommands, ClearAndHideTouchNoFile) {
  Harness h;
  Configuration c = SmallConfig();
  // One slot, taken by another member below, leaves no room for Mary.
  c.max_users = 1;
  h.Install(c);
  PutMember(h, Member().Name("Other Member").Answers(kSomeAnswers).Profile("Hello"));
  // Taken before the run, to be compared byte for byte afterwards.
  const std::string users = h.ReadFile(kUsersFileName);
  const std::string answers = h.ReadFile(kAnswersFileName);
  const std::string profiles = h.ReadFile(kProfileFileName);

  // A guest has only a profile to clear, so the Y of "C Y" is the confirmation and not a menu
  // choice. The instructions question comes before the first command prompt.
  const std::string screen = RunLocal(h, {{"Would you like instructions ([Y],N)? ", "N"},
                                          {kPrompt, "C Y"},
                                          {kPrompt, "H Y"},
                                          {kPrompt, "Q Y"}});
  EXPECT_EQ(screen.find(kClearMenu), std::string::npos);
  EXPECT_EQ(screen.find(kAreYouSure), std::string::npos);
  EXPECT_NE(screen.find("\n<Clear>\nClearing profile...\n"), std::string::npos) << screen;
  EXPECT_NE(
      screen.find(
          "\n<Hide your File>\nVisitors aren't in the date book, so there's nothing to edit.\n"),
      std::string::npos)
      << screen;
  EXPECT_EQ(h.ReadFile(kUsersFileName), users);
  EXPECT_EQ(h.ReadFile(kAnswersFileName), answers);
  EXPECT_EQ(h.ReadFile(kProfileFileName), profiles);
  const std::string log = h.ReadFile("qpdoor.log");
  // The logon is the only entry: neither the clear nor the quit confirmed ahead adds one.
  EXPECT_EQ(Count(log, "\r\n"), 1) << log;
  EXPECT_NE(log.find("  Mary Jones  GUEST User logged on\r\n"), std::string::npos) << log;
}

TEST(HideCommand, TogglesTheActiveBit) {
  const struct {
    const char* what;
    std::string answers;
    // 1536 is 1024 + 512 and the toggle flips the 1024, so hiding gives 512 and unhiding gives
    // 1536 again; the 512 has to survive both ways.
    int status;
    Script script;
    int status_after;
    const char* shown;  // "" = nothing but the title
  } cases[] = {
      {"H Y hides", kSomeAnswers, 1536, {{kPrompt, "H Y"}}, 512, "Questionnaire is now hidden\n"},
      {"H y unhides", kSomeAnswers, 512, {{kPrompt, "H y"}}, 1536, "Questionnaire is now active\n"},
      {"H N", kSomeAnswers, 1536, {{kPrompt, "H N"}}, 1536, ""},
      {"asks, default yes",
       kSomeAnswers,
       1536,
       {{kPrompt, "H"}, {"Do you wish to change it ([Y],N)? ", ""}},
       512,
       "Your file is currently not hidden\nDo you wish to change it ([Y],N)? \nQuestionnaire is "
       "now hidden\n"},
      {"asks, no",
       kSomeAnswers,
       512,
       {{kPrompt, "H"}, {"Do you wish to change it ([Y],N)? ", "n"}},
       512,
       "Your file is currently hidden\n"},
      {"nothing to hide",
       kBlank,
       1536,
       {{kPrompt, "H Y"}},
       1536,
       "You can't hide your questionnaire until you fill it out.  Use (E)dit.\n"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    Harness h;
    h.Install();
    PutMember(h, Member().Status(k.status).Answers(k.answers));
    Script script = k.script;
    script.push_back({kPrompt, "Q Y"});
    const std::string screen = RunLocal(h, script);
    EXPECT_EQ(UserAt(h, 1).user_status, k.status_after);
    // The title and the text are matched as one string, so nothing may come between them.
    EXPECT_NE(screen.find(std::string("\n<Hide your File>\n") + k.shown), std::string::npos)
        << screen;
    // Goes by the row's name: those starting with "H " typed their answer ahead and must not be
    // told the current state. Keep that prefix when renaming a row.
    if (std::string(k.what).starts_with("H ")) {
      EXPECT_EQ(screen.find("Your file is currently"), std::string::npos) << screen;
    }
    EXPECT_EQ(Count(h.ReadFile("qpdoor.log"), "\r\n"), 1);  // only "Logged on"
  }
}

// A quit confirmed ahead leaves without a "Logged off" line, while one confirmed at the question
// writes it. The rows that stay at first finally leave with "Q Y", so they expect no line either.
TEST(QuitCommand, TypedAheadOrAsked) {
  const struct {
    const char* what;
    Script script;
    bool logged_off;
    // 2 when the quit was refused, because the door comes back for another command.
    int prompts;  // command prompts shown
  } cases[] = {
      {"Q y leaves at once", {{kPrompt, "Q y"}}, false, 1},
      {"asked, yes", {{kPrompt, "Q"}, {kAreYouSure, "Y"}}, true, 1},
      {"Q N stays", {{kPrompt, "Q N"}, {kPrompt, "Q Y"}}, false, 2},
      {"asked, default no", {{kPrompt, "Q"}, {kAreYouSure, ""}, {kPrompt, "Q Y"}}, false, 2},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    Harness h;
    h.Install();
    PutMember(h, Mary());
    const std::string screen = RunLocal(h, k.script);
    EXPECT_EQ(Count(screen, kPrompt), k.prompts) << screen;
    EXPECT_NE(screen.find("\n<Quit>\n"), std::string::npos);
    EXPECT_TRUE(screen.ends_with("\nProgram is finished, returning to DOS!\n")) << screen;
    const std::string log = h.ReadFile("qpdoor.log");
    EXPECT_EQ(log.find("  Mary Jones  Logged off\r\n") != std::string::npos, k.logged_off) << log;
  }
}

TEST(InstructionsCommand, ShowsTheInstructionsFile) {
  Harness h;
  h.Install();
  PutMember(h, Mary());
  // Written with CR LF, but expected below with \n alone, as the local transcript shows line ends.
  h.WriteFile("qpinstr.doc", "Answer the questions.\r\nThen make matches.\r\n");
  const std::string screen = RunLocal(h, {{kPrompt, "I"}, {kPrompt, "Q Y"}});
  EXPECT_NE(screen.find("\n<Instructions>\n"), std::string::npos) << screen;
  EXPECT_NE(screen.find("Answer the questions.\nThen make matches.\n"), std::string::npos)
      << screen;
}

}  // namespace
}  // namespace qptest
