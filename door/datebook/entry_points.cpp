#include "door/datebook/entry_points.h"

#include "door/core/report.h"
#include "door/core/session_end.h"
#include "door/core/terminal.h"
#include "door/datebook/maintenance.h"
#include "door/datebook/sysop_editor.h"
#include "platform/pc_colours.h"

// entry point: unpacks the session
void CheckDay(Session& s) {
  const int option = s.options.maintenance_option;
  if (option == 2) return;
  SessionReport report(s);
  MaintainDay(BookOf(s), report, s.options.today.empty() ? s.clock.DateText() : s.options.today,
              option);
  if (option == 1) LeaveDoorAtOnce(s);
}

// entry point: unpacks the session
void SysopEditor(Session& s) {
  Terminal t(s);
  SessionReport log(s);
  const bool ask_password = !(s.line.console_session && !s.config.local_password);
  if (!EditAfterPassword(t, BookOf(s), s.entry, s.matches, log, ask_password,
                         s.config.sysop_password)) {
    return;
  }
  // The session's files and line are closed for the new start.
  CloseAll(s);
  t.Colour(pc::kLightGrey, pc::kBlack);
  throw RestartDoor{};
}

// entry point: unpacks the session
void EditUsers(Session& s) {
  Terminal t(s);
  SessionReport log(s);
  EditMembers(t, BookOf(s), s.entry, s.matches, log);
}

// entry point: unpacks the session
void ListCallerLog(Session& s) {
  Terminal t(s);
  ListLog(t, s.files);
}
