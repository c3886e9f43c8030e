#include "door/editor/slots.h"

#include <algorithm>

#include "door/core/terminal.h"
#include "door/datebook/entry_points.h"
#include "shared/records.h"

int QuestionFile::records() const { return file_ ? QuestionRecordCount(*file_) : 0; }

QuestionnaireRecord QuestionFile::Read(int record) const {
  if (record < 1 || record > records()) return QuestionnaireRecord{};
  return ReadQuestionRecord(*file_, record);
}

QuestionFile Questions(const Session& s) {
  return QuestionFile(s.book.quest.get(), s.config.question_count);
}

std::string ItemText(const QuestionnaireRecord& q) { return Trimmed(q.item_text); }

int SlotWidth(const DisplayState& d, const Configuration& config) {
  return d.preference_mode ? config.max_preferences : config.max_answers;
}

// A question number outside the configured count has no slot: the chain of a
// questionnaire file that does not fit the configuration can be longer.
static bool HasSlot(const Session& s, int q) {
  return q >= 1 && q <= s.config.question_count && SlotWidth(s.display, s.config) > 0 &&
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

int QuestionLimit(const DisplayState& d, const Configuration& config,
                  const QuestionnaireRecord& q) {
  if (d.preference_mode) return config.max_preferences;
  return std::min<int>(q.answer_limit, config.max_answers);
}

bool IsBlank(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c == ' '; });
}

bool HasMustMatch(std::string_view slot) {
  return !slot.empty() && static_cast<unsigned char>(slot[0]) > 'Z';
}
