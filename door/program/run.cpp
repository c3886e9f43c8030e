#include "door/program/run.h"

#include <exception>

#include "door/guards/exits.h"
#include "door/guards/plain_error.h"
#include "door/program/startup.h"
#include "platform/clock.h"

namespace {

// The terminal comes back first (with everything start-up put on the local
// screen written out), then the sysop reads the plain words below it.
void GiveBackAndReport(Session& s, const std::string& line, bool to_caller,
                       const ErrorReport& report) {
  s.console.Flush();
  platform::RestoreTerminal();
  if (report)
    report(line);
  else if (!to_caller)
    platform::ReportOnStderr(line);
}

// Asked before the exit steps close the line. Before the line is open, a
// BBS's standard error that is its standard input or output (ENiGMA's pty)
// is the caller's too.
bool StderrIsCallers(Session& s) {
  if (s.line.device) return platform::IsStderr(s.line.device->Fd());
  return !s.line.sysop_console && (platform::IsStderr(0) || platform::IsStderr(1));
}

}  // namespace

DoorEnd RunDoor(const std::string& command_line, const std::function<Session&()>& new_session,
                int* restarts, const ErrorReport& report) {
  std::unique_ptr<platform::Line> carried;
  for (;;) {
    Session& s = new_session();
    if (carried) s.line.device = std::move(carried);
    std::string plain;
    bool to_caller = false;
    try {
      try {
        StartDoor(s, command_line);
      } catch (const RestartDoor&) {
        carried = std::move(s.line.device);
        if (restarts) ++*restarts;
        continue;
      } catch (const platform::DoorError& e) {
        plain = PlainErrorLine(e);
        to_caller = StderrIsCallers(s);
        if (s.options.debug_mode) {
          GiveBackAndReport(s, plain, to_caller, report);
          GiveBackAndReport(
              s,
              "qpdoor: error" + NumberText(e.code()) + " raised at " + platform::ProgramLocation(e),
              to_caller, report);
          throw;
        }
        OnError(s, e);
      } catch (const platform::ClockGaveUp&) {
        throw;
      } catch (const std::exception& e) {
        plain = PlainInternalErrorLine(e);
        to_caller = StderrIsCallers(s);
        if (s.options.debug_mode) {
          GiveBackAndReport(s, plain, to_caller, report);
          throw;
        }
        // An internal failure: reported like any other, with the classic
        // "internal error" code.
        FatalError(s, 51, 0);
      }
    } catch (const SessionEnd&) {
      if (!plain.empty()) GiveBackAndReport(s, plain, to_caller, report);
      return DoorEnd::kEnded;
    }
  }
}
