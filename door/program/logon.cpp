/*
 * Takes a caller from a started session to the main prompt. Logon shows the opening screens,
 * settles the caller's rights by name first and by security level second, finds or adds his entry
 * in the date book and hands over to the command loop. The steps share one Session: the checks
 * write its caller, rights and entry, and later steps read them, so the order matters. The loop
 * does not return; a visit ends inside a function it calls.
 */
#include "door/program/logon.h"

#include <algorithm>
#include <string>

#include "door/commands/commands.h"
#include "door/core/log.h"
#include "door/core/terminal.h"
#include "door/datebook/entry_points.h"
#include "door/editor/editor.h"
#include "door/guards/exits.h"
#include "door/guards/member_mark.h"
#include "door/guards/sysop_keys.h"
#include "door/guards/timer.h"
#include "door/matching/entry_points.h"
#include "door/net/remote_members.h"
#include "platform/line.h"
#include "platform/pc_colours.h"
#include "shared/records.h"

namespace {

// An exact comparison, case included. StartUp has already put the caller's and the sysop's names
// through NormaliseName, so both sides have the same form.
bool NamesAre(const Session& s, const std::string& first, const std::string& last) {
  return s.caller.first_name == first && s.caller.last_name == last;
}

// An unconfigured sysop name must not make a nameless caller the sysop.
bool IsConfiguredSysop(const Session& s) {
  return !s.board.sysop_first_name.empty() &&
         NamesAre(s, s.board.sysop_first_name, s.board.sysop_last_name);
}

bool IsAnonymousSysop(const Session& s) { return NamesAre(s, "Sysop", ""); }

// Steps up to the lookup for a caller who came through the BBS.
void CheckAccess(Session& s) {
  // Only a plain "Sysop" stands for the configured sysop; a member who calls
  // himself "Sysop Jones" is not given the sysop's entry and rights.
  if (!s.config.sysop_anonymous && IsAnonymousSysop(s)) {
    // With anonymity off the alias becomes the configured name; the block below does the reverse
    // with it on. Either way the sysop has one name for the date book lookup.
    s.caller.first_name = s.board.sysop_first_name;
    s.caller.last_name = s.board.sysop_last_name;
  }
  if (s.config.sysop_anonymous && IsConfiguredSysop(s)) {
    s.caller.first_name = "Sysop";
    s.caller.last_name = "";
  }
  ShowStatusLine(s);
  // Both names count, whichever way the setting went. The sysop by name returns before the level
  // check, so a low security level cannot shut him out.
  if (IsConfiguredSysop(s) || IsAnonymousSysop(s)) {
    s.rights.is_sysop = true;
    return;
  }
  switch (CheckLevel(s.config, s.caller.security_level)) {
    case Admission::kRefused:
      WriteLog(s, "Access denied due to insufficient security level!");
      SendText(s,
               std::string(kCrLf) + "Sorry " + s.caller.first_name +
                   ", but you don't have an appointment.",
               SendMode::kLine);
      // No break follows: the case relies on LeaveDoor not returning, since control would
      // otherwise run on into the sysop case.
      LeaveDoor(s);
    case Admission::kSysop:
      s.rights.is_sysop = true;
      break;
    case Admission::kAdmitted:
      break;
  }
}

// The caller is not in the date book: refuse, add or admit as a guest.
void JoinDateBook(Session& s) {
  const std::string& first = s.caller.first_name;
  if (s.caller.security_level < s.config.new_user_level && !IsLocalSession(s)) {
    SendText(s, std::string(kCrLf) + "Sorry " + first + ", but you are not a member here.",
             SendMode::kLine);
    WriteLog(s, "Attempted new user with insufficient security!");
    LeaveDoor(s);
  }
  // AddUser answers true when the book has no room. With a required questionnaire a full book
  // turns the caller away; otherwise he comes in as a guest.
  const bool full = AddUser(BookOf(s), s.entry, MemberName(s.caller), s.matches);
  if (full && s.config.questionnaire_required) {
    SendText(s, std::string(kCrLf) + "Sorry " + first + ", but Qupido's date book is full.",
             SendMode::kLine);
    SendText(s, "Ask " + s.board.sysop_first_name + " to make some room so you can join later.",
             SendMode::kLine);
    WriteLog(s, "Insufficient space for new user!");
    LeaveDoor(s);
  }
  if (full) {
    s.entry.guest = true;
    SendText(s, std::string(kCrLf) + "Qupido's date book is full.", SendMode::kLine);
    SendText(s,
             "Tell " + s.board.sysop_first_name + " to make some room.  In the meantime, however,",
             SendMode::kLine);
    SendText(s, "you can visit Qupido as a guest, and match yourself against those",
             SendMode::kLine);
    SendText(s, "on file.", SendMode::kLine);
    WriteLog(s, "GUEST User logged on");
  } else {
    SendText(s,
             std::string(kCrLf) + "Adding " + first + " " + s.caller.last_name +
                 " to Qupido's date book...",
             SendMode::kLine);
    SendText(s,
             "Remember to visit at least once every" + NumberText(s.config.inactive_days) +
                 " days or your file will",
             SendMode::kLine);
    SendText(s, "be deleted.", SendMode::kLine);
    WriteLog(s, "NEW user logged on");
  }
  // Set for guests too. It keeps Logon from writing "Logged on" after the log line already written
  // above.
  s.rights.is_new_member = true;
  if (AskYesNo(s, "Would you like instructions ([Y],N)", "Y")) ShowTextFile(s, "qpinstr.doc");
}

}  // namespace

// Text of 80 characters gets no padding and anything longer is returned unchanged, so the pad is
// never negative.
std::string Centred(std::string_view text) {
  const long len = static_cast<long>(text.size());
  if (len > 80) return std::string(text);
  // 40 - len/2; for an odd length the half lies between two whole numbers
  // and goes to the even one.
  long pad = 40 - len / 2;
  // The integer division has already rounded the half up, so only an odd result has to step down.
  // Length 5 gives 38 for 37.5 and stays; length 7 gives 37 for 36.5 and becomes 36.
  if (len % 2 == 1 && pad % 2 == 1) --pad;
  return std::string(static_cast<size_t>(pad), ' ') + std::string(text);
}

// The allow list beats both the deny list and the minimum level, but does not by itself make a
// sysop. With access_level 10, level 5 is refused unless it is on the allow list, and level 20 on
// the deny list alone is refused even if it reaches sysop_level.
Admission CheckLevel(const Configuration& c, int level) {
  auto listed = [level](const std::array<int, 10>& levels) {
    // Zero never counts as listed, so zero entries in either table match no caller.
    return level != 0 && std::find(levels.begin(), levels.end(), level) != levels.end();
  };
  if (!listed(c.allow_levels)) {
    if (listed(c.deny_levels) || level < c.access_level) return Admission::kRefused;
  }
  return level >= c.sysop_level ? Admission::kSysop : Admission::kAdmitted;
}

void Logon(Session& s) {
  ShowTextFile(s, "qpprelog.doc");
  SetColour(s, pc::kMagenta, pc::kBlack);
  SendText(s, std::string(kCrLf) + Centred(std::string("Qupido version ") + kProgramVersion),
           SendMode::kLine);
  SetColour(s, pc::kCyan, pc::kBlack);
  SendText(s, Centred(s.board.bbs_name), SendMode::kLine);
  SetColour(s, pc::kGreen, pc::kBlack);

  // Whoever sits at the console in a /L session already has sysop rights.
  if (!IsLocalSession(s)) CheckAccess(s);

  // From here a signal ends the session in order, and no other session of
  // this member runs while his records are read and written.
  platform::WatchEndingSignals(!s.line.sysop_console);
  ClaimMemberMark(s);
  s.rights.is_new_member = false;
  // The lookup uses the name as CheckAccess left it. When it fails, JoinDateBook adds the caller,
  // makes him a guest or ends the session.
  if (!FindUser(BookOf(s), s.entry, MemberName(s.caller))) JoinDateBook(s);
  if (s.entry.guest) DropMemberMark(s);

  if ((s.entry.session_status & kAllowedToEnter) == 0) LockedOutMenu(s);
  if (!s.rights.is_new_member) WriteLog(s, "Logged on");
  ShowTextFile(s, "qp-open.doc");
  SetColour(s, pc::kYellow, pc::kBlack);
  SendText(s,
           std::string(kCrLf) + "Welcome, " + s.caller.first_name +
               "!  Type '?' for a list of commands.",
           SendMode::kLine);
  MainCommandLoop(s);
}

void ShowMainMenu(Session& s, bool with_hide) {
  static constexpr const char* kMenu[] = {
      "Main Commands:",
      "",
      "   C - Clear Questionnaire and/or Preferences",
      "   E - Edit your questionnaire (YOUR profile)",
      "   I - Instructions",
      "   M - Make Matches and View Matching Questionnaires",
      "   P - Edit your Preferences (What you're LOOKING for)",
      "   Q - Leave Qupido's Office (Quit)",
      "   S - Make Matches and View Names Only",
  };
  SetColour(s, pc::kCyan, pc::kBlack);
  const bool network = NetworkConfigured(s.files);
  for (const char* line : kMenu) {
    // The N line goes in ahead of P to keep the letters in order. Its place is found by the start
    // of the P text, so a change to that text must be made here too.
    if (network && std::string_view(line).starts_with("   P"))
      SendText(s, "   N - Network: show me on other BBSes", SendMode::kLine);
    SendText(s, line, SendMode::kLine);
  }
  if (with_hide) {
    SendText(s, "   H - Hide or Unhide your Questionnaire", SendMode::kLine);
    SendText(s, "       (if your questionnaire is hidden, it won't be revealed to others)",
             SendMode::kLine);
  }
}

namespace {

struct MainCommand {
  char letter;
  void (*run)(Session&);
  bool sysop_only;
};

// Dispatch order of the command letters; "?" is handled by the loop itself.
constexpr MainCommand kMainCommands[] = {
    {'C', ClearCommand, false}, {'D', SysopEditor, true},      {'I', InstructionsCommand, false},
    {'M', StartMatches, false}, {'P', EditPreferences, false}, {'E', EditQuestionnaire, false},
    {'S', StartScan, false},    {'H', HideCommand, false},     {'Q', QuitCommand, false},
    {'L', ListCallerLog, true}, {'N', NetworkCommand, false},
};

bool HasAnswers(const Session& s) {
  const std::string answers = AnswersField(LayoutOf(s), s.entry);
  return answers.find_first_not_of(' ') != std::string::npos;
}

void CheckTime(Session& s) {
  if (s.session_clock.minutes_left < 0) OutOfTime(s);
}

}  // namespace

void MainCommandLoop(Session& s) {
  for (;;) {
    // Commands may have changed the caller's record (H writes the status).
    int status = s.entry.session_status;
    // A guest or an entry without a record number has nothing to re-read, so the copy in the
    // session stands.
    if (!s.entry.guest && s.entry.current_record > 0)
      status = ReadUser(BookOf(s), s.entry.current_record).user_status;

    ShowMainMenu(s, false);
    const std::string d_part = s.rights.is_sysop ? "D," : "";
    const std::string l_part = s.rights.is_sysop ? "L," : "";
    const std::string n_part = NetworkConfigured(s.files) ? "N," : "";
    // Answers on file but the active bit clear. Such a member is offered H even where the
    // questionnaire is required, so that he can show it again; otherwise that setting withholds H
    // from everyone but the sysop.
    const bool hidden_questionnaire = HasAnswers(s) && (status & kQuestionnaireActive) == 0;
    const std::string h_part =
        s.rights.is_sysop || !s.config.questionnaire_required || hidden_questionnaire ? ",H" : "";

    ShowPendingWarning(s);
    CheckTime(s);
    SetColour(s, pc::kGreen, pc::kBlack);
    SendText(s, std::string(kCrLf) + "Qupido Command ", SendMode::kPrompt);
    SetColour(s, pc::kWhite, pc::kBlack);
    SendText(s, "<?,C," + d_part + "E,I," + l_part + "M," + n_part + "P,Q,S" + h_part + ">? ",
             SendMode::kPrompt);
    std::string line;
    InputLine(s, line);
    CheckTime(s);

    const std::string word = Upper(Trimmed(s.term.input_words[0]));
    const char letter = word.empty() ? ' ' : word[0];
    if (letter == '?') {
      ShowMainMenu(s, !h_part.empty());
      continue;
    }
    for (const MainCommand& c : kMainCommands) {
      if (c.letter != letter) continue;
      if (c.sysop_only && !s.rights.is_sysop) break;
      // h_part is both prompt text and permission, so H runs only when it was offered.
      if (letter == 'H' && h_part.empty()) break;
      c.run(s);
      break;
    }
  }
}
