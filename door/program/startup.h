// Start-up of the door and its command line.
#pragma once

#include <string>

#include "door/core/session.h"

// Runs start-up and the logon; never returns (ends with SessionEnd or
// RestartDoor).
[[noreturn]] void StartDoor(Session& s, const std::string& command_line);
// The command line, trimmed and upper-cased. Returns true to stop.
// as_given: the same line before upper-casing, for the case of a Linux
// path after /P: (/P:/sbbs/node1/, which runs to the next space).
bool ParseCommandLine(Session& s, std::string line, std::string as_given = "");
// Asks the caller's names in local mode. Returns true to stop.
bool EnterLocalName(Session& s);
// Registers F1, F2, F10 and the timer handler. StartDoor calls it first,
// before anything waits for input.
void RegisterHandlers(Session& s);
