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
// the choice lands in word 3, where a typed-ahead one would stand.
const ClearChoice& AskChoice(Session& s) {
  auto& words = s.term.input_words;
  const ClearChoice* choice = FindChoice(ChoiceLetter(words[1]));
  while (choice == nullptr) {
    SendText(s,
             std::string("Clear (Q)uestionnaire (who you are), P(r)ofile only, (P)references ") +
                 kCrLf + "(what you want), (B)oth, or [E]xit? ",
             SendMode::kPrompt);
    std::string line;
    InputLine(s, line);
    const char letter = ChoiceLetter(words[0]);
    choice = FindChoice(letter == ' ' ? 'E' : letter);
    words[2] = words[1];
  }
  return *choice;
}

void ClearProfile(Session& s) {
  // Without profiles there is no profile file to free a run in.
  if (s.config.profile_lines > 0) EditProfile(s, ProfileEditMode::kClear);
  ChangeUser(BookOf(s), s.entry.current_record, [](UserRecord& u) {
    u.profile_start = 0;
    return true;
  });
}

}  // namespace

void ClearCommand(Session& s) {
  ShowCommandTitle(s, "<Clear>");
  auto& words = s.term.input_words;
  const bool guest = s.entry.guest;
  if (guest && Trimmed(words[2]).empty()) words[2] = words[1];
  const ClearChoice& choice = guest ? *FindChoice('R') : AskChoice(s);
  if (choice.letter == 'E') return;

  const char confirm = ChoiceLetter(words[2]);
  if (confirm == 'N') return;
  if (confirm != 'Y') {
    SendText(s, std::string("Clear ") + choice.description, SendMode::kLine);
    if (!AskYesNo(s, "Are you sure (Y,[N])", "N")) return;
  }

  ReadAnswers(BookOf(s), s.entry);
  if (choice.answers) {
    SendText(s, "Clearing questionnaire...", SendMode::kLine);
    SetAnswersField(LayoutOf(s), s.entry,
                    std::string(AnswersField(LayoutOf(s), s.entry).size(), ' '));
    s.matches.Invalidate();
  }
  if (choice.profile) {
    SendText(s, "Clearing profile...", SendMode::kLine);
    // A guest has neither a users record nor a profile run to free.
    if (!guest) ClearProfile(s);
  }
  if (choice.preferences) {
    SendText(s, "Clearing preferences...", SendMode::kLine);
    SetPreferencesField(LayoutOf(s), s.entry,
                        std::string(PreferencesField(LayoutOf(s), s.entry).size(), ' '));
    s.matches.Invalidate();
  }
  if (choice.answers || choice.preferences) WriteAnswers(BookOf(s), s.entry);
  // The log records changes to the date book; a guest's clear makes none.
  if (!guest) WriteLog(s, std::string("Cleared ") + choice.description);
}
