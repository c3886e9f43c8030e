#include "door/editor/editor.h"

void EditQuestionnaire(Session&) {}
void EditPreferences(Session&) {}
void EditAnswers(Session&) {}
void ShowVisitorRefusal(Session&) {}
