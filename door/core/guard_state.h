// What the guards watch between the timer's ticks: the idle limit, the
// carrier and the time-left warning owed to the caller.
#pragma once

#include <string>

struct GuardState {
  // Seconds the caller may still leave the current wait unanswered; 0 while
  // no wait counts. The waits for input (core/terminal) and the sysop's
  // chat and shell (guards/sysop_keys) start and stop it; the timer tick
  // counts it down and ends the session at 0.
  int idle_countdown = 0;
  // Ticks in a row that found no carrier; the third ends the session.
  int lost_carrier_seconds = 0;
  // "*** YOU HAVE ... LEFT! ***", set by the tick that charged a minute and
  // shown before the next prompt that asks for it.
  std::string pending_warning;
};
