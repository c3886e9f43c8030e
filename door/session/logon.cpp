#include "door/session/logon.h"

#include "door/guards/exits.h"

// Placeholder until the logon lands.
void Logon(Session& s) { LeaveDoor(s); }
void MainCommandLoop(Session& s) { LeaveDoor(s); }
std::string Centred(std::string_view text) { return std::string(text); }
