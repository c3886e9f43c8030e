// Showing questions and a member's answers.
#pragma once

#include "door/core/session.h"

void ShowQuestionBrief(Session& s, int question_record, int question_number);
void ShowQuestionFull(Session& s, int question_record, int question_number);
void ListAnswers(Session& s);
