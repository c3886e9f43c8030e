// C: clear the questionnaire, the profile and/or the preferences.
#include <string>

#include "door/commands/commands.h"
#include "door/commands/title.h"
#include "door/core/log.h"
#include "door/core/terminal.h"
#include "door/datebook/entry_points.h"
#include "door/editor/profile_editor.h"

namespace {

struct ClearChoice {
  char letter;
  const char* description;  // empty for Exit
  bool answers, profile, preferences;
};

constexpr ClearChoice kChoices[] = {
    {'Q', "Questionnaire/Personal Profile", true, true, false},
    {'R', "Personal Profile only", false, true, false},
    {'P', "Preferences", false, false, true},
    {'B', "Questionnaire and Preferences", true, true, true},
    {'E', "", false, false, false},
};

const ClearChoice* FindChoice(char letter) {
  for (const ClearChoice& c : kChoices)
    if (c.letter == letter) return &c;
  return nullptr;
}

char ChoiceLetter(const std::string& word) {
  const std::string w = Upper(Trimmed(word));
  return w.empty() ? ' ' : w[0];
}

// Asks until the choice is one of the letters; a confirmation typed after
// the choice takes the place of a typed-ahead one.
const ClearChoice& AskChoice(Terminal& t, std::string& confirmation) {
  const ClearChoice* choice = FindChoice(ChoiceLetter(t.words()[1]));
  while (choice == nullptr) {
    t.Prompt(std::string("Clear (Q)uestionnaire (who you are), P(r)ofile only, (P)references ") +
             kCrLf + "(what you want), (B)oth, or [E]xit? ");
    std::string line;
    t.Input(line);
    const char letter = ChoiceLetter(t.words()[0]);
    choice = FindChoice(letter == ' ' ? 'E' : letter);
    confirmation = t.words()[1];
  }
  return *choice;
}

void ClearProfile(Session& s) {
  // Without profiles there is no profile file to free a run in.
  if (s.config.profile_lines > 0) ClearStoredProfile(BookOf(s), s.entry);
  ChangeUser(BookOf(s), s.entry.current_record, [](UserRecord& u) {
    u.profile_start = 0;
    return true;
  });
}

}  // namespace

// entry point: unpacks the session
void ClearCommand(Session& s) {
  Terminal t(s);
  ShowCommandTitle(t, "<Clear>");
  // Typed ahead: C <choice> <confirmation>; a guest's one choice is R, so
  // his first word can be the confirmation.
  std::string confirmation = t.words()[2];
  const bool guest = s.entry.guest;
  if (guest && Trimmed(confirmation).empty()) confirmation = t.words()[1];
  const ClearChoice& choice = guest ? *FindChoice('R') : AskChoice(t, confirmation);
  if (choice.letter == 'E') return;

  const char confirm = ChoiceLetter(confirmation);
  if (confirm == 'N') return;
  if (confirm != 'Y') {
    t.Line(std::string("Clear ") + choice.description);
    if (!t.AskYesNo("Are you sure (Y,[N])", "N")) return;
  }

  ReadAnswers(BookOf(s), s.entry);
  if (choice.answers) {
    t.Line("Clearing questionnaire...");
    SetAnswersField(LayoutOf(s), s.entry,
                    std::string(AnswersField(LayoutOf(s), s.entry).size(), ' '));
    s.matches.Invalidate();
  }
  if (choice.profile) {
    t.Line("Clearing profile...");
    // A guest has neither a users record nor a profile run to free.
    if (!guest) ClearProfile(s);
  }
  if (choice.preferences) {
    t.Line("Clearing preferences...");
    SetPreferencesField(LayoutOf(s), s.entry,
                        std::string(PreferencesField(LayoutOf(s), s.entry).size(), ' '));
    s.matches.Invalidate();
  }
  if (choice.answers || choice.preferences) WriteAnswers(BookOf(s), s.entry);
  // The log records changes to the date book; a guest's clear makes none.
  if (!guest) WriteLog(s, std::string("Cleared ") + choice.description);
}
