// The questionnaire and preference editor.
#pragma once

#include "door/core/session.h"
#include "door/core/terminal.h"

// E and P: the caller's questionnaire and his preferences.
void EditQuestionnaire(Session& s);
void EditPreferences(Session& s);
// The editor on the field preference_mode picks, reading and writing the
// caller's answers record as it goes.
void EditAnswers(Session& s);
// A guest is told he has nothing to edit.
void ShowVisitorRefusal(Terminal& t);

// The question routines' view as matchmaking sets it for the browser: the
// preferences field (true) or the answers field, and whether unanswered
// questions show (the browser's detail mode).
void ShowPreferenceField(Session& s, bool preferences);
void ShowUnansweredQuestions(Session& s, bool show);
bool ShowsUnansweredQuestions(const Session& s);
