#include "door/matching/matching.h"

#include <string>

#include "door/core/log.h"
#include "door/core/terminal.h"
#include "door/datebook/entry_points.h"
#include "door/editor/editor.h"
#include "platform/pc_colours.h"
#include "shared/records.h"

namespace {

bool IsBlank(const std::string& field) { return field.find_first_not_of(' ') == std::string::npos; }

void OpenCommand(Session& s, const char* title, bool detail) {
  SetColour(s, pc::kBlue, pc::kBlack);
  SendText(s, "", SendMode::kLine);
  SendText(s, title, SendMode::kLine);
  SetColour(s, pc::kCyan, pc::kBlack);
  ShowUnansweredQuestions(s, detail);
  BeginMatchmaking(s);
}

void Refuse(Session& s, const char* message, const char* log_text) {
  SendText(s, "", SendMode::kLine);
  SendText(s, message, SendMode::kLine);
  SendText(s, "", SendMode::kLine);
  WriteLog(s, log_text);
}

// The D/N/Q choice, typed ahead after the command (M N, S D) or asked.
char MatchmakingChoice(Session& s) {
  const std::string typed = Upper(Trimmed(s.term.input_words[1]));
  if (!typed.empty() && (typed[0] == 'N' || typed[0] == 'D')) {
    s.matches.matchmaking_choice = typed.substr(0, 1);
    return typed[0];
  }
  SendText(s, "[D] Use preferences in Qupido's date book, or", SendMode::kLine);
  SendText(s, "(N) Enter preferences for this matchmaking session only", SendMode::kLine);
  SendText(s, "(Q) Quit matchmaking and return to main menu", SendMode::kLine);
  SetColour(s, pc::kWhite, pc::kBlack);
  SendText(s, "Enter choice <[D],N,Q>: ", SendMode::kEcho);
  std::string reply;
  InputUpper(s, reply);
  s.matches.matchmaking_choice = reply.substr(0, 1);
  return reply.empty() ? 'D' : reply[0];
}

}  // namespace

void StartMatches(Session& s) { OpenCommand(s, "<Matches>", true); }

void StartScan(Session& s) { OpenCommand(s, "<Scan>", false); }

void BeginMatchmaking(Session& s) {
  auto& e = s.entry;
  // Left over when an earlier matchmaking did not end normally.
  if (e.session_only_preferences) EndSessionOnly(s);
  ReadAnswers(BookOf(s), s.entry);

  if (IsBlank(AnswersField(LayoutOf(s), s.entry)) && s.config.questionnaire_required &&
      !s.rights.is_sysop) {
    Refuse(s, "You must fill out your questionnaire first!  Use the E command.",
           "Attempted matchmaking without Questionnaire");
    return;
  }
  const bool active = e.guest || (e.session_status & kQuestionnaireActive) != 0;
  if (!active && s.config.questionnaire_required) {
    Refuse(s, "You must unhide your questionnaire before matching.  Use the H command.",
           "Attempted matchmaking with Inactive Questionnaire");
    return;
  }

  ShowPreferenceField(s, true);
  s.matches.detail_mode = ShowsUnansweredQuestions(s);

  if (IsBlank(PreferencesField(LayoutOf(s), s.entry))) {
    EditAnswers(s);
  } else {
    const char choice = MatchmakingChoice(s);
    if (choice == 'Q') return;
    e.session_only_preferences = choice == 'N';
    if (e.session_only_preferences && e.guest)
      s.matches.guest_preferences = PreferencesField(LayoutOf(s), s.entry);
  }
  RunMatches(s);
}

void EndMatchmaking(Session& s) {
  auto& m = s.matches;
  s.entry.remote_in_buffer = false;
  SetAnswersField(LayoutOf(s), s.entry, m.saved_answers);
  SetPreferencesField(LayoutOf(s), s.entry, m.saved_preferences);
  s.entry.current_record = m.saved_record;
  EndSessionOnly(s);
}

void EndSessionOnly(Session& s) {
  auto& e = s.entry;
  if (!e.session_only_preferences) return;
  e.session_only_preferences = false;
  s.matches.Invalidate();
  if (e.guest) {
    // A guest has no stored record to read back: his own preferences come
    // back from the copy taken when the session-only ones replaced them.
    SetPreferencesField(LayoutOf(s), s.entry, s.matches.guest_preferences);
  } else {
    ReadAnswers(BookOf(s), s.entry);
  }
}
