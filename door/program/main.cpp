// qpdoor: the Qupido door program.
#include <csignal>
#include <memory>
#include <string>

#include "door/program/info_options.h"
#include "door/program/run.h"
#include "door/program/stdio_probe.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/shell.h"
#include "platform/stdio_line.h"

namespace {

// Standard I/O is the sysop's console only when he says so (/L, /M, the
// help, QPDOOR_CONSOLE=1), and even then not when a COM port is mapped to
// it or the drop file hands it over: the local console is then the screen
// model alone, so that nothing of the sysop's screen reaches the caller
// and nothing the caller types is a sysop key.
bool ConsoleOnStdio(const std::string& command_line, platform::Clock& clock,
                    platform::Files& files) {
  platform::Console scratch;
  Session probe(scratch, clock, files);
  switch (OwnerOfStandardIo(probe, command_line)) {
    case StandardIoOwner::kSysopByOption:
      return true;
    case StandardIoOwner::kSysopBySetting: {
      Session again(scratch, clock, files);
      return !CallerOnStandardIo(again, command_line);
    }
    case StandardIoOwner::kNobody:
      break;
  }
  return false;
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
  const bool sysop_console = ConsoleOnStdio(command_line, clock, files);
  const bool typed_at_shell = !sysop_console && platform::StandardInputIsShellJob();
  // Under a BBS the terminal is the caller's: raw at once, before the
  // configuration and the drop file are read.
  if (!sysop_console) platform::TakeStandardIoEarly();
  // Said once, before the screen is taken over: neither a restart after the
  // sysop editor nor a resized window says it again.
  platform::Console console(sysop_console ? platform::MakeStdioBackend() : nullptr,
                            platform::NoticeSmallTerminal("qpdoor", "the door's screen"));

  std::unique_ptr<Session> session;
  RunDoor(command_line, [&]() -> Session& {
    session = std::make_unique<Session>(console, clock, files);
    session->line.sysop_console = sysop_console;
    session->options.typed_at_shell = typed_at_shell;
    if (sysop_console) session->run_shell = [&console] { return platform::RunShell(console); };
    return *session;
  });
  console.Flush();
  platform::RestoreTerminal();
  return 0;
}
