// Showing questions and a member's answers. They take the session: the
// answers come from the record buffer, read again through the date book.
#pragma once

#include "door/core/session.h"

void ShowQuestionBrief(Session& s, int question_record, int question_number);
void ShowQuestionFull(Session& s, int question_record, int question_number);
void ListAnswers(Session& s);
