#include "door/guards/timer.h"

#include "door/guards/exits.h"

// Placeholder until the session clock lands: only the idle countdown.
void OnTimerTick(Session& s) {
  if (s.timer.idle_countdown > 0) --s.timer.idle_countdown;
}
void ShowPendingWarning(Session&) {}
void OutOfTime(Session& s) { LeaveDoor(s); }
std::string TimeLeftText(const ClockState&) { return ""; }
