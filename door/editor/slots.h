// The editor's view of the questionnaire file and of the caller's answer
// record: the slot of one question in the field that preference_mode picks,
// and question records read within the file's bounds.
#pragma once

#include <string>
#include <string_view>

#include "door/core/session.h"
#include "shared/questionnaire.h"

// Whole 64-byte records in qpquest.qp (0 when it is not open).
int QuestionFileRecords(Session& s);
// Record r of qpquest.qp; a number outside the file reads as an all-zero
// record, so a broken pointer never reaches the file layer.
QuestionnaireRecord ReadQuestion(Session& s, int record);
// The item text without leading and trailing spaces.
std::string ItemText(const QuestionnaireRecord& q);

// Slot width of the field being worked on: max_preferences or max_answers.
int SlotWidth(const Session& s);
// Slot of question q in the caller's buffer; empty when q has no slot.
std::string FieldSlot(const Session& s, int q);
void StoreFieldSlot(Session& s, int q, std::string_view slot);
// Letters a member may give: max_preferences for preferences, else the
// question's own limit lowered to max_answers.
int QuestionLimit(const Session& s, const QuestionnaireRecord& q);

// Only spaces (an empty text counts as blank).
bool IsBlank(std::string_view text);
// The first byte of a preference slot carries the MUST MATCH bit.
bool HasMustMatch(std::string_view slot);
