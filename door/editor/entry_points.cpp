/*
 * Connects the editor to a live session: clearing the screen, pending warnings and the time check
 * act on the session's own state.
 */
#include "door/editor/entry_points.h"

#include "door/core/log.h"
#include "door/datebook/entry_points.h"
#include "door/guards/timer.h"
#include "platform/pc_colours.h"

bool SessionEditorHelpers::ClearScreen() {
  // Nothing is sent on false, which lets ShowQuestionFull start its heading with a form feed
  // instead.
  if (!s_.caller.ansi_caller) return false;
  SetColour(s_, pc::kLightGrey, pc::kBlack);
  SendText(s_, "\x1b[2J", SendMode::kPrompt);
  s_.console.Clear();
  ShowStatusLine(s_);
  return true;
}

void SessionEditorHelpers::ShowPendingWarning() { ::ShowPendingWarning(s_); }

void SessionEditorHelpers::CheckTime() {
  if (s_.session_clock.minutes_left < 0) OutOfTime(s_);
}

// entry point: unpacks the session
SessionEditor::SessionEditor(Session& s)
    : t_(s), helpers_(s), parts_{t_, s.display, BookOf(s), s.entry, s.matches, helpers_} {}
