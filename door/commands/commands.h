// The member commands C, H, Q and I. Each is run by the main menu's
// dispatch with the whole session, which it unpacks: the terminal for the
// dialogue, the date book, the log and the exits for the rest.
#pragma once

#include "door/core/session.h"

void ClearCommand(Session& s);
void HideCommand(Session& s);
void QuitCommand(Session& s);
void InstructionsCommand(Session& s);
// N, only when the board is on a network.
void NetworkCommand(Session& s);
