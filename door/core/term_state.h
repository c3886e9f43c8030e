// Terminal state of the door: the input queue, flow control, colours and
// the words of the last input line.
#pragma once

#include <array>
#include <string>

struct TermState {
  std::string type_ahead;
  bool xoff_active = false;
  bool abort_output = false;
  bool local_escape = false;
  std::string current_prompt;
  int prompt_fg = -1, prompt_bg = -1;  // the colours it was shown in
  bool redisplay_needed = false;
  int input_limit = 0;
  std::array<std::string, 20> input_words;
  int current_fg = -1;
  int current_bg = -1;
  int page_lines = 0;
  bool output_busy = false;
  bool receive_busy = false;
  // The last look at the line found nothing more waiting (never said of a
  // driver polled by the timer, which buffers of its own), and nothing has
  // been sent since, or no wait has begun since: a look then would only
  // find what the next wait's poll finds (a caller answers what he is sent).
  bool drained_since_output = false;
  bool drained_since_wait = false;
};
