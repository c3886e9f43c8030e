#include "door/editor/slots.h"

#include <algorithm>

#include "door/core/terminal.h"
#include "door/datebook/entry_points.h"
#include "shared/records.h"

int QuestionFileRecords(Session& s) {
  return s.book.quest ? QuestionRecordCount(*s.book.quest) : 0;
}

QuestionnaireRecord ReadQuestion(Session& s, int record) {
  if (record < 1 || record > QuestionFileRecords(s)) return QuestionnaireRecord{};
  return ReadQuestionRecord(*s.book.quest, record);
}

std::string ItemText(const QuestionnaireRecord& q) { return Trimmed(q.item_text); }

int SlotWidth(const Session& s) {
  return s.display.preference_mode ? s.config.max_preferences : s.config.max_answers;
}

// A question number outside the configured count has no slot: the chain of a
// questionnaire file that does not fit the configuration can be longer.
static bool HasSlot(const Session& s, int q) {
  return q >= 1 && q <= s.config.question_count && SlotWidth(s) > 0 &&
         static_cast<int>(s.entry.answer_record.size()) >=
             s.config.question_count * (s.config.max_answers + s.config.max_preferences);
}

std::string FieldSlot(const Session& s, int q) {
  if (!HasSlot(s, q)) return "";
  return s.display.preference_mode ? PreferenceSlot(LayoutOf(s), s.entry, q)
                                   : AnswerSlot(LayoutOf(s), s.entry, q);
}

void StoreFieldSlot(Session& s, int q, std::string_view slot) {
  if (!HasSlot(s, q)) return;
  if (s.display.preference_mode) {
    SetPreferenceSlot(LayoutOf(s), s.entry, q, slot);
  } else {
    SetAnswerSlot(LayoutOf(s), s.entry, q, slot);
  }
}

int QuestionLimit(const Session& s, const QuestionnaireRecord& q) {
  if (s.display.preference_mode) return s.config.max_preferences;
  return std::min<int>(q.answer_limit, s.config.max_answers);
}

bool IsBlank(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c == ' '; });
}

bool HasMustMatch(std::string_view slot) {
  return !slot.empty() && static_cast<unsigned char>(slot[0]) > 'Z';
}
