// The ways out of the door and the error handler.
#pragma once

#include <source_location>

#include "door/core/session.h"
#include "platform/error.h"

// Thrown once the exit steps have run; main ends the program with code 0.
struct SessionEnd {};
// Thrown after the sysop editor; main runs start-up again with a fresh
// session and the same command line.
struct RestartDoor {};

[[noreturn]] void LeaveDoor(Session& s);
[[noreturn]] void LeaveDoorAtOnce(Session& s);
// Closes every file and the line (the exit steps without ending).
void CloseAll(Session& s);

inline constexpr const char* kErrorLogName = "errors.qp";

// The general error handler for a failure no recovery point took: the
// fatal-error lines, the errors.qp line, LeaveDoorAtOnce.
[[noreturn]] void FatalError(Session& s, int code, int location);
[[noreturn]] void OnError(Session& s, const platform::DoorError& e);
