// The main command loop: the menu, the prompt and its parts, the dispatch.
#include <gtest/gtest.h>

#include <string>

#include "door/program/logon.h"
#include "tests/program/member_fixture.h"

namespace qptest {
namespace {

const char* const kMenu =
    "Main Commands:\r\n"
    "\r\n"
    "   C - Clear Questionnaire and/or Preferences\r\n"
    "   E - Edit your questionnaire (YOUR profile)\r\n"
    "   I - Instructions\r\n"
    "   M - Make Matches and View Matching Questionnaires\r\n"
    "   P - Edit your Preferences (What you're LOOKING for)\r\n"
    "   Q - Leave Qupido's Office (Quit)\r\n"
    "   S - Make Matches and View Names Only\r\n";
// Kept apart from kMenu because the menu shown before a prompt leaves these lines out, even for a
// caller who is offered H.
const char* const kHideLines =
    "   H - Hide or Unhide your Questionnaire\r\n"
    "       (if your questionnaire is hidden, it won't be revealed to others)\r\n";

// Mary, a member, logs on from the BBS; `lines` are typed at the command
// prompt one after the other, then Q Y.
struct LoopRun {
  Harness h;
  Configuration config = SmallConfig();
  Member member;
  int level = 50;

  // The order matters: Install lays down the files, PutMember overwrites a slot in them, and
  // RemoteCaller then reads the configuration and opens the date book. Set config, member and
  // level before the call, as later changes have no effect on the run.
  std::string Type(std::initializer_list<const char*> lines) {
    h.Install(config);
    PutMember(h, member);
    RemoteCaller(h, "MARY", "JONES", level);
    for (const char* line : lines) h.Answer("Qupido Command ", std::string(line) + "\r");
    h.Answer("Qupido Command ", "Q Y\r");
    // EXPECT and not ASSERT, because GoogleTest's ASSERT macros return without a value and do not
    // compile in a function that returns a string.
    EXPECT_EQ(h.RunStep(Logon), Harness::End::kSessionEnd) << h.last_error();
    // Nothing left over means that each typed line was asked for at a prompt of its own.
    EXPECT_EQ(h.pending_steps(), 0u);
    return h.CallerReceived();
  }
};

// H is offered when the questionnaire is optional, or when it is hidden and has answers; hidden
// with nine blanks is not enough. The sysop row has H with blank answers and a required
// questionnaire, so the level alone brings it, along with D and L.
TEST(MainLoopPrompt, PartsFollowRightsAndTheQuestionnaire) {
  const struct {
    const char* what;
    int level;
    bool required;
    std::string answers;
    int status;
    const char* prompt;
  } cases[] = {
      {"nothing to hide", 50, true, std::string(9, ' '), 1536, "<?,C,E,I,M,P,Q,S>? "},
      {"visible questionnaire", 50, true, kSomeAnswers, 1536, "<?,C,E,I,M,P,Q,S>? "},
      {"hidden questionnaire", 50, true, kSomeAnswers, 512, "<?,C,E,I,M,P,Q,S,H>? "},
      {"hidden but empty", 50, true, std::string(9, ' '), 512, "<?,C,E,I,M,P,Q,S>? "},
      {"questionnaire optional", 50, false, std::string(9, ' '), 1536, "<?,C,E,I,M,P,Q,S,H>? "},
      {"sysop level", 100, true, std::string(9, ' '), 1536, "<?,C,D,E,I,L,M,P,Q,S,H>? "},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    LoopRun run;
    run.config.questionnaire_required = k.required;
    run.member.answers = k.answers;
    run.member.status = k.status;
    run.level = k.level;
    const std::string got = run.Type({});
    EXPECT_NE(got.find(std::string(kMenu) + "\r\nQupido Command " + k.prompt), std::string::npos)
        << got;
  }
}

TEST(MainLoopMenu, QuestionMarkShowsTheMenuTwiceWithHideLinesOnce) {
  for (bool offered : {true, false}) {
    SCOPED_TRACE(offered ? "H offered" : "no H");
    LoopRun run;
    run.config.questionnaire_required = !offered;
    const std::string got = run.Type({"?"});
    // The echoed "?" is followed by the menu it asked for, with the H lines if offered, and then
    // by the plain menu that comes before the next prompt.
    const std::string expected =
        std::string("?\r\n") + kMenu + (offered ? kHideLines : "") + kMenu + "\r\nQupido Command ";
    EXPECT_NE(got.find(expected), std::string::npos) << got;
    EXPECT_EQ(got.find("   H - Hide") != std::string::npos, offered);
  }
}

// What follows the typed command line.
TEST(MainLoopDispatch, LettersCaseAndRefusedCommands) {
  const struct {
    const char* typed;
    const char* next;  // the text that follows the echo of the line
  } cases[] = {
      {"m", "\r\n<Matches>\r\n"},
      {"M N X", "\r\n<Matches>\r\n"},
      {"i", "\r\n<Instructions>\r\n"},
      {"d", kMenu},  // D and L are the sysop's
      {"L", kMenu},
      {"h", kMenu},  // H is not offered here
      {"x", kMenu},
      {"", kMenu},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(std::string("typed '") + k.typed + "'");
    LoopRun run;
    // It also keeps H out of the prompt, which the kMemberPrompt comparison below depends on.
    run.config.questionnaire_required = true;  // M refuses at once: no answers
    const std::string got = run.Type({k.typed});
    EXPECT_NE(got.find(std::string(kMemberPrompt) + k.typed + "\r\n" + k.next), std::string::npos)
        << got;
  }
}

TEST(MainLoopTime, OutOfTimeBeforeThePromptAndAfterTheAnswer) {
  {
    SCOPED_TRACE("before");
    Harness h;
    h.Install();
    PutMember(h, Member());
    RemoteCaller(h, "MARY", "JONES", 50).session_clock.minutes_left = -1;
    ASSERT_EQ(h.RunStep(Logon), Harness::End::kSessionEnd) << h.last_error();
    EXPECT_EQ(h.CallerReceived().find("Qupido Command "), std::string::npos);
  }
  {
    SCOPED_TRACE("after");
    Harness h;
    h.Install();
    PutMember(h, Member().Answers(kSomeAnswers));
    Session& s = RemoteCaller(h, "MARY", "JONES", 50);
    // The hook runs once the prompt is out, so the check before the prompt has already passed with
    // 30 minutes left. Only the check after the answer can now stop C, which would otherwise show
    // its text and touch the stored answers.
    h.OnPrompt("Qupido Command ", [&] {
      s.session_clock.minutes_left = -1;
      h.CallerTypes("C Q Y\r");
    });
    ASSERT_EQ(h.RunStep(Logon), Harness::End::kSessionEnd) << h.last_error();
    EXPECT_EQ(h.CallerReceived().find("<Clear>"), std::string::npos);
    EXPECT_EQ(AnswerRecordAt(h, 1).substr(0, 9), kSomeAnswers);
  }
}

}  // namespace
}  // namespace qptest
