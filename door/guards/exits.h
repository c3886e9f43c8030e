// The ways out of the door and the error handler.
#pragma once

#include <source_location>

#include "door/core/session.h"
#include "door/core/session_end.h"
#include "platform/error.h"

[[noreturn]] void LeaveDoor(Session& s);

inline constexpr const char* kErrorLogName = "errors.qp";

// The general error handler for a failure no recovery point took: the
// fatal-error lines, the errors.qp line, LeaveDoorAtOnce.
[[noreturn]] void FatalError(Session& s, int code, int location);
[[noreturn]] void OnError(Session& s, const platform::DoorError& e);
