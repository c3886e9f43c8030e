#include "door/editor/question_display.h"

#include <algorithm>

#include "door/core/log.h"
#include "door/core/terminal.h"
#include "door/datebook/entry_points.h"
#include "door/editor/slots.h"
#include "platform/pc_colours.h"

namespace {

constexpr int kWrapColumn = 75;
constexpr int kMaxChoices = 26;

// Choice records directly after the question, within the file.
int CountChoices(const QuestionFile& questions, int question_record) {
  const int records = questions.records();
  int count = 0;
  for (int r = question_record + 1; r >= 1 && r <= records; ++r) {
    if (!questions.Read(r).is_choice()) break;
    ++count;
  }
  return count;
}

}  // namespace

void ShowQuestionBrief(Session& s, int question_record, int question_number) {
  auto& d = s.display;
  const QuestionFile questions = Questions(s);
  d.choice_count = CountChoices(questions, question_record);
  const QuestionnaireRecord question = questions.Read(question_record);
  std::string text = ItemText(question);
  if (!text.empty()) text += ' ';
  d.slot_limit = QuestionLimit(d, s.config, question);

  d.selected_count = 0;
  ReadAnswers(BookOf(s), s.entry);
  const std::string slot = FieldSlot(s, question_number);
  if (IsBlank(slot) && !d.show_unanswered) return;

  SetColour(s, pc::kCyan, pc::kBlack);
  SendText(s, text, SendMode::kPrompt);
  SetColour(s, pc::kGreen, pc::kBlack);
  const std::string tag = HasMustMatch(slot) ? "(MUST MATCH)" : "";

  int column = static_cast<int>(text.size());
  for (char byte : slot) {
    const char letter = static_cast<char>(byte & 0x7F);
    if (letter < 'A' || letter > 'Z') continue;
    const std::string choice = ItemText(questions.Read(question_record + (letter - 'A' + 1)));
    if (d.selected_count > 0) {
      SendText(s, ", ", SendMode::kPrompt);
      column += 2;
    }
    if (column + static_cast<int>(choice.size()) > kWrapColumn) {
      SendText(s, "", SendMode::kLine);
      SendText(s, "     ", SendMode::kPrompt);
      column = 5;
      ++s.term.page_lines;
    }
    SendText(s, choice, SendMode::kPrompt);
    column += static_cast<int>(choice.size());
    ++d.selected_count;
  }

  if (d.selected_count > 0) {
    SendText(s, "  ", SendMode::kEcho);
    SetColour(s, pc::kWhite, pc::kRed);
    SendText(s, tag, SendMode::kEcho);
  } else {
    SetColour(s, pc::kBrown, pc::kBlack);
    SendText(s, d.preference_mode ? "(Don't care)" : "(Unanswered)", SendMode::kEcho);
  }
  SetColour(s, pc::kBrown, pc::kBlack);
  SendText(s, "", SendMode::kLine);
  ++s.term.page_lines;
  d.slot_limit = std::min(d.slot_limit, d.choice_count);
}

void ShowQuestionFull(Session& s, int question_record, int question_number) {
  auto& d = s.display;
  d.selected_count = 0;
  ReadAnswers(BookOf(s), s.entry);
  std::string slot = FieldSlot(s, question_number);
  for (auto& t : d.choice_texts) t.clear();

  const QuestionFile questions = Questions(s);

  const QuestionnaireRecord question = questions.Read(question_record);
  const std::string text = ItemText(question);
  d.slot_limit = QuestionLimit(d, s.config, question);
  const char* heading = d.preference_mode ? "Preference" : "Question";

  std::string prefix;
  if (s.caller.ansi_caller) {
    SetColour(s, pc::kLightGrey, pc::kBlack);
    SendText(s, "\x1b[2J", SendMode::kPrompt);
    s.console.Clear();
    ShowStatusLine(s);
  } else {
    prefix = "\f";
  }
  SetColour(s, pc::kBlue, pc::kBlack);
  SendText(s, prefix + heading + NumberText(question_number), SendMode::kLine);
  SetColour(s, pc::kYellow, pc::kBlack);
  SendText(s,
           d.preference_mode
               ? "This is what you're looking for.  Leave unanswered if you don't care."
               : "This is who you are.  Leave unanswered if question doesn't apply.",
           SendMode::kLine);
  if (!text.empty()) {
    SetColour(s, pc::kCyan, pc::kBlack);
    SendText(s, text + ":" + kCrLf, SendMode::kLine);
  }

  std::string mark = "*";
  int chosen_colour = pc::kLightCyan;
  if (HasMustMatch(slot)) {
    mark = "!";
    chosen_colour = pc::kLightRed;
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
    SetColour(s, chosen ? chosen_colour : pc::kGreen, pc::kBlack);
    d.choice_texts[i - 1] = ItemText(choice);
    SendText(s, "[" + (chosen ? mark : std::string(1, letter)) + "] " + d.choice_texts[i - 1],
             SendMode::kLine);
    ++d.choice_count;
    if (chosen) ++d.selected_count;
  }

  d.slot_limit = std::min(d.slot_limit, d.choice_count);
  d.selected_count = std::min(d.selected_count, d.slot_limit);
  SendText(s, "", SendMode::kLine);
}

void ListAnswers(Session& s) {
  auto& d = s.display;
  SetColour(s, pc::kYellow, pc::kBlack);
  SendText(s,
           std::string(kCrLf) + "You are" +
               (d.preference_mode ? " looking for matches with:" : ":") + kCrLf,
           SendMode::kLine);
  s.term.page_lines = 0;
  s.term.abort_output = false;

  const QuestionFile questions = Questions(s);
  const int records = questions.records();
  int record = 1;
  for (int number = 1; number <= questions.question_count() && !s.term.abort_output; ++number) {
    // A pointer that leaves the file or lands on a choice ends the listing.
    if (record < 1 || record > records || questions.Read(record).is_choice()) {
      SetColour(s, pc::kLightRed, pc::kBlack);
      SendText(s, "Error in questionnaire file - next pointer", SendMode::kLine);
      break;
    }
    const int next = questions.Read(record).next_question;
    ShowQuestionBrief(s, record, number);
    if (s.term.page_lines > 20) {
      s.term.page_lines = 0;
      PausePage(s);
    }
    record = next;
  }
  SendText(s, "", SendMode::kLine);
}
