/*
 * Connects matchmaking to a live session. StartMatches and StartScan build a SessionMatchmaking on
 * the stack and pass its parts to OpenMatchmaking; matchmaking then reaches the editor, the
 * question display and the timer through SessionMatchHelpers, which forwards to them with the
 * session it holds.
 */
#include "door/matching/entry_points.h"

#include "door/datebook/entry_points.h"
#include "door/editor/editor.h"
#include "door/editor/entry_points.h"
#include "door/editor/question_display.h"
#include "door/guards/timer.h"

void SessionMatchHelpers::EditPreferences() {
  SessionEditor editor(s_);
  EditAnswers(editor.parts());
}

void SessionMatchHelpers::ShowUnanswered(bool detail) {
  ShowUnansweredQuestions(s_.display, detail);
}

bool SessionMatchHelpers::ShowsUnanswered() { return ShowsUnansweredQuestions(s_.display); }

void SessionMatchHelpers::ShowPreferenceField(bool preferences) {
  ::ShowPreferenceField(s_.display, preferences);
}

void SessionMatchHelpers::ShowQuestion(int question_record, int question_number) {
  Terminal t(s_);
  ShowQuestionBrief(t, s_.display, BookOf(s_), s_.entry, question_record, question_number);
}

// The leading :: picks the timer's free function; without it the name would find this member,
// which takes no argument.
void SessionMatchHelpers::ShowPendingWarning() { ::ShowPendingWarning(s_); }

// 0 minutes still means a part of a minute is left, so only a negative count ends the session.
// OutOfTime does not return.
void SessionMatchHelpers::CheckTime() {
  if (s_.session_clock.minutes_left < 0) OutOfTime(s_);
}

// entry point: unpacks the session
SessionMatchmaking::SessionMatchmaking(Session& s)
    : t_(s),
      report_(s),
      helpers_(s),
      parts_{t_,
             s.matches,
             BookOf(s),
             s.entry,
             s.net,
             helpers_,
             report_,
             MemberName(s.caller),
             s.config.questionnaire_required,
             s.rights.is_sysop} {}

// entry point: unpacks the session
void StartMatches(Session& s) {
  // Must live until OpenMatchmaking returns, since the terminal, report and helpers used by the
  // parts are its members.
  SessionMatchmaking mm(s);
  OpenMatchmaking(mm.parts(), "<Matches>", true);
}

// entry point: unpacks the session
void StartScan(Session& s) {
  SessionMatchmaking mm(s);
  OpenMatchmaking(mm.parts(), "<Scan>", false);
}
