// The questionnaire and preference editor.
#pragma once

#include "door/session/session.h"

void EditQuestionnaire(Session& s);
void EditPreferences(Session& s);
void EditAnswers(Session& s);
void ShowVisitorRefusal(Session& s);
