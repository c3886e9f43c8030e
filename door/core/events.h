// Events of the door: the once-a-second timer (its schedule is the session
// clock's, door/core/clock_state.h) and the sysop's function keys.
// They run between steps of the main flow, at explicit event points: every
// wait for input, every SendText and the long loops call EventPoint. A held
// event is remembered and runs when its last hold is released; F1 is never
// held. Waiting blocks in poll() until input or the next tick.
#pragma once

#include <array>
#include <functional>

struct Session;

enum class Event { kTimer = 0, kF1 = 1, kF2 = 2, kF10 = 3 };
inline constexpr int kEventCount = 4;

struct EventState {
  std::array<bool, kEventCount> enabled{};
  std::array<bool, kEventCount> pending{};
  std::array<int, kEventCount> holds{};
  std::array<bool, kEventCount> running{};
  std::array<std::function<void(Session&)>, kEventCount> handlers;
  // The timer may run inside its own running handler while that handler's
  // output waits (an XOFF wait), so that the carrier watch and the
  // countdowns go on.
  int timer_reentry = 0;
  double last_flush = -1e9;  // monotonic; the local screen written out then
};

void RegisterEvent(Session& s, Event e, std::function<void(Session&)> handler, bool enabled);
void EnableEvent(Session& s, Event e, bool enabled);
void HoldEvent(Session& s, Event e);
// Releases one hold; runs the event when it became pending meanwhile.
void ReleaseEvent(Session& s, Event e);

// RAII hold for a scope.
class EventHold {
 public:
  EventHold(Session& s, Event e, bool active = true);
  ~EventHold() noexcept(false);
  EventHold(const EventHold&) = delete;
  EventHold& operator=(const EventHold&) = delete;

 private:
  Session& s_;
  Event e_;
  bool active_;
};

void StartTimer(Session& s);
void StopTimer(Session& s);

// Takes what the keyboard and the line have, without waiting, and runs every
// due, enabled and unheld event. Writes the local screen out (never
// blocking) at most every 50 ms, so that long work shows its progress.
// look_at_line false: the line is not read (its data is taken at the next
// event point that reads it).
void EventPoint(Session& s, bool look_at_line = true);
// Waits (in poll, no busy loop) until the keyboard or the line has input or
// the next tick is due, then runs EventPoint.
void WaitForEvent(Session& s);

// Seconds on a clock that keeps counting across midnight and that setting
// the wall clock never moves (the monotonic clock).
double ContinuousSeconds(Session& s);

// While one lives, the output is waiting: the once-a-second timer runs even
// when the waiting output is the timer's own.
class TimerReentry {
 public:
  explicit TimerReentry(Session& s);
  ~TimerReentry();
  TimerReentry(const TimerReentry&) = delete;
  TimerReentry& operator=(const TimerReentry&) = delete;

 private:
  Session& s_;
};
