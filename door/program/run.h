// One run of the door program: start-up, the session, its end, and the
// restart after the sysop editor.
#pragma once

#include <functional>
#include <string>

#include "door/core/session.h"

enum class DoorEnd { kEnded, kError };

// Told the plain-words line of a fatal error once the terminal has been
// given back.
using ErrorReport = std::function<void(const std::string& line)>;

// new_session makes the Session of each start (a fresh one after a
// restart). The caller's line survives a restart: a descriptor the BBS
// handed over cannot be opened again. A fatal error is also reported in
// plain words (on standard error unless report says otherwise, and never
// where standard error is the caller's line); with /D that happens before
// the failure is let through.
DoorEnd RunDoor(const std::string& command_line, const std::function<Session&()>& new_session,
                int* restarts = nullptr, const ErrorReport& report = nullptr);
