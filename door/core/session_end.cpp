#include "door/core/session_end.h"

#include <csignal>
#include <string>

#include "door/core/events.h"
#include "door/core/line_primitives.h"
#include "door/core/log.h"
#include "door/core/terminal.h"
#include "platform/error.h"
#include "platform/line.h"
#include "platform/pc_colours.h"

void CloseAll(Session& s) {
  s.line.port_open = false;
  s.book.Close();
  CloseLine(s);
}

void LeaveDoorAtOnce(Session& s) {
  // A signal that comes now ends the door at once, as it did before the session.
  platform::StopWatchingEndingSignals();
  // Every step is tried even when one fails: the door must always end.
  try {
    SetColour(s, pc::kLightGrey, pc::kBlack);
  } catch (const platform::DoorError&) {
  }
  try {
    CloseAll(s);
  } catch (const platform::DoorError&) {
  }
  StopTimer(s);
  // Again, for when a file failed to close before the line was.
  try {
    CloseLine(s);
  } catch (const platform::DoorError&) {
  }
  s.console.Flush();
  throw SessionEnd{};
}

void EndOnSignal(Session& s, int sig) {
  StopTimer(s);
  try {
    if (sig == SIGHUP) {
      s.console.Write("\r*** Carrier dropped! ***\r\r");
      WriteLog(s, "Carrier dropped!");
      if (s.config.drop_dtr) LowerDTR(s);
    } else {
      const std::string name = sig == SIGTERM  ? "SIGTERM"
                               : sig == SIGINT ? "SIGINT"
                                               : "signal " + std::to_string(sig);
      s.console.Write("\r*** Stopped by " + name + " ***\r\r");
      WriteLog(s, "Stopped by " + name + "!");
    }
  } catch (const platform::DoorError&) {
  }
  LeaveDoorAtOnce(s);
}
