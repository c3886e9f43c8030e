// The questionnaire and preference editor.
#pragma once

#include "door/core/display_state.h"
#include "door/core/entry_state.h"
#include "door/core/match_state.h"
#include "door/core/session.h"
#include "door/core/terminal.h"
#include "door/datebook/datebook.h"
#include "door/editor/editor_helpers.h"

// What the editor works on: the caller's terminal, the question routines'
// display state (position and mode), the date book (the questionnaire, the
// answers and profile files and their shape), the caller's entry (his
// record buffer, read and written as he goes), the match lists (which a
// changed answer makes stale) and the helpers for the timer and the
// screen. SessionEditor (entry_points.h) unpacks a session into these.
struct AnswerEditor {
  Terminal& t;
  DisplayState& display;
  DateBook book;
  CallerEntry& entry;
  MatchState& matches;
  EditorHelpers& helpers;
};

// E and P: the caller's questionnaire and his preferences. Entry points:
// unpack the session.
void EditQuestionnaire(Session& s);
void EditPreferences(Session& s);
// The editor on the field preference_mode picks, reading and writing the
// caller's answers record as it goes.
void EditAnswers(AnswerEditor& e);
// A guest is told he has nothing to edit.
void ShowVisitorRefusal(Terminal& t);

// The question routines' view as matchmaking sets it for the browser: the
// preferences field (true) or the answers field, and whether unanswered
// questions show (the browser's detail mode).
void ShowPreferenceField(DisplayState& d, bool preferences);
void ShowUnansweredQuestions(DisplayState& d, bool show);
bool ShowsUnansweredQuestions(const DisplayState& d);
