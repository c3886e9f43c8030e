// The once-a-second timer: session clock, idle countdown and carrier watch.
#pragma once

#include "door/core/session.h"

void OnTimerTick(Session& s);
void ShowPendingWarning(Session& s);
[[noreturn]] void OutOfTime(Session& s);
// The time-left field of the status line ("  5:07", "Expired").
std::string TimeLeftText(const SessionClock& c);
