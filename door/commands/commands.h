// The member commands C, H, Q and I.
#pragma once

#include "door/core/session.h"

void ClearCommand(Session& s);
void HideCommand(Session& s);
void QuitCommand(Session& s);
void InstructionsCommand(Session& s);
// N, only when the board is on a network.
void NetworkCommand(Session& s);
