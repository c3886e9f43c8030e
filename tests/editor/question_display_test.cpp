// The brief line, the full question screen and the listing.
#include "door/editor/question_display.h"

#include <gtest/gtest.h>

#include "door/core/terminal.h"
#include "door/editor/entry_points.h"
#include "tests/editor/editor_fixture.h"

namespace {

using qptest::Member;

// The display routines on the session's parts, as the editor calls them.
void Brief(Session& s, int record, int number) {
  // The parts in e belong to editor, so editor has to stay alive until the display call returns.
  // What the call works out stays in the session's own display state, which the tests read
  // afterwards.
  SessionEditor editor(s);
  AnswerEditor& e = editor.parts();
  ShowQuestionBrief(e.t, e.display, e.book, e.entry, record, number);
}
void Full(Session& s, int record, int number) {
  SessionEditor editor(s);
  AnswerEditor& e = editor.parts();
  ShowQuestionFull(e.t, e.display, e.book, e.entry, e.helpers, record, number);
}
void List(Session& s) {
  SessionEditor editor(s);
  AnswerEditor& e = editor.parts();
  ListAnswers(e.t, e.display, e.book, e.entry);
}

// Screen attributes with the background in the high four bits and the text colour in the low four:
// 0x4F is red (4) behind bright white (F).
constexpr int kCyan = 0x03, kGreen = 0x02, kLightRed = 0x0C, kWhiteOnRed = 0x4F;

// An unanswered question prints nothing unless show_unanswered is set. Chosen texts follow the
// order of the letters in the slot, not the order of the choices, so "C A" gives Classical before
// Rock. A first letter with its high bit set (0xC1 is 'A' plus 0x80) adds the MUST MATCH tag. The
// literal is split after \xC1 because the C that follows would otherwise be read as another hex
// digit.
TEST(BriefLine, ShowsChosenTextsOrTheBlankMarker) {
  struct Case {
    bool preferences;
    bool show_unanswered;
    int record, number;
    std::string slot;
    std::string shown;
    int slot_limit;
  } cases[] = {
      {false, false, 1, 1, "   ", "", 1},
      {false, true, 1, 1, "   ", "What colour are your eyes (Unanswered)\n", 1},
      {true, true, 7, 2, "   ", "Do you smoke (Don't care)\n", 3},
      {false, false, 11, 3, "C A", "Which music do you like Classical, Rock  \n", 3},
      {true, false, 11, 3,
       "\xC1"
       "C ",
       "Which music do you like Rock, Classical  (MUST MATCH)\n", 3},
  };
  for (const auto& c : cases) {
    Member m;
    m.StoreSlot(c.preferences, c.number, c.slot);
    m.s->display.preference_mode = c.preferences;
    m.s->display.show_unanswered = c.show_unanswered;
    // Starting from 4 rather than 0 shows that a printed line adds one to the count and a skipped
    // question leaves it alone.
    m.s->term.page_lines = 4;
    Brief(*m.s, c.record, c.number);
    EXPECT_EQ(m.Output(), c.shown) << c.slot;
    EXPECT_EQ(m.s->term.page_lines, c.shown.empty() ? 4 : 5) << c.slot;
    // The limit is checked only for questions that print; a skipped one promises nothing about it.
    if (!c.shown.empty()) {
      EXPECT_EQ(m.s->display.slot_limit, c.slot_limit) << c.slot;
    }
  }
}

TEST(BriefLine, MustMatchTagIsWhiteOnRed) {
  Member m;
  // 0xC2 is 'B' plus 0x80, so the slot holds B and D, Jazz and Folk, with the must-match mark on
  // its first letter.
  m.StoreSlot(true, 3,
              "\xC2"
              "D ");
  m.s->display.preference_mode = true;
  Brief(*m.s, 11, 3);
  EXPECT_EQ(m.AttrOf("Which music"), kCyan);
  EXPECT_EQ(m.AttrOf("Jazz, Folk"), kGreen);
  EXPECT_EQ(m.AttrOf("(MUST MATCH)"), kWhiteOnRed);
}

// In the second case the new line holds 5 blanks, 41 letters, the separator and 25 letters, 73
// columns in all, so c needs no further break.
TEST(BriefLine, WrapsBeforeAChoiceThatPassesColumn75) {
  const std::string a(25, 'a'), c(25, 'c');
  struct Case {
    std::string b;
    std::string shown;
  } cases[] = {
      // "Hobbies " and a reach column 35; b then ends at 75 or 76.
      {std::string(40, 'b'),
       "Hobbies " + a + ", " + std::string(40, 'b') + ", \n     " + c + "  \n"},
      {std::string(41, 'b'),
       "Hobbies " + a + ", \n     " + std::string(41, 'b') + ", " + c + "  \n"},
  };
  for (const auto& k : cases) {
    Member m(qptest::SmallConfig(), "? Hobbies\r\n3\r\n" + a + "\r\n" + k.b + "\r\n" + c + "\r\n");
    m.StoreSlot(false, 1, "ABC");
    Brief(*m.s, 1, 1);
    // The separator stays on the first line; the continuation is indented.
    EXPECT_EQ(m.Output(), k.shown);
    // The continuation counts as a line of its own, or paging would fall behind the screen.
    EXPECT_EQ(m.s->term.page_lines, 2);
  }
}

TEST(FullScreen, ClearsAndShowsChoicesWithMarks) {
  Member m;
  // Text already on the screen, which the exact comparison below would reveal if the screen were
  // not cleared first.
  SendText(*m.s, "left over", SendMode::kLine);
  m.StoreSlot(false, 3, "A  ");
  Full(*m.s, 11, 3);
  EXPECT_EQ(m.s->console.screen().Text(),
            "Question 3\n"
            "This is who you are.  Leave unanswered if question doesn't apply.\n"
            "Which music do you like:\n"
            "\n"
            "[*] Rock\n"
            "[B] Jazz\n"
            "[C] Classical\n"
            "[D] Folk");
  // The choice texts count from 0, so index 2 is choice C and index 4 lies just past the four
  // choices, where nothing may be left.
  const auto& d = m.s->display;
  EXPECT_EQ(d.choice_count, 4);
  EXPECT_EQ(d.selected_count, 1);
  EXPECT_EQ(d.slot_limit, 3);
  EXPECT_EQ(d.choice_texts[2], "Classical");
  EXPECT_TRUE(d.choice_texts[4].empty());
}

// The high bit sits on the slot's first letter only, yet it applies to the whole slot: Folk gets
// [!] as well as Jazz. A marked letter still counts as selected.
TEST(FullScreen, MustMatchChoicesAreMarkedInLightRed) {
  Member m;
  m.StoreSlot(true, 3,
              "\xC2"
              "D ");
  m.s->display.preference_mode = true;
  Full(*m.s, 11, 3);
  EXPECT_EQ(m.RowOf("Preference 3"), 1);
  EXPECT_NE(m.RowOf("This is what you're looking for.  Leave unanswered if you don't care."), 0);
  EXPECT_EQ(m.AttrOf("[A] Rock"), kGreen);
  EXPECT_EQ(m.AttrOf("[!] Jazz"), kLightRed);
  EXPECT_EQ(m.AttrOf("[C] Classical"), kGreen);
  EXPECT_EQ(m.AttrOf("[!] Folk"), kLightRed);
  EXPECT_EQ(m.s->display.selected_count, 2);
}

// The caller's side of the line is checked here, where rows end in CR LF, not the local screen.
TEST(FullScreen, AnsiCallerGetsAnEscapeClearInsteadOfAFormFeed) {
  Member m(qptest::SmallConfig(), qptest::EditorQuestionnaire(), /*remote=*/true);
  Full(*m.s, 1, 1);
  const std::string sent = m.h.CallerReceived();
  EXPECT_NE(sent.find("\x1b[2J"), std::string::npos);
  EXPECT_EQ(sent.find('\f'), std::string::npos);
  EXPECT_NE(sent.find("Question 1\r\n"), std::string::npos);
}

// Choices are picked by the letters A to Z, so the 27th and later have none. Z in the slot marks
// C26, the last one shown.
TEST(FullScreen, ShowsAtMost26Choices) {
  std::string source = "? Letters\r\n3\r\n";
  for (int i = 1; i <= 28; ++i) source += "C" + std::to_string(i) + "\r\n";
  Member m(qptest::SmallConfig(), source);
  m.StoreSlot(false, 1, "Z  ");
  Full(*m.s, 1, 1);
  const std::string out = m.Output();
  EXPECT_NE(out.find("[Y] C25\n[*] C26\n"), std::string::npos);
  EXPECT_EQ(out.find("C27"), std::string::npos);
  EXPECT_EQ(m.s->display.choice_count, 26);
  EXPECT_EQ(m.s->display.selected_count, 1);
}

// Big has seven choices and no limit of its own, so max_answers holds it to 6. Small allows 5 but
// has only three choices, which gives 3. Big fills records 1 to 8, one for the question and one
// per choice, so Small starts at record 9.
TEST(Limits, OwnLimitCappedByMaxAnswersAndByTheChoices) {
  Configuration config = qptest::SmallConfig();
  config.max_answers = 6;
  // "0" is stored as 255, no limit of its own.
  Member m(config,
           "? Big\r\n0\r\n1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n"
           "? Small\r\n5\r\nx\r\ny\r\nz\r\n");
  struct Case {
    bool preferences;
    int record, number, slot_limit;
  } cases[] = {{false, 1, 1, 6}, {false, 9, 2, 3}, {true, 1, 1, 3}, {true, 9, 2, 3}};
  for (const auto& c : cases) {
    m.s->display.preference_mode = c.preferences;
    // Both questions are blank, and Brief prints nothing for a blank answer without this.
    m.s->display.show_unanswered = true;
    Full(*m.s, c.record, c.number);
    EXPECT_EQ(m.s->display.slot_limit, c.slot_limit) << c.record << " full";
    Brief(*m.s, c.record, c.number);
    EXPECT_EQ(m.s->display.slot_limit, c.slot_limit) << c.record << " brief";
  }
}

// The pause comes after Q21, the 21st answer line, so the heading is not counted.
TEST(Listing, PausesAfterMoreThan20LinesAndStopsOnE) {
  std::string source;
  for (int i = 1; i <= 25; ++i) source += "? Q" + std::to_string(i) + "\r\n1\r\nYes\r\n";
  for (const char* reply : {"E", "\r"}) {
    Member m(qptest::SmallConfig(), source);
    m.s->display.show_unanswered = true;
    m.h.Answer("[Enter] to continue, (E) to end ", reply);
    m.h.RunStep(List);
    const std::string out = m.Output();
    // Searching backwards from position 0 can match only at the start, so the listing must open
    // with this heading.
    EXPECT_EQ(out.rfind("\nYou are:\n\nQ1 (Unanswered)\n", 0), 0u) << out;
    EXPECT_NE(out.find("Q21 (Unanswered)\n[Enter] to continue"), std::string::npos);
    // Both sides must agree: after E the next question is missing, after Enter it is there.
    EXPECT_EQ(out.find("Q22 ") == std::string::npos, reply[0] == 'E');
    EXPECT_EQ(out.find("Q25 ") == std::string::npos, reply[0] == 'E');
    // First and last match coincide, so the prompt came once; the four questions left do not fill
    // another page.
    EXPECT_EQ(out.find("[Enter] to continue"), out.rfind("[Enter] to continue"));
  }
}

}  // namespace
