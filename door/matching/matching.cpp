/*
 * Takes the caller from the M or S command to the match run and cleans up afterwards.
 * OpenMatchmaking prints the title and sets the display mode, then BeginMatchmaking checks the
 * questionnaire, settles which preferences count and calls RunMatches. The
 * session_only_preferences flag in the entry links the two ends: choice N sets it, and
 * RestoreStoredPreferences clears it, either from EndMatchmaking or at the next start.
 */
#include "door/matching/matching.h"

#include <string>

#include "platform/pc_colours.h"
#include "shared/records.h"

namespace {

bool IsBlank(const std::string& field) { return field.find_first_not_of(' ') == std::string::npos; }

void Refuse(Matchmaking& mm, const char* message, const char* log_text) {
  mm.t.Line("");
  mm.t.Line(message);
  mm.t.Line("");
  mm.report.Log(log_text);
}

// The D/N/Q choice, typed ahead after the command (M N, S D) or asked.
char MatchmakingChoice(Terminal& t, MatchState& m) {
  const std::string typed = Upper(Trimmed(t.words()[1]));
  // Only N or D is accepted from the command line; other words, Q included, lead to the prompt.
  if (!typed.empty() && (typed[0] == 'N' || typed[0] == 'D')) {
    m.matchmaking_choice = typed.substr(0, 1);
    return typed[0];
  }
  t.Line("[D] Use preferences in Qupido's date book, or");
  t.Line("(N) Enter preferences for this matchmaking session only");
  t.Line("(Q) Quit matchmaking and return to main menu");
  t.Colour(pc::kWhite, pc::kBlack);
  t.Send("Enter choice <[D],N,Q>: ", SendMode::kEcho);
  std::string reply;
  t.InputUpper(reply);
  m.matchmaking_choice = reply.substr(0, 1);
  // An empty reply means D, though matchmaking_choice is then left empty. Other letters are
  // returned as typed, and BeginMatchmaking treats all but Q and N like D.
  return reply.empty() ? 'D' : reply[0];
}

}  // namespace

void OpenMatchmaking(Matchmaking& mm, const char* title, bool detail) {
  mm.t.Colour(pc::kBlue, pc::kBlack);
  mm.t.Line("");
  mm.t.Line(title);
  mm.t.Colour(pc::kCyan, pc::kBlack);
  mm.helpers.ShowUnanswered(detail);
  BeginMatchmaking(mm);
}

void BeginMatchmaking(Matchmaking& mm) {
  auto& e = mm.entry;
  const AnswerLayout& layout = mm.book.shape.answers;
  // Left over when an earlier matchmaking did not end normally.
  if (e.session_only_preferences) RestoreStoredPreferences(mm.book, e, mm.matches);
  ReadAnswers(mm.book, e);

  if (IsBlank(AnswersField(layout, e)) && mm.questionnaire_required && !mm.is_sysop) {
    Refuse(mm, "You must fill out your questionnaire first!  Use the E command.",
           "Attempted matchmaking without Questionnaire");
    return;
  }
  // A guest counts as active whatever his session_status says.
  const bool active = e.guest || (e.session_status & kQuestionnaireActive) != 0;
  if (!active && mm.questionnaire_required) {
    Refuse(mm, "You must unhide your questionnaire before matching.  Use the H command.",
           "Attempted matchmaking with Inactive Questionnaire");
    return;
  }

  mm.helpers.ShowPreferenceField(true);
  mm.matches.detail_mode = mm.helpers.ShowsUnanswered();

  if (IsBlank(PreferencesField(layout, e))) {
    mm.helpers.EditPreferences();
  } else {
    const char choice = MatchmakingChoice(mm.t, mm.matches);
    // Quitting here leaves the session-only flag unset, so there is nothing to restore.
    if (choice == 'Q') return;
    e.session_only_preferences = choice == 'N';
    if (e.session_only_preferences && e.guest) {
      mm.matches.guest_preferences = PreferencesField(layout, e);
    }
  }
  RunMatches(mm);
}

void EndMatchmaking(DateBook book, CallerEntry& entry, MatchState& m) {
  const AnswerLayout& layout = book.shape.answers;
  entry.remote_in_buffer = false;
  SetAnswersField(layout, entry, m.saved_answers);
  SetPreferencesField(layout, entry, m.saved_preferences);
  entry.current_record = m.saved_record;
  // Must come last: after choice N the fields just put back can hold the session-only preferences,
  // which this call replaces.
  RestoreStoredPreferences(book, entry, m);
}

void RestoreStoredPreferences(DateBook book, CallerEntry& entry, MatchState& m) {
  auto& e = entry;
  // Without the flag the match list stays valid, so a later run can reuse it.
  if (!e.session_only_preferences) return;
  e.session_only_preferences = false;
  m.Invalidate();
  if (e.guest) {
    // A guest has no stored record to read back: his own preferences come
    // back from the copy taken when the session-only ones replaced them.
    SetPreferencesField(book.shape.answers, e, m.guest_preferences);
  } else {
    ReadAnswers(book, e);
  }
}
