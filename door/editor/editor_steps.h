// Steps of the editor loop: moving along the question chain and the help
// screen.
#pragma once

#include "door/core/session.h"

enum class MoveResult {
  kMoved,    // the current question changed: show it
  kStayed,   // a message was shown instead; the position is unchanged
  kRestart,  // end of a first pass: start the editor again in brief mode
};

MoveResult NextQuestion(Session& s);
MoveResult PreviousQuestion(Session& s);
void ShowEditorHelp(Session& s);
