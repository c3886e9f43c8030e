// The session clock kept by the once-a-second timer.
#pragma once

#include <string>

struct ClockState {
  int minutes_left = 0;
  int second_count = 0;
  double last_tick = 0;   // monotonic clock at the previous tick
  double day_offset = 0;  // 86400 for every midnight the wall clock passed
  double last_wall = 0;   // wall clock (seconds since midnight) then
  int idle_countdown = 0;
  int lost_carrier_seconds = 0;
  std::string pending_warning;
  bool timer_active = false;
};

struct SysopState {
  bool in_chat = false;
  bool in_shell = false;
};
