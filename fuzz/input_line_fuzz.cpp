// Line input fed any bytes by a remote caller, on a model console and a fake
// clock, until the caller's bytes run out and the carrier watch ends the
// session: every line read holds printable characters only and respects
// the wrap limit.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "door/core/events.h"
#include "door/core/session.h"
#include "door/core/terminal.h"
#include "door/guards/exits.h"
#include "door/program/startup.h"
#include "fuzz/support/byte_line.h"
#include "fuzz/support/mem_files.h"
#include "platform/clock.h"
#include "platform/console.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const unsigned flags = data[0];
  const size_t limit = data[1] % 4 == 0 ? data[1] % 90 : 0;
  platform::Console console;
  platform::FakeClock clock;
  qpfuzz::MemFiles files;
  Session s(console, clock, files);
  Configuration config;
  config.local_display = 1 + (flags >> 3 & 1);
  s.SetConfiguration(config);
  s.limits.idle_seconds = 30;
  s.board.bbs_name = "Fuzz BBS";
  s.caller.first_name = "Fuzz";
  s.caller.ansi_caller = flags & 1;
  s.line.device = std::make_unique<qpfuzz::ByteLine>(
      std::string_view(reinterpret_cast<const char*>(data) + 2, size - 2));
  s.line.port_open = true;
  s.session_clock.minutes_left = 60;
  RegisterHandlers(s);
  StartTimer(s);
  s.session_clock.running = true;
  s.term.input_limit = static_cast<int>(limit);
  try {
    for (int n = 0; n < 10000; ++n) {
      std::string line;
      switch ((flags >> 1) % 4) {
        case 0:
          InputLine(s, line);
          break;
        case 1:
          InputLine(s, line, true);
          break;
        case 2:
          InputUpper(s, line);
          break;
        default:
          (void)AskYesNo(s, "Go on (Y,[N])", "N");
          continue;
      }
      for (char c : line) {
        if (static_cast<unsigned char>(c) < 32 || static_cast<unsigned char>(c) > 126) std::abort();
      }
      if (limit > 0 && line.size() > limit) std::abort();
    }
  } catch (const SessionEnd&) {
  }
  return 0;
}
