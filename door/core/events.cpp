#include "door/core/events.h"

#include <cmath>
#include <exception>
#include <vector>

#include "door/core/charset.h"
#include "door/core/line_primitives.h"
#include "door/core/session.h"
#include "door/core/session_end.h"
#include "door/core/terminal.h"
#include "platform/line.h"

namespace {

int Index(Event e) { return static_cast<int>(e); }

// How often the event points of long work write the local screen out.
constexpr double kFlushInterval = 0.05;

bool Runnable(const EventState& ev, int i) {
  const bool may_enter = !ev.running[i] || (i == Index(Event::kTimer) && ev.timer_reentry > 0);
  return ev.pending[i] && ev.enabled[i] && ev.holds[i] == 0 && may_enter && ev.handlers[i];
}

void Run(Session& s, int i) {
  EventState& ev = s.events;
  ev.pending[i] = false;
  const bool outer = ev.running[i];  // a timer tick nested in its own wait
  ev.running[i] = true;
  try {
    ev.handlers[i](s);
  } catch (...) {
    ev.running[i] = outer;
    throw;
  }
  ev.running[i] = outer;
}

// Keys from the local keyboard: the function keys become events, ESC marks
// local_escape, everything goes to the input queue.
void TakeKeyboard(Session& s) {
  s.console.Poll();
  while (s.console.HasKey()) {
    platform::Key k = s.console.TakeKey();
    switch (k.kind) {
      case platform::Key::kF1:
        s.events.pending[Index(Event::kF1)] = true;
        break;
      case platform::Key::kF2:
        s.events.pending[Index(Event::kF2)] = true;
        break;
      case platform::Key::kF10:
        s.events.pending[Index(Event::kF10)] = true;
        break;
      case platform::Key::kChar:
        if (k.ch > 127 && !UpperHalfInput(s)) break;
        if (k.ch == 27) s.term.local_escape = true;
        s.term.type_ahead += static_cast<char>(k.ch);
        break;
    }
  }
}

}  // namespace

double ContinuousSeconds(Session& s) { return s.clock.MonotonicSeconds(); }

TimerReentry::TimerReentry(Session& s) : s_(s) { ++s_.events.timer_reentry; }
TimerReentry::~TimerReentry() { --s_.events.timer_reentry; }

void RegisterEvent(Session& s, Event e, std::function<void(Session&)> handler, bool enabled) {
  s.events.handlers[Index(e)] = std::move(handler);
  s.events.enabled[Index(e)] = enabled;
}

void EnableEvent(Session& s, Event e, bool enabled) {
  s.events.enabled[Index(e)] = enabled;
  if (enabled && std::uncaught_exceptions() == 0 && Runnable(s.events, Index(e))) Run(s, Index(e));
}

void HoldEvent(Session& s, Event e) {
  if (e == Event::kF1) return;  // F1 is never held
  ++s.events.holds[Index(e)];
}

void ReleaseEvent(Session& s, Event e) {
  int i = Index(e);
  if (e == Event::kF1 || s.events.holds[i] == 0) return;
  if (--s.events.holds[i] == 0 && std::uncaught_exceptions() == 0 && Runnable(s.events, i))
    Run(s, i);
}

EventHold::EventHold(Session& s, Event e, bool active) : s_(s), e_(e), active_(active) {
  if (active_) HoldEvent(s_, e_);
}

EventHold::~EventHold() noexcept(false) {
  if (active_) ReleaseEvent(s_, e_);
}

void StartTimer(Session& s) {
  s.session_clock.Start(ContinuousSeconds(s), s.clock.SecondsSinceMidnight());
}

void StopTimer(Session& s) {
  s.session_clock.Stop();
  s.events.pending[Index(Event::kTimer)] = false;
}

void EventPoint(Session& s, bool look_at_line) {
  TakeKeyboard(s);
  if (look_at_line) PollReceive(s);
  EventState& ev = s.events;
  if (const double now = ContinuousSeconds(s); now - ev.last_flush >= kFlushInterval) {
    ev.last_flush = now;
    s.console.Flush();
  }
  if (SessionClock& t = s.session_clock; t.running) {
    double now = ContinuousSeconds(s);
    if (now >= t.next_tick) {
      ev.pending[Index(Event::kTimer)] = true;
      t.next_tick += 1.0;
      if (t.next_tick <= now) t.next_tick = now + 1.0;
    }
  }
  // F1 first: it ends the session whatever else is waiting.
  for (Event e : {Event::kF1, Event::kTimer, Event::kF2, Event::kF10}) {
    int i = Index(e);
    if (!ev.pending[i]) continue;
    if (!ev.enabled[i] && e != Event::kTimer) {
      ev.pending[i] = false;  // a key pressed while its event is off is lost
      continue;
    }
    if (Runnable(ev, i)) Run(s, i);
  }
  // A signal from outside ends the session where a timer tick could: never
  // inside a log line or another step that holds the timer off.
  if (platform::EndingSignalPending() && ev.holds[Index(Event::kTimer)] == 0)
    EndOnSignal(s, platform::TakeEndingSignal());
}

void WaitForEvent(Session& s) {
  s.console.Flush();
  s.events.last_flush = ContinuousSeconds(s);
  if (s.console.HasKey()) {
    EventPoint(s);
    return;
  }
  std::vector<pollfd> fds;
  if (int kfd = s.console.KeyboardFd(); kfd >= 0 && !s.console.at_eof())
    fds.push_back({kfd, POLLIN, 0});
  if (int lfd = LineFd(s); lfd >= 0) fds.push_back({lfd, POLLIN, 0});
  int timeout = -1;
  if (s.session_clock.running) {
    double wait = s.session_clock.next_tick - ContinuousSeconds(s);
    timeout = wait <= 0 ? 0 : static_cast<int>(std::ceil(wait * 1000.0));
  }
  if (s.console.at_eof() && fds.empty() && timeout < 0) {
    // Nothing can ever arrive: the keyboard's input has ended in a session
    // without a line or a timer. End the session rather than wait for ever.
    s.events.pending[Index(Event::kF1)] = true;
    EventPoint(s);
    return;
  }
  if (int sfd = platform::EndingSignalFd(); sfd >= 0) fds.push_back({sfd, POLLIN, 0});
  // A sysop's terminal that stopped reading is drawn again once it drains.
  if (int ofd = s.console.PendingOutputFd(); ofd >= 0) fds.push_back({ofd, POLLOUT, 0});
  s.clock.Poll(fds.data(), static_cast<int>(fds.size()), timeout);
  s.term.drained_since_wait = false;
  EventPoint(s);
}
