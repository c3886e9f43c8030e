// The questionnaire and preference editor.
#pragma once

#include "door/core/session.h"

void EditQuestionnaire(Session& s);
void EditPreferences(Session& s);
void EditAnswers(Session& s);
void ShowVisitorRefusal(Session& s);

// The question routines' view as matchmaking sets it for the browser: the
// preferences field (true) or the answers field, and whether unanswered
// questions show (the browser's detail mode).
void ShowPreferenceField(Session& s, bool preferences);
void ShowUnansweredQuestions(Session& s, bool show);
bool ShowsUnansweredQuestions(const Session& s);
