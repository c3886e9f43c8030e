// Start-up of the door and its command line.
#pragma once

#include <string>

#include "door/session/session.h"

// Runs start-up and the logon; never returns (ends with SessionEnd or
// RestartDoor).
[[noreturn]] void StartDoor(Session& s, const std::string& command_line);
// The command line, trimmed and upper-cased. Returns true to stop.
bool ParseCommandLine(Session& s, std::string line);
// Asks the caller's names in local mode. Returns true to stop.
bool EnterLocalName(Session& s);
// Registers F1, F2, F10 and the timer handler (start-up step 2).
void RegisterHandlers(Session& s);
