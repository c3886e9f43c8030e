// Answer letters applied to a question's slot, word by word.
#include "door/editor/answer_entry.h"

#include <gtest/gtest.h>

#include "door/core/terminal.h"
#include "door/editor/entry_points.h"
#include "door/editor/question_display.h"
#include "tests/editor/editor_fixture.h"

namespace {

using qptest::Member;

// Shows question (record, number) in full, as the editor does before it
// takes answers.
void ShowInFull(Member& m, bool preferences, int record, int number) {
  auto& d = m.s->display;
  d.preference_mode = preferences;
  d.show_unanswered = true;
  d.current_question_record = record;
  d.current_question_number = number;
  SessionEditor editor(*m.s);
  AnswerEditor& e = editor.parts();
  ShowQuestionFull(e.t, d, e.book, e.entry, e.helpers, record, number);
  m.Output();
}

void Type(Member& m, std::string_view line) {
  SplitWords(line, m.s->term.input_words);
  SessionEditor editor(*m.s);
  AnswerEditor& e = editor.parts();
  if (Upper(Trimmed(m.s->term.input_words[0])) == "CL") {
    ClearQuestion(e.t, e.display, e.book, e.entry, e.matches);
  } else {
    EnterAnswers(e.t, e.display, e.book, e.entry, e.matches, 1);
  }
}

TEST(Preferences, LinesTypedOneAfterAnother) {
  Member m;
  ShowInFull(m, true, 1, 1);  // choices A-E, slot_limit 3
  struct Case {
    std::string line;
    std::string slot;
    std::string shown;
  } cases[] = {
      {"A C", "AC ", "What colour are your eyes Blue, Brown  \n"},
      {"/B",
       "\xC1"
       "CB",
       "What colour are your eyes Blue, Brown, Green  (MUST MATCH)\n"},
      {"D",
       "\xC1"
       "CB",
       "You can't put any more answers here.\n"},
      {".C", "ACB", "What colour are your eyes Blue, Brown, Green  \n"},
      {"CL E", "E  ", "What colour are your eyes Hazel  \n"},
  };
  for (const auto& c : cases) {
    m.s->matches.match_count = 7;
    Type(m, c.line);
    EXPECT_EQ(m.StoredSlot(true, 1), c.slot) << c.line;
    EXPECT_EQ(m.Output(), c.shown) << c.line;
    EXPECT_EQ(m.s->matches.match_count, c.line == "D" ? 7 : -1) << c.line;
  }
}

TEST(Preferences, PrefixesOnAFullOrMarkedSlot) {
  Configuration config = qptest::SmallConfig();
  config.max_preferences = 2;
  struct Case {
    std::string before, line, after, shown;
  } cases[] = {
      {"AB", "/C", "AB", "You can't put any more answers here.\n"},
      // A is taken out and put back, and the whole preference is MUST MATCH.
      {"AB", "/A",
       "\xC1"
       "B",
       "What colour are your eyes Blue, Green  (MUST MATCH)\n"},
      {"\xC2 ", ".A", "BA", "What colour are your eyes Green, Blue  \n"},
      // A repeated letter keeps its place and the mark of the preference.
      {"\xC1"
       "B",
       "A",
       "\xC1"
       "B",
       "What colour are your eyes Blue, Green  (MUST MATCH)\n"},
      {"AB", "/", "AB", "What colour are your eyes Blue, Green  \n"},
      {"  ", "b", "B ", "What colour are your eyes Green  \n"},
      {"  ", "A  B", "A ", "What colour are your eyes Blue  \n"},
  };
  for (const auto& c : cases) {
    Member m(config);
    m.StoreSlot(true, 1, c.before);
    ShowInFull(m, true, 1, 1);
    Type(m, c.line);
    EXPECT_EQ(m.StoredSlot(true, 1), c.after) << c.line;
    EXPECT_EQ(m.Output(), c.shown) << c.line;
  }
}

TEST(Questionnaire, LettersRepeatsAndBadWords) {
  struct Case {
    std::string line, after, shown;
  } cases[] = {
      {"a b a", "AB ", "Which music do you like Rock, Jazz  \n"},
      {"/a", "   ", "/ is not a correct choice.\nWhich music do you like (Unanswered)\n"},
      {"E x", "   ",
       "E is not a correct choice.\nX is not a correct choice.\nWhich music do you like "
       "(Unanswered)\n"},
      // Earlier letters of the line stay stored; the rest is not looked at.
      {"A B C D E", "ABC", "You can't put any more answers here.\n"},
  };
  for (const auto& c : cases) {
    Member m;
    ShowInFull(m, false, 11, 3);  // choices A-D, limit 3
    Type(m, c.line);
    EXPECT_EQ(m.StoredSlot(false, 3), c.after) << c.line;
    EXPECT_EQ(m.Output(), c.shown) << c.line;
    EXPECT_EQ(m.StoredSlot(true, 3), "   ") << c.line;
  }
}

}  // namespace
