// The session clock: the caller's time left, counted by the once-a-second
// timer. The countdowns the guards run with it are in guard_state.h.
#pragma once

#include <cmath>

struct SessionClock {
  // Set by StartTimer, cleared by StopTimer: the once-a-second tick is due
  // only while it is true.
  bool running = false;
  double next_tick = 0;  // monotonic clock (seconds) of the next tick
  int minutes_left = 0;
  int second_count = 0;
  double last_tick = 0;   // monotonic clock at the previous tick
  double day_offset = 0;  // 86400 for every midnight the wall clock passed
  double last_wall = 0;   // wall clock (seconds since midnight) then

  static constexpr double kDay = 86400;

  // Intervals are measured on the monotonic clock, which neither midnight
  // nor setting the wall clock moves; the wall clock is only followed for
  // the midnights it passes.
  void Start(double monotonic, double wall) {
    running = true;
    next_tick = monotonic + 1.0;
    last_tick = monotonic;
    last_wall = wall;
  }
  void Stop() { running = false; }
  // Time of day running back by less than half a day is the clock being
  // set back (summer time, a correction), not midnight.
  void FollowWallClock(double wall) {
    if (wall < last_wall && last_wall - wall >= kDay / 2) day_offset += kDay;
    last_wall = wall;
  }
  // Whole seconds since the previous tick, which is now.
  int TakeElapsed(double monotonic) {
    const int elapsed = static_cast<int>(std::nearbyint(monotonic - last_tick));
    last_tick = monotonic;
    return elapsed;
  }
};

struct SysopState {
  bool in_chat = false;
  bool in_shell = false;
};
