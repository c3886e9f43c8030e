// Answer letters typed at the editor's full display, applied to the current
// question's slot one word at a time. Both take the session: they read and
// write the caller's answers record through the date book.
#pragma once

#include "door/core/session.h"

// Takes input_words from first_word (1-based) as answer letters for the
// current question; the record is read before and written after every
// accepted letter.
void EnterAnswers(Session& s, int first_word);
// Empties the current question's slot, then takes the rest of the line
// (from word 2) as new answers.
void ClearQuestion(Session& s);
