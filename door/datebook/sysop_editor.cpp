#include "door/datebook/sysop_editor.h"

#include <string>

#include "door/core/log.h"
#include "door/core/session_end.h"
#include "door/core/terminal.h"
#include "door/datebook/datebook.h"
#include "platform/pc_colours.h"
#include "shared/password.h"

namespace {

// What the editor borrows from the caller's session and gives back.
struct CallerSetAside {
  explicit CallerSetAside(const Session& s)
      : first(s.caller.first_name),
        last(s.caller.last_name),
        session_status(s.entry.session_status),
        current_record(s.entry.current_record),
        guest(s.entry.guest),
        session_only(s.entry.session_only_preferences) {}
  void PutBack(Session& s) const {
    s.caller.first_name = first;
    s.caller.last_name = last;
    s.entry.session_status = session_status;
    s.entry.current_record = current_record;
    s.entry.guest = guest;
    s.entry.session_only_preferences = session_only;
  }
  std::string first, last;
  int session_status, current_record;
  bool guest, session_only;
};

// A line typed at the editor's prompts, trimmed and in upper case.
std::string ReadUpperLine(Session& s) {
  std::string line;
  InputLine(s, line);
  return Upper(Trimmed(line));
}

char Command(Session& s) {
  const std::string line = ReadUpperLine(s);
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

void ShowCard(Session& s) {
  const UserRecord u = ReadUser(s, s.entry.current_record);
  const int status = u.user_status;
  SendText(s, "(A) Name: " + u.TrimmedName(), SendMode::kLine);
  SendText(s, "    Days since last on: " + NumberText(status & kDaysMask), SendMode::kLine);
  SendText(s,
           std::string("(B) User allowed to enter Qupido: ") +
               ((status & kAllowedToEnter) ? "YES" : "NO"),
           SendMode::kLine);
  SendText(s,
           std::string("(C) User's questionnaire is active: ") +
               ((status & kQuestionnaireActive) ? "YES" : "NO"),
           SendMode::kLine);
  SendText(s, "(D) Clear User's Questionnaire", SendMode::kLine);
  SendText(s, "(E) Clear User's Preferences", SendMode::kLine);
  SendText(s, "(F) DELETE this user", SendMode::kLine);
  SendText(s, "[Q] Quit editing this user", SendMode::kLine);
}

// The record of the member stored under this name, other than except; 0
// when there is none. The lookup by name finds only the first of two
// members with one name, so the editor never makes a second.
int MemberNamed(Session& s, const std::string& name, int except) {
  const std::string wanted = StoredName(name);
  for (int r = 1; r <= s.book.slot_count; ++r) {
    const UserRecord u = ReadUser(s, r);
    if (u.IsEmpty()) break;
    if (r != except && u.TrimmedName() == wanted) return r;
  }
  return 0;
}

constexpr const char* kNameTaken = "There is already a member by that name.";

void Rename(Session& s) {
  for (;;) {
    SendText(s, "Enter name: ", SendMode::kPrompt);
    const std::string text = ReadUpperLine(s);
    if (text.empty()) return;
    std::string first, last;
    if (!SplitName(text, first, last)) {
      SendText(s, "Invalid name", SendMode::kLine);
      continue;
    }
    if (MemberNamed(s, first + " " + last, s.entry.current_record) > 0) {
      SendText(s, kNameTaken, SendMode::kLine);
      continue;
    }
    ChangeUser(s, s.entry.current_record, [&](UserRecord& u) {
      u.user_name = PaddedUserName(first + " " + last);
      return true;
    });
    return;
  }
}

// Asks lead + the word for the change Yes makes to bit as the member's
// record holds it now (so asking twice in a row offers the reverse the
// second time) + " (Y,[N])"; Yes makes that change.
void ToggleStatus(Session& s, int bit, const std::string& lead, const char* clear_word,
                  const char* set_word) {
  const bool set = (ReadUser(s, s.entry.current_record).user_status & bit) != 0;
  if (!AskYesNo(s, lead + (set ? clear_word : set_word) + " (Y,[N])", "N")) return;
  ChangeUser(s, s.entry.current_record, [&](UserRecord& u) {
    u.user_status = static_cast<int16_t>(set ? (u.user_status & ~bit) : (u.user_status | bit));
    return true;
  });
}

void ClearField(Session& s, bool preferences) {
  if (!AskYesNo(
          s,
          preferences ? "Clear user's preferences (Y,[N])" : "Clear user's questionnaire (Y,[N])",
          "N")) {
    return;
  }
  SendText(s, preferences ? "Clearing preferences..." : "Clearing questionnaire...",
           SendMode::kLine);
  // Read afresh: the member may have changed the other field on another line.
  ReadAnswers(s);
  if (preferences) {
    SetPreferencesField(s, std::string(PreferencesField(s).size(), ' '));
    s.matches.Invalidate();
  } else {
    SetAnswersField(s, std::string(AnswersField(s).size(), ' '));
  }
  WriteAnswers(s);
}

// Returns true when the member was deleted.
bool DeleteMember(Session& s) {
  if (!AskYesNo(s, "Delete this user (Y,[N])?", "N")) return false;
  ChangeUser(s, s.entry.current_record, [](UserRecord& u) {
    u.user_name = UserRecord::DeletedName();
    return true;
  });
  s.entry.answer_record.assign(static_cast<size_t>(s.book.answer_length), ' ');
  WriteAnswers(s);
  return true;
}

// The card and the member commands, until Q or a deletion.
void EditMember(Session& s) {
  ShowCard(s);
  for (;;) {
    SendText(s, "", SendMode::kLine);
    SendText(s, "User command (?,A,B,C,D,E,F,[Q])? ", SendMode::kPrompt);
    switch (Command(s)) {
      case '?':
        ShowCard(s);
        break;
      case 'A':
        Rename(s);
        break;
      case 'B':
        ToggleStatus(s, kAllowedToEnter, "Do you wish to ", "LOCK OUT this user",
                     "UNLOCK this user");
        break;
      case 'C':
        ToggleStatus(s, kQuestionnaireActive, "Do you wish to toggle questionnaire ", "OFF", "ON");
        break;
      case 'D':
        ClearField(s, false);
        break;
      case 'E':
        ClearField(s, true);
        break;
      case 'F':
        if (DeleteMember(s)) return;
        break;
      case 'Q':
        return;
      default:
        SendText(s, "? = Help!", SendMode::kLine);
        break;
    }
  }
}

// The first member, from record 1 on, whose name contains text and whom the
// sysop takes; 0 when none.
int SearchMembers(Session& s, const std::string& text) {
  for (int r = 1; r <= s.book.slot_count; ++r) {
    const UserRecord u = ReadUser(s, r);
    if (u.IsEmpty()) return 0;
    if (u.IsDeleted()) continue;
    const std::string name = Upper(u.TrimmedName());
    if (name.find(text) != std::string::npos && AskYesNo(s, name + " (Y,[N])", "N")) return r;
  }
  return 0;
}

// Finds or adds the member to edit; false when the sysop leaves for the
// main menu.
bool ChooseMember(Session& s) {
  for (;;) {
    SendText(s, "User name or search string ([Enter] quits)? ", SendMode::kPrompt);
    const std::string text = ReadUpperLine(s);
    if (text.empty()) return false;
    if (const int r = SearchMembers(s, text); r > 0) {
      s.entry.current_record = r;
      ReadAnswers(s);
      return true;
    }
    if (!AskYesNo(s, text + " not found.  Add (Y,[N])", "N")) continue;
    std::string first, last;
    if (!SplitName(text, first, last)) {
      SendText(s, "Invalid name", SendMode::kLine);
      continue;
    }
    if (MemberNamed(s, first + " " + last, 0) > 0) {
      SendText(s, kNameTaken, SendMode::kLine);
      continue;
    }
    s.caller.first_name = first;
    s.caller.last_name = last;
    if (AddUser(s)) {
      SendText(s, "No room in file for user!", SendMode::kLine);
      continue;
    }
    return true;
  }
}

}  // namespace

void SysopEditor(Session& s) {
  SetColour(s, pc::kBlue, pc::kBlack);
  SendText(s, std::string(kCrLf) + "<Editor>", SendMode::kLine);
  SetColour(s, pc::kCyan, pc::kBlack);
  if (!(s.line.console_session && !s.config.local_password)) {
    SendText(s, "Password: ", SendMode::kPrompt);
    std::string typed;
    InputLine(s, typed, true);
    if (!CheckSysopPassword(s.config.sysop_password, Upper(Trimmed(typed)))) {
      SendText(s, "Invalid password given!", SendMode::kLine);
      WriteLog(s, "Invalid editor password ");
      return;
    }
  }
  EditUsers(s);
  CloseAll(s);
  SetColour(s, pc::kLightGrey, pc::kBlack);
  throw RestartDoor{};
}

void EditUsers(Session& s) {
  WriteLog(s, "*** Editor entered ***");
  const CallerSetAside caller(s);
  // The records edited here are members', never a guest's or session-only
  // ones: their answers are read and written for real.
  s.entry.guest = false;
  s.entry.session_only_preferences = false;
  for (;;) {
    SendText(s, "Edit (U)sers, (R)eload questionnaire, [Q]uit? ", SendMode::kPrompt);
    const char c = Command(s);
    if (c == 'R') {
      SendText(s, "Not implemented yet!", SendMode::kLine);
    } else if (c == 'Q') {
      caller.PutBack(s);
      return;
    } else if (c == 'U') {
      if (ChooseMember(s)) EditMember(s);
    }
  }
}

void ListCallerLog(Session& s) {
  ShowTextFile(s, kLogFileName);
  if (AskYesNo(s, "Delete this file ([Y],N)", "Y")) {
    try {
      s.files.Remove(kLogFileName, true);
    } catch (const platform::DoorError&) {
      // Not deleting the log is no reason to end the session.
    }
  }
}
