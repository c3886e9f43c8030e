// Answer letters typed at the editor's full display, applied to the current
// question's slot one word at a time: the caller's record is read into
// entry's buffer and written back through the date book, and a change makes
// the match list stale.
#pragma once

#include "door/core/display_state.h"
#include "door/core/entry_state.h"
#include "door/core/match_state.h"
#include "door/core/terminal.h"
#include "door/datebook/datebook.h"

// Takes the terminal's words from first_word (1-based) as answer letters
// for the current question; the record is read before and written after
// every accepted letter.
void EnterAnswers(Terminal& t, DisplayState& d, DateBook book, CallerEntry& entry,
                  MatchState& matches, int first_word);
// Empties the current question's slot, then takes the rest of the line
// (from word 2) as new answers.
void ClearQuestion(Terminal& t, DisplayState& d, DateBook book, CallerEntry& entry,
                   MatchState& matches);
