/*
 * Runs start-up and the session on a Session from new_session, in a loop: RestartDoor begins
 * another pass, SessionEnd leaves with kEnded, and other failures are reported or rethrown.
 */
#include "door/session/run.h"

#include <exception>

#include "door/guards/exits.h"
#include "door/session/startup.h"
#include "platform/clock.h"

DoorEnd RunDoor(const std::string& command_line, const std::function<Session&()>& new_session,
                int* restarts) {
  std::unique_ptr<platform::Line> carried;
  for (;;) {
    Session& s = new_session();
    if (carried) s.line.line = std::move(carried);
    try {
      // Two levels, so that a SessionEnd thrown by the handlers below is caught too.
      try {
        StartDoor(s, command_line);
      } catch (const RestartDoor&) {
        // Taken out before the next new_session call, which may destroy this session.
        carried = std::move(s.line.line);
        if (restarts) ++*restarts;
        continue;
      } catch (const platform::DoorError& e) {
        if (s.options.debug_mode) throw;
        OnError(s, e);
      } catch (const platform::ClockGaveUp&) {
        throw;
      } catch (const std::exception&) {
        if (s.options.debug_mode) throw;
        // An internal failure: reported like any other, with the classic
        // "internal error" code.
        FatalError(s, 51, 0);
      }
    } catch (const SessionEnd&) {
      return DoorEnd::kEnded;
    }
  }
}
