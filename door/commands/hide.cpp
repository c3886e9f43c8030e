// H: hide or unhide the caller's questionnaire from matchmaking.
#include <string>

#include "door/commands/commands.h"
#include "door/commands/title.h"
#include "door/core/terminal.h"
#include "door/datebook/entry_points.h"
#include "door/editor/editor.h"

// entry point: unpacks the session
void HideCommand(Session& s) {
  Terminal t(s);
  ShowCommandTitle(t, "<Hide your File>");
  if (s.entry.guest) {
    ShowVisitorRefusal(t);
    return;
  }
  if (AnswersField(LayoutOf(s), s.entry).find_first_not_of(' ') == std::string::npos) {
    t.Line("You can't hide your questionnaire until you fill it out.  Use (E)dit.");
    return;
  }
  const char answer = TypedAhead(t, 2);
  if (answer == 'N' || answer == 'n') return;
  if (answer != 'Y' && answer != 'y') {
    const bool visible = (s.entry.session_status & kQuestionnaireActive) != 0;
    t.Line(std::string("Your file is currently ") + (visible ? "not " : "") + "hidden");
    if (!t.AskYesNo("Do you wish to change it ([Y],N)", "Y")) return;
  }
  s.entry.session_status ^= kQuestionnaireActive;
  // Only the one bit, on the record as it is after the prompt: another node
  // may have changed the rest meanwhile (a compaction, the sysop).
  const int active = s.entry.session_status & kQuestionnaireActive;
  ChangeUser(BookOf(s), s.entry.current_record, [active](UserRecord& u) {
    u.user_status = static_cast<int16_t>((u.user_status & ~kQuestionnaireActive) | active);
    return true;
  });
  const bool now_active = (s.entry.session_status & kQuestionnaireActive) != 0;
  t.Line(std::string("Questionnaire is now ") + (now_active ? "active" : "hidden"));
}
