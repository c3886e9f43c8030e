// qpdoor: the Qupido door program.
#include <csignal>
#include <memory>
#include <string>

#include "door/bbs/stdio_probe.h"
#include "door/session/info_options.h"
#include "door/session/run.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/shell.h"

namespace {

// Standard I/O belongs to the caller when a COM port is mapped to it or the
// drop file hands it over; the local console is then the screen model
// alone, so that nothing of the sysop's screen reaches the caller.
bool CallerOnStdio(const std::string& command_line, platform::Clock& clock,
                   platform::Files& files) {
  platform::Console scratch;
  Session probe(scratch, clock, files);
  return CallerOnStandardIo(probe, command_line);
}

}  // namespace

int main(int argc, char** argv) {
  if (int status = AnswerInfoOption(argc, argv); status >= 0) return status;
  std::signal(SIGPIPE, SIG_IGN);
  std::string command_line;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) command_line += ' ';
    command_line += argv[i];
  }
  platform::RealClock clock;
  platform::RealFiles files;
  platform::Console console(CallerOnStdio(command_line, clock, files)
                                ? nullptr
                                : platform::MakeStdioBackend());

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
