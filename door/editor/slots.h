// The editor's view of the questionnaire file and of the caller's answer
// record: the slot of one question in the field that preference_mode picks,
// and question records read within the file's bounds.
#pragma once

#include <string>
#include <string_view>

#include "door/core/display_state.h"
#include "door/core/entry_state.h"
#include "door/datebook/datebook.h"
#include "shared/questionnaire.h"
#include "shared/records.h"

// qpquest.qp as the editor reads it, and the number of questions the
// configuration gives the caller's record slots for. A view of the date
// book's open file (which stays open for the session), not an owner.
class QuestionFile {
 public:
  QuestionFile(platform::File* file, int question_count)
      : file_(file), question_count_(question_count) {}
  // Whole 64-byte records (0 when the file is not open).
  int records() const;
  // Record r; a number outside the file reads as an all-zero record, so a
  // broken pointer never reaches the file layer.
  QuestionnaireRecord Read(int record) const;
  int question_count() const { return question_count_; }

 private:
  platform::File* file_;
  int question_count_;
};
// The date book's questionnaire file, with the question count of its shape.
QuestionFile Questions(DateBook book);
// The item text without leading and trailing spaces.
std::string ItemText(const QuestionnaireRecord& q);

// Slot width of the field being worked on: max_preferences or max_answers.
int SlotWidth(const DisplayState& d, const AnswerLayout& layout);
// Slot of question q in entry's buffer, in the field d's preference_mode
// picks; empty when q has no slot (and then nothing is stored).
std::string FieldSlot(const AnswerLayout& layout, const DisplayState& d, const CallerEntry& entry,
                      int q);
void StoreFieldSlot(const AnswerLayout& layout, const DisplayState& d, CallerEntry& entry, int q,
                    std::string_view slot);
// Letters a member may give: max_preferences for preferences, else the
// question's own limit lowered to max_answers.
int QuestionLimit(const DisplayState& d, const AnswerLayout& layout, const QuestionnaireRecord& q);

// Only spaces (an empty text counts as blank).
bool IsBlank(std::string_view text);
// The first byte of a preference slot carries the MUST MATCH bit.
bool HasMustMatch(std::string_view slot);
