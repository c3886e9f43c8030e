/*
 * Ends the session, with a goodbye or with an error report, and in both cases by way of
 * LeaveDoorAtOnce, which does not return. s.fatal_stage lets FatalError be entered again from its
 * own output or logging without starting over.
 */
#include "door/guards/exits.h"

#include "door/core/events.h"
#include "door/core/line_primitives.h"
#include "door/core/terminal.h"
#include "platform/pc_colours.h"

void LeaveDoor(Session& s) {
  SetColour(s, pc::kYellow, pc::kBlack);
  if (IsLocalSession(s)) {
    SendText(s, std::string(kCrLf) + "Program is finished, returning to DOS!", SendMode::kLine);
  } else {
    SendText(s, std::string(kCrLf) + "Returning to " + s.board.bbs_name + " (10-20 seconds)...",
             SendMode::kLine);
  }
  LeaveDoorAtOnce(s);
}

void FatalError(Session& s, int code, int location) {
  // Stage 0 shows the message, stage 1 goes straight to the log, and stage 2 only leaves. The
  // stage is raised before each attempt, so a call that comes back in during the display still
  // writes its log line but shows no second message.
  if (s.fatal_stage == 0) {
    s.fatal_stage = 1;
    try {
      SetColour(s, pc::kLightRed, pc::kBlack);
      SendText(s, "Fatal error" + NumberText(code) + " has occurred on line" + NumberText(location),
               SendMode::kLine);
      SendText(s, "Error has been recorded; please leave sysop a message re: when it happened.",
               SendMode::kLine);
    } catch (const platform::DoorError&) {
      // Showing the message failed: go on recording it.
    }
  }
  if (s.fatal_stage == 2) LeaveDoorAtOnce(s);
  s.fatal_stage = 2;
  try {
    s.files.AppendText(kErrorLogName, s.clock.DateText() + " " + s.clock.TimeText() + " Error" +
                                          NumberText(code) + " at line" + NumberText(location) +
                                          "\r\n");
  } catch (const platform::DoorError&) {
    // errors.qp cannot be written: the session still ends normally.
  }
  LeaveDoorAtOnce(s);
}

void OnError(Session& s, const platform::DoorError& e) { FatalError(s, e.code(), e.location()); }
