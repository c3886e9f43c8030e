// A remote caller's session with the function keys registered as start-up
// registers them, and a view of the caller's terminal.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "door/core/events.h"
#include "door/program/startup.h"
#include "tests/support/harness.h"

namespace qptest {

struct KeysTest : ::testing::Test {
  Harness h;
  Session* s = nullptr;

  void SetUp() override {
    h.Install();
    h.ConnectCaller();
    s = &h.NewSession();
    s->SetConfiguration(ReadConfiguration(h.files()));
    s->board.sysop_first_name = "Sam";
    s->board.sysop_last_name = "Sysop";
    s->caller.first_name = "Mary";
    s->caller.last_name = "Jones";
    s->line.port_open = true;
    RegisterHandlers(*s);
    EnableEvent(*s, Event::kF10, true);
  }

  void StartClock() {
    s->session_clock.last_tick = h.clock().SecondsSinceMidnight();
    s->session_clock.minutes_left = 30;
    s->session_clock.running = true;
    StartTimer(*s);
  }

  // What the caller received after the first `from` text.
  std::string ReceivedAfter(std::string_view from) {
    const std::string got = h.CallerReceived();
    const size_t at = got.find(from);
    return at == std::string::npos ? "" : got.substr(at + from.size());
  }
};

inline constexpr platform::Key kF1Key{platform::Key::kF1, 0};
inline constexpr platform::Key kF2Key{platform::Key::kF2, 0};
inline constexpr platform::Key kF10Key{platform::Key::kF10, 0};

// The lines a plain terminal shows for these bytes: backspace moves left,
// CR to column 1, LF to a new line; trailing spaces dropped.
inline std::vector<std::string> TerminalLines(std::string_view bytes) {
  std::vector<std::string> lines(1);
  size_t col = 0;
  for (char c : bytes) {
    if (c == '\b') {
      if (col > 0) --col;
    } else if (c == '\r') {
      col = 0;
    } else if (c == '\n') {
      lines.emplace_back();
    } else if (c >= 32 && c <= 126) {
      std::string& line = lines.back();
      if (line.size() <= col) line.resize(col + 1, ' ');
      line[col++] = c;
    }
  }
  for (auto& line : lines) line.erase(line.find_last_not_of(' ') + 1);
  return lines;
}

}  // namespace qptest
