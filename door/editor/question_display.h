// Showing questions and a member's answers: the questions come from the
// date book's questionnaire file, the answers from entry's record buffer,
// read again through the date book first; what is shown is noted in the
// display state.
#pragma once

#include "door/core/display_state.h"
#include "door/core/entry_state.h"
#include "door/core/terminal.h"
#include "door/datebook/datebook.h"
#include "door/editor/editor_helpers.h"

// One line: the question and the chosen texts of the field d's
// preference_mode picks (nothing for an unanswered one unless
// show_unanswered).
void ShowQuestionBrief(Terminal& t, DisplayState& d, DateBook book, CallerEntry& entry,
                       int question_record, int question_number);
// A screen of its own (helpers.ClearScreen): the question and its choices,
// the chosen ones marked.
void ShowQuestionFull(Terminal& t, DisplayState& d, DateBook book, CallerEntry& entry,
                      EditorHelpers& helpers, int question_record, int question_number);
// Every question's brief line, paged.
void ListAnswers(Terminal& t, DisplayState& d, DateBook book, CallerEntry& entry);
