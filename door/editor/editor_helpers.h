// What the editor asks of the session beyond the parts it is handed: the
// timer, which may end the session, and the local screen with its status
// line. SessionEditorHelpers (entry_points.h) implements it over the
// session; matchmaking's browser reaches the editor through its own
// helpers.
#pragma once

class EditorHelpers {
 public:
  virtual ~EditorHelpers() = default;
  // For an ANSI caller: his screen and the local one cleared, the status
  // line drawn again; true. False for a caller without ANSI, whose next
  // text starts with a form feed instead.
  virtual bool ClearScreen() = 0;
  // The timer's warning when one is due, and the end when time is out.
  virtual void ShowPendingWarning() = 0;
  virtual void CheckTime() = 0;
};
