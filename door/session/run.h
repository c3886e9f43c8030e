// One run of the door program: start-up, the session, its end, and the
// restart after the sysop editor.
#pragma once

#include <functional>
#include <string>

#include "door/session/session.h"

enum class DoorEnd { kEnded, kError };

// new_session makes the Session of each start (a fresh one after a
// restart). The caller's line survives a restart: a descriptor the BBS
// handed over cannot be opened again.
DoorEnd RunDoor(const std::string& command_line, const std::function<Session&()>& new_session,
                int* restarts = nullptr);
