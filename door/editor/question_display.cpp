#include "door/editor/question_display.h"

void ShowQuestionBrief(Session&, int, int) {}
void ShowQuestionFull(Session&, int, int) {}
void ListAnswers(Session&) {}
