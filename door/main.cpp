// qpdoor: the Qupido door program.
#include <csignal>
#include <memory>
#include <string>

#include "door/session/run.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/shell.h"

namespace {

// Standard I/O belongs to the caller when a COM port is mapped to it; the
// local console is then the screen model alone.
bool CallerOnStdio() {
  for (int n = 0; n <= 9; ++n) {
    const char* v = std::getenv(("QPDOOR_COM" + std::to_string(n)).c_str());
    if (v && std::string(v) == "stdio") return true;
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  std::signal(SIGPIPE, SIG_IGN);
  std::string command_line;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) command_line += ' ';
    command_line += argv[i];
  }
  platform::RealClock clock;
  platform::RealFiles files;
  platform::Console console(CallerOnStdio() ? nullptr : platform::MakeStdioBackend());

  std::unique_ptr<Session> session;
  RunDoor(command_line, [&]() -> Session& {
    session = std::make_unique<Session>(console, clock, files);
    session->run_shell = [&console] { return platform::RunShell(console); };
    return *session;
  });
  console.Flush();
  platform::RestoreTerminal();
  return 0;
}
