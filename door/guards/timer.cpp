#include "door/guards/timer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "door/core/events.h"
#include "door/core/line_primitives.h"
#include "door/core/log.h"
#include "door/core/terminal.h"
#include "door/guards/exits.h"
#include "door/guards/member_mark.h"
#include "platform/pc_colours.h"
#include "shared/config.h"

namespace {

constexpr int kStatusColumn = 72;
constexpr int kIdleWarningSeconds = 30;
// A pause this long (a shell, a slow disk) is not charged to the idle limit.
constexpr int kLongPause = 10;

void ChargeMinute(SessionClock& t, GuardState& g) {
  --t.minutes_left;
  const int m = t.minutes_left;
  if (m >= 2 && m <= 5)
    g.pending_warning = "*** YOU HAVE" + NumberText(m) + " MINUTES LEFT! ***";
  else if (m == 1)
    g.pending_warning = "*** YOU HAVE 1 MINUTE LEFT! ***";
  else if (m == 0)
    g.pending_warning = "*** YOU HAVE LESS THAN A MINUTE LEFT! ***";
}

void IdleDisconnect(Session& s) {
  s.term.xoff_active = false;
  SetColour(s, pc::kLightRed, pc::kBlack);
  SendText(s,
           std::string(kCrLf) + "No keyboard response in" + NumberText(s.limits.idle_seconds / 60) +
               " minutes!  Exiting...",
           SendMode::kLine);
  WriteLog(s, "Idle Disconnect!");
  LeaveDoor(s);
}

void CountIdle(Session& s, int elapsed) {
  GuardState& g = s.guards;
  if (g.idle_countdown <= 0 || elapsed >= kLongPause || s.sysop.in_shell) return;
  const int before = g.idle_countdown;
  g.idle_countdown = std::max(0, before - elapsed);
  if (s.term.output_busy) return;
  if (g.idle_countdown == 0) IdleDisconnect(s);
  if (g.idle_countdown <= kIdleWarningSeconds && before > kIdleWarningSeconds) {
    ColourSaver keep(s);
    SetColour(s, pc::kLightRed, pc::kBlack);
    SendText(s,
             std::string(kCrLf) +
                 "Please respond within 30 seconds or Qupido will call in the next patient!\a\a",
             SendMode::kLine);
  }
}

void CarrierDropped(Session& s) {
  StopTimer(s);
  s.console.Write("\r*** Carrier dropped! ***\r\r");
  WriteLog(s, "Carrier dropped!");
  if (s.config.drop_dtr) LowerDTR(s);
  LeaveDoorAtOnce(s);
}

// The member has logged on again elsewhere: this session lost its caller
// without being told, and ends as on a hang-up.
void Replaced(Session& s, const std::string& node) {
  StopTimer(s);
  s.console.Write("\r*** Logged on again on node " + node + " ***\r\r");
  WriteLog(s, "Logged on again on node " + node + ", this session ended!");
  LeaveDoorAtOnce(s);
}

void WatchCarrier(Session& s) {
  if (s.options.local_mode || s.options.ignore_carrier) return;
  GuardState& g = s.guards;
  if (CarrierPresent(s)) {
    g.lost_carrier_seconds = 0;
  } else {
    ++g.lost_carrier_seconds;
    PurgeInput(s);
    PurgeOutput(s);
  }
  if (g.lost_carrier_seconds > 2) CarrierDropped(s);
  if (LinePolledByTimer(s) && !s.term.receive_busy) PollReceive(s);
}

}  // namespace

std::string TimeLeftText(const SessionClock& c) {
  if (c.minutes_left < 0) return "Expired";
  // While a long pause is still being charged the seconds run below 0;
  // show the time that is really left.
  const int total = std::max(0, c.minutes_left * 60 + std::min(c.second_count, 59));
  char text[16];
  std::snprintf(text, sizeof text, "%3d:%02d", total / 60, total % 60);
  return text;
}

void OnTimerTick(Session& s) {
  // The exits below end the session with F10 still held: no chat can start
  // in the goodbye.
  const bool hold = !s.sysop.in_chat;
  if (hold) HoldEvent(s, Event::kF10);

  SessionClock& t = s.session_clock;
  t.FollowWallClock(s.clock.SecondsSinceMidnight());
  const int elapsed = t.TakeElapsed(ContinuousSeconds(s));

  // At most one minute per tick: a long pause is charged over the ticks after it.
  t.second_count -= elapsed;
  if (t.second_count < 0) {
    t.second_count += 60;
    ChargeMinute(t, s.guards);
  }

  WriteStatusField(s, kStatusColumn, pc::kBrown, TimeLeftText(t));
  CountIdle(s, elapsed);
  WatchCarrier(s);
  if (std::string node; MemberMarkTaken(s, node)) Replaced(s, node);

  if (hold) ReleaseEvent(s, Event::kF10);
}

void ShowPendingWarning(Session& s) {
  if (s.guards.pending_warning.empty()) return;
  // Taken first, so that a warning set by a tick during the output is kept.
  const std::string warning = std::move(s.guards.pending_warning);
  s.guards.pending_warning.clear();
  ColourSaver keep(s);
  SetColour(s, pc::kLightRed, pc::kBlack);
  SendText(s, std::string(kCrLf) + warning + kCrLf, SendMode::kLine);
}

void OutOfTime(Session& s) {
  SetColour(s, pc::kLightRed, pc::kBlack);
  WriteLog(s, "Time limit exceeded!");
  SendText(s, std::string(kCrLf) + "Sorry " + s.caller.first_name + ", but you're out of time!",
           SendMode::kLine);
  LeaveDoor(s);
}
