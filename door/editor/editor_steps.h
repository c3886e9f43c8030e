// Steps of the editor loop: moving along the question chain and the help
// screen.
#pragma once

#include "door/core/display_state.h"
#include "door/core/terminal.h"
#include "door/editor/slots.h"

enum class MoveResult {
  kMoved,    // the current question changed: show it
  kStayed,   // a message was shown instead; the position is unchanged
  kRestart,  // end of a first pass: start the editor again in brief mode
};

// Along the chain of qpquest.qp from the current question; a refusal is
// shown to the caller.
MoveResult NextQuestion(Terminal& t, DisplayState& d, const QuestionFile& questions);
MoveResult PreviousQuestion(Terminal& t, DisplayState& d, const QuestionFile& questions);
void ShowEditorHelp(Terminal& t, const DisplayState& d);
