// The questionnaire and preference editor at its prompt.
#include "door/editor/editor.h"

#include <gtest/gtest.h>

#include "door/datebook/entry_points.h"
#include "tests/editor/editor_fixture.h"

namespace {

using qptest::Member;

constexpr const char* kBriefOptions =
    "Questionnaire Options: \n"
    "(?)Help,[FO]rward,(BA)ckward,(ED)it screen,(LI)st file,(PR)ofile,(QU)it>? ";

bool Has(const std::string& out, const std::string& part) {
  return out.find(part) != std::string::npos;
}

TEST(Options, FullModeLineWithAndWithoutARemainingCount) {
  struct Case {
    bool preferences;
    std::string answered_q1;  // empty: a first pass
    std::string keys;
    std::string expected;
  } cases[] = {
      {false, "", "B\rQU\r",
       "Questionnaire Options:  \n"
       "(?)Help,[FO]rward,(BA)ck,(CL)ear answers,(PR)ofile,(QU)it,(RE)disp,\n"
       "or from 0 to 1 answers to this question: B\n"
       "What colour are your eyes Green  \n"
       "Questionnaire Options:  \n"
       "(?)Help,[FO]rward,(BA)ck,(CL)ear answers,(PR)ofile,(QU)it,(RE)disp: QU\n"},
      {true, "", "QU\r",
       "Preferences Options:  \n"
       "(?)Help,[FO]rward,(BA)ck,(CL)ear answers,(QU)it,(RE)disp,\n"
       "or from 0 to 3 answers to this question: QU\n"},
      {false, "A  ", "ED\rQU\r",
       "Questionnaire Options:  \n"
       "(?)Help,[FO]rward,(BA)ck,(CL)ear answers,(BR)ief,(PR)ofile,(QU)it,(RE)disp: QU\n"},
  };
  for (const auto& c : cases) {
    Member m;
    if (!c.answered_q1.empty()) m.StoreSlot(c.preferences, 1, c.answered_q1);
    m.Run(c.keys, c.preferences ? EditPreferences : EditQuestionnaire);
    const std::string out = m.Output();
    EXPECT_TRUE(Has(out, c.expected)) << out;
  }
}

TEST(Moves, FirstPassEndsInBriefModeAtQuestionOne) {
  Member m;
  m.Run("FO\rFO\rFO\rFO\rQU\r", EditQuestionnaire);
  const std::string out = m.Output();
  EXPECT_TRUE(Has(out, "Question 4\n")) << out;
  EXPECT_TRUE(Has(
      out, std::string("answers to this question: FO\n"
                       "End of questionnaire\n"
                       "You're now looking at your QUESTIONNAIRE, which tells Qupido who you are.\n"
                       "What colour are your eyes (Unanswered)\n") +
               kBriefOptions + "QU\n"))
      << out;
  EXPECT_EQ(m.s->display.current_question_number, 1);
  EXPECT_FALSE(m.s->display.first_pass);
}

TEST(Moves, EndsOfTheChainStayPut) {
  Member m;
  m.StoreSlot(false, 1, "A  ");
  m.Run("BA\rFO\rFO\rFO\rFO\rQU\r", EditQuestionnaire);
  const std::string out = m.Output();
  EXPECT_TRUE(
      Has(out, std::string(kBriefOptions) + "BA\nYou're at the first entry.\n" + kBriefOptions))
      << out;
  EXPECT_TRUE(
      Has(out, std::string(kBriefOptions) + "FO\nEnd of questionnaire\n" + kBriefOptions + "QU\n"))
      << out;
  EXPECT_EQ(m.s->display.current_question_number, 4);
  EXPECT_EQ(m.s->display.current_question_record, 16);
}

TEST(Commands, FirstTwoLettersOrAnswers) {
  struct Case {
    bool preferences;
    bool answered;  // Q1 answered "A": the editor starts in brief mode
    std::string keys;
    int question;
    std::string slot;
    std::string message;
  } cases[] = {
      {false, false, "BR\rQU\r", 1, "B  ", ""},  // no brief mode on a first pass
      {false, false, "Q\rQU\r", 1, "   ", "Q is not a correct choice."},
      {false, false, "XY\rQU\r", 1, "   ", "X is not a correct choice."},
      {true, false, "PR\rQU\r", 1, "   ", "P is not a correct choice."},
      {false, false, "FORWARD\rB\rQU\r", 2, "B  ", ""},
      {false, false, "\rB\rQU\r", 2, "B  ", ""},
      {false, false, " A\rB\rQU\r", 1, "   ", ""},  // a leading space moves on too
      {false, false, "FO\rFO\rCL A C\rQU\r", 3, "AC ", ""},
      {false, false, "FO\rFO\rFO\rB\rCL FO\rQU\r", 4, "F  ", ""},
      {false, true, "Q\rOB\rXY\rCL\rQU\r", 1, "A  ", ""},  // brief mode ignores them
      {false, true, "ED\rCL\rBR\rQU\r", 1, "   ", ""},
  };
  for (const auto& c : cases) {
    Member m;
    if (c.answered) m.StoreSlot(c.preferences, 1, "A  ");
    m.Run(c.keys, c.preferences ? EditPreferences : EditQuestionnaire);
    const std::string out = m.Output();
    EXPECT_EQ(m.StoredSlot(c.preferences, c.question), c.slot) << c.keys;
    if (c.message.empty()) {
      EXPECT_FALSE(Has(out, "is not a correct choice")) << c.keys;
    } else {
      EXPECT_TRUE(Has(out, c.message)) << c.keys;
    }
  }
}

TEST(BrokenChain, ReportedWithoutMovingOrLeavingTheFile) {
  struct Case {
    int record, prev, next;
    std::string command;
    std::string message;
  } cases[] = {
      {1, 0, 2, "FO", "Error in questionnaire file - next pointer"},    // a choice
      {1, 0, 1, "FO", "Error in questionnaire file - next pointer"},    // itself
      {1, 0, 999, "FO", "Error in questionnaire file - next pointer"},  // past the end
      {7, 3, 11, "FO", "Error in questionnaire file - prev pointer"},
      {1, 0, -1, "FO", "Internal error - question forward 1"},
      {1, 7, 7, "BA", "Error in questionnaire file - prev pointer"},
      {1, -1, 7, "BA", "Internal error - question back 1"},
      {1, 0, 2, "LI", "Error in questionnaire file - next pointer"},
      {1, 0, 999, "LI", "Error in questionnaire file - next pointer"},
  };
  for (const auto& c : cases) {
    Member m;
    m.StoreSlot(false, 1, "A  ");
    m.PatchQuestion(c.record, c.prev, c.next);
    EXPECT_EQ(m.Run(c.command + "\rQU\r", EditQuestionnaire), qptest::Harness::End::kSessionEnd);
    EXPECT_TRUE(Has(m.Output(), c.message + "\n")) << c.command << " " << c.next;
    EXPECT_EQ(m.s->display.current_question_record, 1);
    EXPECT_EQ(m.s->display.current_question_number, 1);
  }
}

TEST(Entry, GuestsAndSessionOnlyPreferences) {
  Member m;
  m.s->entry.guest = true;
  m.Run("", EditQuestionnaire);
  EXPECT_EQ(m.Output(),
            "\n<Questionnaire>\nVisitors aren't in the date book, so there's nothing to edit.\n");

  const std::string before = m.h.ReadFile(kAnswersFileName);
  m.s->entry.session_only_preferences = true;
  m.s->matches.match_count = 3;
  m.Run("A\rQU\r", EditPreferences);
  EXPECT_EQ(PreferenceSlot(LayoutOf(*m.s), m.s->entry, 1), "A  ");
  EXPECT_EQ(m.h.ReadFile(kAnswersFileName), before);
  EXPECT_FALSE(m.s->entry.session_only_preferences);
  EXPECT_EQ(m.s->matches.match_count, -1);
  const std::string log = m.h.ReadFile("qpdoor.log");
  EXPECT_TRUE(Has(log, "Entered/Edited Questionnaire"));
  EXPECT_TRUE(Has(log, "Entered/Edited Preferences"));
}

TEST(Time, ExpiredSessionEndsAtThePrompt) {
  Member m;
  m.s->session_clock.minutes_left = -1;
  EXPECT_EQ(m.Run("", EditQuestionnaire), qptest::Harness::End::kSessionEnd);
  const std::string out = m.Output();
  EXPECT_TRUE(Has(out, "Sorry Ann, but you're out of time!")) << out;
  EXPECT_FALSE(Has(out, "Options:")) << out;
}

}  // namespace
