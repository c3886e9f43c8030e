#include "door/guards/sysop_keys.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "door/core/events.h"
#include "door/core/line_primitives.h"
#include "door/core/log.h"
#include "door/core/terminal.h"
#include "door/datebook/entry_points.h"
#include "door/guards/exits.h"
#include "door/guards/timer.h"
#include "platform/pc_colours.h"

namespace {

constexpr size_t kChatLineLength = 72;
constexpr char kBackspace = 8;
constexpr char kDel = 127;

// Clears a handler's flag however the handler is left: the idle limit or a
// lost carrier can end the session from inside the chat.
class FlagScope {
 public:
  explicit FlagScope(bool& flag) : flag_(flag) { flag_ = true; }
  ~FlagScope() { flag_ = false; }
  FlagScope(const FlagScope&) = delete;
  FlagScope& operator=(const FlagScope&) = delete;

 private:
  bool& flag_;
};

// One character of the chat. Both keyboards feed the same queue, so the
// sysop's and the caller's typing land on the same line.
void ChatKey(Session& s, std::string& line, char ch) {
  if (ch == kCr) {
    SendText(s, "", SendMode::kLine);
    line.clear();
    return;
  }
  if (ch == kBackspace || ch == kDel) {
    if (!line.empty()) {
      SendText(s, " ", SendMode::kErase);
      line.pop_back();
    }
    return;
  }
  const auto u = static_cast<unsigned char>(ch);
  if (u < 32 || u > 126) return;  // the ESC that ends the chat lands here too
  if (line.size() < kChatLineLength) {
    line += ch;
    SendText(s, std::string_view(&ch, 1), SendMode::kEcho);
    return;
  }
  // Full line: break after the last separator (or at the end) and type the
  // cut-off word again on the next line.
  const std::string carried = line.substr(std::min(WrapPoint(line, kChatLineLength), line.size()));
  if (!carried.empty()) SendText(s, carried, SendMode::kErase);
  line.clear();
  SendText(s, "", SendMode::kLine);
  s.term.type_ahead.insert(0, carried + ch);
}

bool CountsAsSysop(const Session& s) {
  const std::string& first = s.caller.first_name;
  const std::string& last = s.caller.last_name;
  if (first == s.board.sysop_first_name && last == s.board.sysop_last_name) return true;
  if (first == "Sysop" && last.empty()) return true;
  return IsLocalSession(s);
}

void LockedOutHelp(Session& s) {
  SendText(s, "You are locked out of the matchmaker, but you have access to the Sysop",
           SendMode::kLine);
  SendText(s, std::string("functions (E)ditor and (L)ist caller log, or [Q]uit.") + kCrLf,
           SendMode::kLine);
}

}  // namespace

void OnF1(Session& s) { LeaveDoorAtOnce(s); }
void OnF2(Session& s) {
  // When the BBS hands over the caller's line as the door's own standard
  // input, the "local" keyboard is the caller's: his F2 must not open a
  // shell on his own connection. Nor may any keyboard that is not known to
  // be the sysop's.
  const int line = LineFd(s);
  if (!s.line.sysop_console || (line >= 0 && line == s.console.KeyboardFd())) {
    WriteLog(s, "F2 ignored: the console keyboard is the caller's line");
    return;
  }
  SysopShell(s);
}
void OnF10(Session& s) { SysopChat(s); }

void SysopShell(Session& s) {
  {
    FlagScope shell(s.sysop.in_shell);
    WriteLog(s, "Sysop exited to DOS");
    SendText(s, std::string(kCrLf) + "Sysop is exiting to DOS temporarily.  Please wait...",
             SendMode::kLine);
    s.console.Flush();
    if (s.run_shell) s.run_shell();
    // The shell's time is charged to the session clock by the timer, which
    // skips idle counting for so long a tick; the caller gets the full limit.
    if (s.guards.idle_countdown > 0) s.guards.idle_countdown = s.limits.idle_seconds;
    s.console.Clear();
    SendText(s, std::string(kCrLf) + "Sysop back from DOS.  Returning to normal operation.",
             SendMode::kLine);
    s.term.redisplay_needed = true;
  }
  ShowStatusLine(s);
}

void SysopChat(Session& s) {
  {
    FlagScope chat(s.sysop.in_chat);
    EnableEvent(s, Event::kF10, false);
    const int fg = s.term.current_fg, bg = s.term.current_bg;

    // The sysop's reminder stays on the local screen.
    if (s.config.local_display == 1) {
      s.console.SetColour(pc::kWhite, pc::kBlack);
    } else {
      s.console.SetColour(pc::kGreen, pc::kBlack);
    }
    s.console.Write("\r[ESC] to abort chat\r");

    std::string line;
    SetColour(s, pc::kLightCyan, pc::kBlack);
    SendText(s,
             std::string(kCrLf) + "Hi, " + s.caller.first_name + ", this is " +
                 s.board.sysop_first_name + " " + s.board.sysop_last_name +
                 " and we're in chat mode." + kCrLf,
             SendMode::kLine);
    SetColour(s, pc::kGreen, pc::kBlack);
    WriteLog(s, "Sysop initiated chat");

    s.term.local_escape = false;
    const bool idle_was_running = s.guards.idle_countdown > 0;
    while (!s.term.local_escape) {
      char ch = 0;
      ReadChatKey(s, ch);
      ChatKey(s, line, ch);
    }

    s.guards.idle_countdown = idle_was_running ? s.limits.idle_seconds : 0;
    PurgeOutput(s);
    SetColour(s, pc::kLightCyan, pc::kBlack);
    SendText(s, std::string(kCrLf) + "Leaving chat and returning to wherever you were...",
             SendMode::kLine);
    // Whatever was being shown goes on in its own colours.
    SetColour(s, fg, bg);
    s.term.redisplay_needed = true;
  }
  EnableEvent(s, Event::kF10, true);
}

void LockedOutMenu(Session& s) {
  if (!CountsAsSysop(s)) {
    SendText(s,
             std::string(kCrLf) + "Sorry " + s.caller.first_name +
                 ", you have been denied access to Qupido.",
             SendMode::kLine);
    WriteLog(s, "Locked-out user attempted access!");
    LeaveDoor(s);
  }
  LockedOutHelp(s);
  for (;;) {
    ShowPendingWarning(s);
    if (s.session_clock.minutes_left < 0) OutOfTime(s);
    SendText(s, "Sysop Functions (?,E,L,[Q])? ", SendMode::kPrompt);
    std::string reply;
    InputLine(s, reply);
    if (s.session_clock.minutes_left < 0) OutOfTime(s);
    TrimSpaces(reply);
    if (reply.empty()) reply = "Q";
    UpperCase(reply);
    switch (reply[0]) {
      case '?':
        LockedOutHelp(s);
        break;
      case 'E':
        SysopEditor(s);
        break;
      case 'L':
        ListCallerLog(s);
        break;
      case 'Q':
        LeaveDoor(s);
      default:
        SendText(s, std::string(kCrLf) + "? = Help!", SendMode::kLine);
        break;
    }
  }
}
