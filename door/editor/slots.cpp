/*
 * Gives the editor bounded access to question records and to the caller's answer slots.
 * DisplayState's preference_mode decides whether a slot call works on the answer or the preference
 * field, so the same calls serve both. Reading and storing share the HasSlot test, which keeps a
 * bad question number away from the buffer.
 */
#include "door/editor/slots.h"

#include <algorithm>

#include "door/core/terminal.h"
#include "shared/records.h"

int QuestionFile::records() const { return file_ ? QuestionRecordCount(*file_) : 0; }

QuestionnaireRecord QuestionFile::Read(int record) const {
  if (record < 1 || record > records()) return QuestionnaireRecord{};
  return ReadQuestionRecord(*file_, record);
}

QuestionFile Questions(DateBook book) {
  return QuestionFile(book.state.quest.get(), book.shape.answers.questions);
}

std::string ItemText(const QuestionnaireRecord& q) { return Trimmed(q.item_text); }

int SlotWidth(const DisplayState& d, const AnswerLayout& layout) {
  return d.preference_mode ? layout.preference_width : layout.answer_width;
}

// A question number outside the configured count has no slot: the chain of a
// questionnaire file that does not fit the configuration can be longer.
static bool HasSlot(const AnswerLayout& layout, const DisplayState& d, const CallerEntry& entry,
                    int q) {
  // The buffer must hold the slots of all questions, not just this one: 40 questions with widths 5
  // and 5 need 400 bytes.
  return q >= 1 && q <= layout.questions && SlotWidth(d, layout) > 0 &&
         static_cast<int>(entry.answer_record.size()) >=
             layout.questions * (layout.answer_width + layout.preference_width);
}

std::string FieldSlot(const AnswerLayout& layout, const DisplayState& d, const CallerEntry& entry,
                      int q) {
  if (!HasSlot(layout, d, entry, q)) return "";
  return d.preference_mode ? PreferenceSlot(layout, entry, q) : AnswerSlot(layout, entry, q);
}

void StoreFieldSlot(const AnswerLayout& layout, const DisplayState& d, CallerEntry& entry, int q,
                    std::string_view slot) {
  if (!HasSlot(layout, d, entry, q)) return;
  if (d.preference_mode) {
    SetPreferenceSlot(layout, entry, q, slot);
  } else {
    SetAnswerSlot(layout, entry, q, slot);
  }
}

int QuestionLimit(const DisplayState& d, const AnswerLayout& layout, const QuestionnaireRecord& q) {
  if (d.preference_mode) return layout.preference_width;
  return std::min<int>(q.answer_limit, layout.answer_width);
}

bool IsBlank(std::string_view text) {
  // Only the space counts: a slot of NUL bytes is not blank.
  return std::all_of(text.begin(), text.end(), [](char c) { return c == ' '; });
}

bool HasMustMatch(std::string_view slot) {
  // The cast matters where char is signed: 0xC1 would be negative there and never exceed 'Z', but
  // as unsigned it is 193 against 90.
  return !slot.empty() && static_cast<unsigned char>(slot[0]) > 'Z';
}
