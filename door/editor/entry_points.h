// Where a session enters the editor: the parts of an AnswerEditor taken out
// of the Session, and the timer and the screen on the session for
// EditorHelpers.
#pragma once

#include "door/core/session.h"
#include "door/core/terminal.h"
#include "door/editor/editor.h"
#include "door/editor/editor_helpers.h"

class SessionEditorHelpers final : public EditorHelpers {
 public:
  explicit SessionEditorHelpers(Session& s) : s_(s) {}
  bool ClearScreen() override;
  void ShowPendingWarning() override;
  void CheckTime() override;

 private:
  Session& s_;
};

// A session's editor parts, for the E and P commands, matchmaking's
// helpers and the tests that run a part of the editor on a session. Entry
// point: unpacks the session.
class SessionEditor {
 public:
  explicit SessionEditor(Session& s);
  // The parts refer to the members: not copied.
  SessionEditor(const SessionEditor&) = delete;
  SessionEditor& operator=(const SessionEditor&) = delete;
  AnswerEditor& parts() { return parts_; }

 private:
  Terminal t_;
  SessionEditorHelpers helpers_;
  AnswerEditor parts_;
};
