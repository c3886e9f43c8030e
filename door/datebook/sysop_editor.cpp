#include "door/datebook/sysop_editor.h"

#include <string>

#include "door/core/log.h"
#include "door/core/terminal.h"
#include "door/datebook/datebook.h"
#include "platform/pc_colours.h"
#include "shared/password.h"

namespace {

// What the editor borrows from the caller's entry and gives back.
struct CallerSetAside {
  explicit CallerSetAside(const CallerEntry& e)
      : session_status(e.session_status),
        current_record(e.current_record),
        guest(e.guest),
        session_only(e.session_only_preferences) {}
  void PutBack(CallerEntry& e) const {
    e.session_status = session_status;
    e.current_record = current_record;
    e.guest = guest;
    e.session_only_preferences = session_only;
  }
  int session_status, current_record;
  bool guest, session_only;
};

// The editor's parts: the sysop's terminal, the book, the entry it edits
// through (the caller's, set aside meanwhile) and the match lists that a
// cleared field makes stale.
struct Desk {
  Terminal& t;
  DateBook book;
  CallerEntry& entry;
  MatchState& matches;
};

// A line typed at the editor's prompts, trimmed and in upper case.
std::string ReadUpperLine(Terminal& t) {
  std::string line;
  t.Input(line);
  return Upper(Trimmed(line));
}

char Command(Terminal& t) {
  const std::string line = ReadUpperLine(t);
  return line.empty() ? 'Q' : line[0];
}

// "FIRST REST" into normalised first and last names; false without a space.
bool SplitName(const std::string& text, std::string& first, std::string& last) {
  const size_t space = text.find(' ');
  if (space == std::string::npos) return false;
  first = Trimmed(text.substr(0, space));
  last = Trimmed(text.substr(space + 1));
  NormaliseName(first);
  NormaliseName(last);
  return true;
}

void ShowCard(Desk& d) {
  Terminal& t = d.t;
  const UserRecord u = ReadUser(d.book, d.entry.current_record);
  const int status = u.user_status;
  t.Line("(A) Name: " + u.TrimmedName());
  t.Line("    Days since last on: " + NumberText(status & kDaysMask));
  t.Line(std::string("(B) User allowed to enter Qupido: ") +
         ((status & kAllowedToEnter) ? "YES" : "NO"));
  t.Line(std::string("(C) User's questionnaire is active: ") +
         ((status & kQuestionnaireActive) ? "YES" : "NO"));
  t.Line("(D) Clear User's Questionnaire");
  t.Line("(E) Clear User's Preferences");
  t.Line("(F) DELETE this user");
  t.Line("[Q] Quit editing this user");
}

// The record of the member stored under this name, other than except; 0
// when there is none. The lookup by name finds only the first of two
// members with one name, so the editor never makes a second.
int MemberNamed(DateBook book, const std::string& name, int except) {
  const std::string wanted = StoredName(name);
  for (int r = 1; r <= book.state.slot_count; ++r) {
    const UserRecord u = ReadUser(book, r);
    if (u.IsEmpty()) break;
    if (r != except && u.TrimmedName() == wanted) return r;
  }
  return 0;
}

constexpr const char* kNameTaken = "There is already a member by that name.";

void Rename(Desk& d) {
  Terminal& t = d.t;
  for (;;) {
    t.Prompt("Enter name: ");
    const std::string text = ReadUpperLine(t);
    if (text.empty()) return;
    std::string first, last;
    if (!SplitName(text, first, last)) {
      t.Line("Invalid name");
      continue;
    }
    if (MemberNamed(d.book, first + " " + last, d.entry.current_record) > 0) {
      t.Line(kNameTaken);
      continue;
    }
    ChangeUser(d.book, d.entry.current_record, [&](UserRecord& u) {
      u.user_name = PaddedUserName(first + " " + last);
      return true;
    });
    return;
  }
}

// Asks lead + the word for the change Yes makes to bit as the member's
// record holds it now (so asking twice in a row offers the reverse the
// second time) + " (Y,[N])"; Yes makes that change.
void ToggleStatus(Desk& d, int bit, const std::string& lead, const char* clear_word,
                  const char* set_word) {
  const bool set = (ReadUser(d.book, d.entry.current_record).user_status & bit) != 0;
  if (!d.t.AskYesNo(lead + (set ? clear_word : set_word) + " (Y,[N])", "N")) return;
  ChangeUser(d.book, d.entry.current_record, [&](UserRecord& u) {
    u.user_status = static_cast<int16_t>(set ? (u.user_status & ~bit) : (u.user_status | bit));
    return true;
  });
}

void ClearField(Desk& d, bool preferences) {
  if (!d.t.AskYesNo(
          preferences ? "Clear user's preferences (Y,[N])" : "Clear user's questionnaire (Y,[N])",
          "N")) {
    return;
  }
  d.t.Line(preferences ? "Clearing preferences..." : "Clearing questionnaire...");
  // Read afresh: the member may have changed the other field on another line.
  ReadAnswers(d.book, d.entry);
  const AnswerLayout& layout = d.book.shape.answers;
  if (preferences) {
    SetPreferencesField(layout, d.entry,
                        std::string(PreferencesField(layout, d.entry).size(), ' '));
    d.matches.Invalidate();
  } else {
    SetAnswersField(layout, d.entry, std::string(AnswersField(layout, d.entry).size(), ' '));
  }
  WriteAnswers(d.book, d.entry);
}

// Returns true when the member was deleted.
bool DeleteMember(Desk& d) {
  if (!d.t.AskYesNo("Delete this user (Y,[N])?", "N")) return false;
  ChangeUser(d.book, d.entry.current_record, [](UserRecord& u) {
    u.user_name = UserRecord::DeletedName();
    return true;
  });
  d.entry.answer_record.assign(static_cast<size_t>(d.book.state.answer_length), ' ');
  WriteAnswers(d.book, d.entry);
  return true;
}

// The card and the member commands, until Q or a deletion.
void EditMember(Desk& d) {
  Terminal& t = d.t;
  ShowCard(d);
  for (;;) {
    t.Line("");
    t.Prompt("User command (?,A,B,C,D,E,F,[Q])? ");
    switch (Command(t)) {
      case '?':
        ShowCard(d);
        break;
      case 'A':
        Rename(d);
        break;
      case 'B':
        ToggleStatus(d, kAllowedToEnter, "Do you wish to ", "LOCK OUT this user",
                     "UNLOCK this user");
        break;
      case 'C':
        ToggleStatus(d, kQuestionnaireActive, "Do you wish to toggle questionnaire ", "OFF", "ON");
        break;
      case 'D':
        ClearField(d, false);
        break;
      case 'E':
        ClearField(d, true);
        break;
      case 'F':
        if (DeleteMember(d)) return;
        break;
      case 'Q':
        return;
      default:
        t.Line("? = Help!");
        break;
    }
  }
}

// The first member, from record 1 on, whose name contains text and whom the
// sysop takes; 0 when none.
int SearchMembers(Desk& d, const std::string& text) {
  for (int r = 1; r <= d.book.state.slot_count; ++r) {
    const UserRecord u = ReadUser(d.book, r);
    if (u.IsEmpty()) return 0;
    if (u.IsDeleted()) continue;
    const std::string name = Upper(u.TrimmedName());
    if (name.find(text) != std::string::npos && d.t.AskYesNo(name + " (Y,[N])", "N")) return r;
  }
  return 0;
}

// Finds or adds the member to edit; false when the sysop leaves for the
// main menu.
bool ChooseMember(Desk& d) {
  Terminal& t = d.t;
  for (;;) {
    t.Prompt("User name or search string ([Enter] quits)? ");
    const std::string text = ReadUpperLine(t);
    if (text.empty()) return false;
    if (const int r = SearchMembers(d, text); r > 0) {
      d.entry.current_record = r;
      ReadAnswers(d.book, d.entry);
      return true;
    }
    if (!t.AskYesNo(text + " not found.  Add (Y,[N])", "N")) continue;
    std::string first, last;
    if (!SplitName(text, first, last)) {
      t.Line("Invalid name");
      continue;
    }
    if (MemberNamed(d.book, first + " " + last, 0) > 0) {
      t.Line(kNameTaken);
      continue;
    }
    // The name as the caller's would be (MemberName), trimmed.
    if (AddUser(d.book, d.entry, Trimmed(first + " " + last), d.matches)) {
      t.Line("No room in file for user!");
      continue;
    }
    return true;
  }
}

}  // namespace

bool EditAfterPassword(Terminal& t, DateBook book, CallerEntry& entry, MatchState& matches,
                       LogSink& log, bool ask_password, const std::string& sysop_password) {
  t.Colour(pc::kBlue, pc::kBlack);
  t.Line(std::string(kCrLf) + "<Editor>");
  t.Colour(pc::kCyan, pc::kBlack);
  if (ask_password) {
    t.Prompt("Password: ");
    std::string typed;
    t.Input(typed, true);
    if (!CheckSysopPassword(sysop_password, Upper(Trimmed(typed)))) {
      t.Line("Invalid password given!");
      log.Log("Invalid editor password ");
      return false;
    }
  }
  EditMembers(t, book, entry, matches, log);
  return true;
}

void EditMembers(Terminal& t, DateBook book, CallerEntry& entry, MatchState& matches,
                 LogSink& log) {
  log.Log("*** Editor entered ***");
  const CallerSetAside caller(entry);
  // The records edited here are members', never a guest's or session-only
  // ones: their answers are read and written for real.
  entry.guest = false;
  entry.session_only_preferences = false;
  Desk d{t, book, entry, matches};
  for (;;) {
    t.Prompt("Edit (U)sers, (R)eload questionnaire, [Q]uit? ");
    const char c = Command(t);
    if (c == 'R') {
      t.Line("Not implemented yet!");
    } else if (c == 'Q') {
      caller.PutBack(entry);
      return;
    } else if (c == 'U') {
      if (ChooseMember(d)) EditMember(d);
    }
  }
}

void ListLog(Terminal& t, platform::Files& files) {
  t.ShowTextFile(kLogFileName);
  if (t.AskYesNo("Delete this file ([Y],N)", "Y")) {
    try {
      files.Remove(kLogFileName, true);
    } catch (const platform::DoorError&) {
      // Not deleting the log is no reason to end the session.
    }
  }
}
