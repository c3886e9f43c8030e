/*
 * Shows questions with the caller's answers, as one wrapped line or as a full screen of lettered
 * choices. Both forms read the answers again, take the slot that preference_mode picks and match
 * its letters by position to the choice records behind the question: A is the first record after
 * it, B the second. The counts and the limit found on the way are left in DisplayState.
 * ListAnswers follows the next_question pointers from record 1 and prints the one-line form,
 * pausing between questions when a page has filled.
 */
#include "door/editor/question_display.h"

#include <algorithm>

#include "door/core/terminal.h"
#include "door/editor/slots.h"
#include "platform/pc_colours.h"

namespace {

constexpr int kWrapColumn = 75;
constexpr int kMaxChoices = 26;

// Choice records directly after the question, within the file.
int CountChoices(const QuestionFile& questions, int question_record) {
  const int records = questions.records();
  int count = 0;
  // For a question at record 10 with choices at 11 to 14 this gives 4; the first record that is no
  // choice, or the end of the file, stops it.
  for (int r = question_record + 1; r >= 1 && r <= records; ++r) {
    if (!questions.Read(r).is_choice()) break;
    ++count;
  }
  return count;
}

}  // namespace

void ShowQuestionBrief(Terminal& t, DisplayState& d, DateBook book, CallerEntry& entry,
                       int question_record, int question_number) {
  const QuestionFile questions = Questions(book);
  d.choice_count = CountChoices(questions, question_record);
  const QuestionnaireRecord question = questions.Read(question_record);
  std::string text = ItemText(question);
  if (!text.empty()) text += ' ';
  d.slot_limit = QuestionLimit(d, book.shape.answers, question);

  d.selected_count = 0;
  ReadAnswers(book, entry);
  const std::string slot = FieldSlot(book.shape.answers, d, entry, question_number);
  // Leaves before any output, so a skipped question adds nothing to page_lines.
  if (IsBlank(slot) && !d.show_unanswered) return;

  t.Colour(pc::kCyan, pc::kBlack);
  t.Prompt(text);
  t.Colour(pc::kGreen, pc::kBlack);
  const std::string tag = HasMustMatch(slot) ? "(MUST MATCH)" : "";

  int column = static_cast<int>(text.size());
  for (char byte : slot) {
    // The MUST MATCH bit sits on top of the first letter: 0xC1 becomes 0x41, 'A'. The spaces that
    // pad the slot fall out at the next test.
    const char letter = static_cast<char>(byte & 0x7F);
    if (letter < 'A' || letter > 'Z') continue;
    const std::string choice = ItemText(questions.Read(question_record + (letter - 'A' + 1)));
    if (d.selected_count > 0) {
      t.Prompt(", ");
      column += 2;
    }
    // At column 70 a choice of 5 characters ends at 75 and stays; one of 6 moves to a new line
    // behind five spaces. The comma is already out and counted, so it ends the old line. The extra
    // line is added to page_lines for the pause in ListAnswers.
    if (column + static_cast<int>(choice.size()) > kWrapColumn) {
      t.Line("");
      t.Prompt("     ");
      column = 5;
      ++t.page_lines();
    }
    t.Prompt(choice);
    column += static_cast<int>(choice.size());
    ++d.selected_count;
  }

  if (d.selected_count > 0) {
    t.Send("  ", SendMode::kEcho);
    t.Colour(pc::kWhite, pc::kRed);
    t.Send(tag, SendMode::kEcho);
  } else {
    t.Colour(pc::kBrown, pc::kBlack);
    t.Send(d.preference_mode ? "(Don't care)" : "(Unanswered)", SendMode::kEcho);
  }
  t.Colour(pc::kBrown, pc::kBlack);
  t.Line("");
  ++t.page_lines();
  // No more letters can be picked than there are choices: a limit of 5 with 3 choices becomes 3.
  d.slot_limit = std::min(d.slot_limit, d.choice_count);
}

void ShowQuestionFull(Terminal& t, DisplayState& d, DateBook book, CallerEntry& entry,
                      EditorHelpers& helpers, int question_record, int question_number) {
  d.selected_count = 0;
  ReadAnswers(book, entry);
  std::string slot = FieldSlot(book.shape.answers, d, entry, question_number);
  // The loop below fills in only the choices it finds, so texts of an earlier question with more
  // choices would otherwise remain.
  for (auto& choice_text : d.choice_texts) choice_text.clear();

  const QuestionFile questions = Questions(book);

  const QuestionnaireRecord question = questions.Read(question_record);
  const std::string text = ItemText(question);
  d.slot_limit = QuestionLimit(d, book.shape.answers, question);
  const char* heading = d.preference_mode ? "Preference" : "Question";

  std::string prefix;
  if (!helpers.ClearScreen()) prefix = "\f";
  t.Colour(pc::kBlue, pc::kBlack);
  t.Line(prefix + heading + NumberText(question_number));
  t.Colour(pc::kYellow, pc::kBlack);
  t.Line(d.preference_mode ? "This is what you're looking for.  Leave unanswered if you don't care."
                           : "This is who you are.  Leave unanswered if question doesn't apply.");
  if (!text.empty()) {
    t.Colour(pc::kCyan, pc::kBlack);
    t.Line(text + ":" + kCrLf);
  }

  std::string mark = "*";
  int chosen_colour = pc::kLightCyan;
  if (HasMustMatch(slot)) {
    mark = "!";
    chosen_colour = pc::kLightRed;
    // With the bit left on, the search for the letter below would miss the first chosen one. Only
    // this local copy changes, not the entry's record.
    slot[0] = static_cast<char>(slot[0] & 0x7F);
  }

  const int records = questions.records();
  d.choice_count = 0;
  for (int i = 1, r = question_record + 1; i <= kMaxChoices; ++i, ++r) {
    if (r < 1 || r > records) break;
    const QuestionnaireRecord choice = questions.Read(r);
    if (!choice.is_choice()) break;
    const char letter = static_cast<char>('A' + i - 1);
    const bool chosen = slot.find(letter) != std::string::npos;
    t.Colour(chosen ? chosen_colour : pc::kGreen, pc::kBlack);
    d.choice_texts[i - 1] = ItemText(choice);
    t.Line("[" + (chosen ? mark : std::string(1, letter)) + "] " + d.choice_texts[i - 1]);
    ++d.choice_count;
    if (chosen) ++d.selected_count;
  }

  d.slot_limit = std::min(d.slot_limit, d.choice_count);
  // A stored slot can hold more letters than the limit now allows; all of them are marked on
  // screen, but the count stops at the limit.
  d.selected_count = std::min(d.selected_count, d.slot_limit);
  t.Line("");
}

void ListAnswers(Terminal& t, DisplayState& d, DateBook book, CallerEntry& entry) {
  t.Colour(pc::kYellow, pc::kBlack);
  t.Line(std::string(kCrLf) + "You are" + (d.preference_mode ? " looking for matches with:" : ":") +
         kCrLf);
  t.page_lines() = 0;
  t.ClearAbort();

  const QuestionFile questions = Questions(book);
  const int records = questions.records();
  int record = 1;
  // The configured count bounds the walk, so a chain that points back to an earlier question still
  // ends.
  for (int number = 1; number <= questions.question_count() && !t.aborted(); ++number) {
    // A pointer that leaves the file or lands on a choice ends the listing.
    if (record < 1 || record > records || questions.Read(record).is_choice()) {
      t.Colour(pc::kLightRed, pc::kBlack);
      t.Line("Error in questionnaire file - next pointer");
      break;
    }
    const int next = questions.Read(record).next_question;
    ShowQuestionBrief(t, d, book, entry, record, number);
    if (t.page_lines() > 20) {
      t.page_lines() = 0;
      t.PausePage();
    }
    record = next;
  }
  t.Line("");
}
