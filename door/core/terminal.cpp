#include "door/core/terminal.h"

#include <algorithm>

#include "door/core/charset.h"
#include "door/core/events.h"
#include "door/core/line_primitives.h"
#include "door/core/log.h"
#include "door/core/session_end.h"
#include "platform/charset.h"
#include "platform/pc_colours.h"
#include "shared/ascii_case.h"
#include "shared/text_file.h"

namespace {

// PC colours 0-7 as ANSI colour numbers.
constexpr int kAnsiColour[8] = {30, 34, 32, 36, 31, 35, 33, 37};

constexpr char kBackspace = 8;
constexpr char kDel = 127;
constexpr char kCtrlU = 21;
constexpr char kXoff = 19;
constexpr char kXon = 17;
constexpr char kCtrlK = 11;
constexpr char kCtrlX = 24;
constexpr char kFormFeed = 12;
constexpr char kBell = 7;
constexpr char kLineFeed = 10;

// The XOFF time-out: output has been held longer than the idle limit.
[[noreturn]] void XoffTimeout(Session& s) {
  // Goes to the console alone: SendText would begin another wait on the XOFF still in force.
  s.console.Write("***  XOFF Timeout  ***\r");
  WriteLog(s, "XOFF Timeout!");
  SetColour(s, pc::kLightGrey, pc::kBlack);
  CloseAll(s);
  StopTimer(s);
  throw SessionEnd{};
}

// Blanks the n characters before the cursor. For n = 2 the caller gets two backspaces, two blanks
// and two backspaces, which leaves his cursor where the erased text began.
void EraseText(Session& s, size_t n) {
  int moved = std::min<int>(static_cast<int>(n), s.console.screen().col() - 1);
  s.console.CursorLeft(moved);
  s.console.Write(std::string(n, ' '));
  s.console.CursorLeft(static_cast<int>(n));
  if (!s.options.local_mode) {
    RemoteWrite(s, std::string(n, kBackspace) + std::string(n, ' ') + std::string(n, kBackspace));
  }
}

}  // namespace

ColourSaver::ColourSaver(Terminal& t) : ColourSaver(t.s_) {}

// Does nothing while an exception unwinds: SetColour can throw, and a second exception leaving a
// destructor then would end the program.
ColourSaver::~ColourSaver() noexcept(false) {
  if (std::uncaught_exceptions() == 0) SetColour(s_, fg_, bg_);
}

void SendText(Session& s, std::string_view text, SendMode mode) {
  // A new prompt supersedes any redisplay owed to an earlier one; a handler
  // that runs when this output releases its holds asks for it anew.
  if (mode == SendMode::kPrompt) s.term.redisplay_needed = false;
  s.term.output_busy = true;
  EventHold hold_chat(s, Event::kF10, !s.sysop.in_chat);
  EventHold hold_shell(s, Event::kF2, !s.sysop.in_shell);
  EventPoint(s, !s.term.drained_since_output);

  if (mode == SendMode::kPrompt) {
    s.term.current_prompt = std::string(text);
    s.term.prompt_fg = s.term.current_fg;
    s.term.prompt_bg = s.term.current_bg;
  }
  const bool line = mode == SendMode::kLine;

  // Hold the output while the caller has sent XOFF, at most the idle limit.
  const bool countdown_was_idle = s.guards.idle_countdown == 0;
  if (countdown_was_idle && s.term.xoff_active) s.guards.idle_countdown = s.limits.idle_seconds;
  {
    // The timer keeps counting down and watching the carrier during the
    // wait, even when this is the timer's own output.
    TimerReentry reentry(s);
    while (s.guards.idle_countdown > 0 && s.term.xoff_active) WaitForEvent(s);
  }
  if (s.guards.idle_countdown == 0 && s.term.xoff_active) {
    s.term.output_busy = false;
    XoffTimeout(s);
  }
  if (countdown_was_idle) s.guards.idle_countdown = 0;

  if (mode == SendMode::kErase) {
    EraseText(s, text.size());
  } else {
    std::string local;
    local.reserve(text.size() + 1);
    for (char c : text) {
      if (c == kLineFeed) continue;
      if (c == kBell && !s.options.local_mode) continue;
      local += c;
    }
    if (line) local += kCr;
    s.console.Write(local);
    if (!s.options.local_mode) {
      std::string remote(text);
      if (line) remote += kCrLf;
      RemoteWrite(s, remote);
    }
    if (text.find(kFormFeed) != std::string_view::npos) ShowStatusLine(s);
  }
  s.term.output_busy = false;
}

// Skips SendText's XOFF wait and event check. Once CloseAll has cleared port_open it sends
// nothing, so a late colour change is harmless.
void SendRemote(Session& s, std::string_view text) {
  if (!s.options.local_mode && s.line.port_open) RemoteWrite(s, text);
}

void SetColour(Session& s, int fg, int bg) {
  // The -1 of a colour not yet set is ignored here, so ColourSaver may hand it back.
  if (fg < 0 || fg > 31 || bg < 0 || bg > 7) return;
  if (s.caller.ansi_caller && (fg != s.term.current_fg || bg != s.term.current_bg)) {
    // Foreground 16-31 is 0-15 blinking, and 8-15 is 0-7 bright. Changing to 14 on 0 gives
    // ESC[0;1;33;40m; changing only the background to 1 gives ESC[44m.
    std::string seq = "\x1b[";
    bool bg_changed = bg != s.term.current_bg;
    if (fg != s.term.current_fg) {
      int f = fg;
      seq += "0;";
      if (f > 15) {
        seq += "5;";
        f -= 16;
      }
      if (f > 7) {
        seq += "1;";
        f -= 8;
      }
      seq += std::to_string(kAnsiColour[f]) + ";";
      // The leading 0 resets the background as well, so it must be sent again even when unchanged.
      bg_changed = true;
    }
    if (bg_changed) seq += std::to_string(kAnsiColour[bg] + 10);
    seq += "m";
    SendRemote(s, seq);
  }
  if (s.config.local_display == 1) {
    s.console.SetColour(fg, bg);
  } else {
    s.console.SetColour(pc::kGreen, pc::kBlack);
  }
  // Holds the colours asked for, even when the console shows green on black: the caller's screen
  // follows these.
  s.term.current_fg = fg;
  s.term.current_bg = bg;
}

bool ReadKey(Session& s, char& ch) {
  // Only a redisplay asked for during this call returns false; InputLine handles an earlier one
  // before it first calls.
  s.term.redisplay_needed = false;
  for (;;) {
    if (!s.term.type_ahead.empty()) {
      ch = s.term.type_ahead.front();
      s.term.type_ahead.erase(0, 1);
      return true;
    }
    // The line is looked at after the wait's poll, which returns at once
    // when something is there.
    EventPoint(s, !s.term.drained_since_wait);
    if (s.term.redisplay_needed) return false;
    if (s.term.type_ahead.empty()) {
      WaitForEvent(s);
      if (s.term.redisplay_needed) return false;
    }
  }
}

void ReadChatKey(Session& s, char& ch) {
  s.guards.idle_countdown = s.limits.idle_seconds;
  for (;;) {
    if (!s.term.type_ahead.empty()) {
      ch = s.term.type_ahead.front();
      s.term.type_ahead.erase(0, 1);
      s.guards.idle_countdown = 0;
      return;
    }
    EventPoint(s);
    if (s.term.type_ahead.empty()) WaitForEvent(s);
  }
}

// Returns how many characters stay on the line, the separator included: "hello wor" gives 6, so
// "wor" moves on. A separator in first place does not count.
size_t WrapPoint(std::string_view line, size_t limit) {
  for (size_t i = line.size(); i >= 2; --i) {
    if (std::string_view(" -,;/+=").find(line[i - 1]) != std::string_view::npos) return i;
  }
  return limit;
}

// The separator is chosen anew for each word: a semicolon if one is left, else a space, else a
// comma. "a b;c d" gives "a b", "c" and "d". Adjacent separators give empty words, and what
// follows the twentieth word is dropped.
void SplitWords(std::string_view line, std::array<std::string, 20>& words) {
  for (auto& w : words) w.clear();
  size_t start = 0;
  size_t count = 0;
  while (count < words.size()) {
    std::string_view rest = line.substr(std::min(start, line.size()));
    size_t k = rest.find(';');
    if (k == std::string_view::npos) k = rest.find(' ');
    if (k == std::string_view::npos) k = rest.find(',');
    if (k == std::string_view::npos) {
      words[count] = std::string(rest);
      return;
    }
    words[count++] = std::string(rest.substr(0, k));
    start += k + 1;
  }
}

void InputLine(Session& s, std::string& var, bool masked) {
  ColourSaver colours(s);
  SetColour(s, pc::kYellow, pc::kBlack);
  var.clear();
  s.guards.idle_countdown = s.limits.idle_seconds;
  auto redisplay = [&] {
    // The handler that wrote over the prompt left its own colours behind.
    SetColour(s, s.term.prompt_fg, s.term.prompt_bg);
    SendText(s, s.term.current_prompt, SendMode::kEcho);
    SetColour(s, pc::kYellow, pc::kBlack);
    SendText(s, masked ? std::string(var.size(), '*') : var, SendMode::kEcho);
    s.term.redisplay_needed = false;
  };
  // A chat or shell that ran between the prompt and this input (the prompt's
  // own output releases the held function keys) has written over it.
  if (s.term.redisplay_needed) redisplay();
  for (;;) {
    char ch = 0;
    if (!ReadKey(s, ch)) {
      redisplay();
      continue;
    }
    if (ch == kCr) break;
    if (ch == kBackspace || ch == kDel) {
      if (!var.empty()) {
        SendText(s, " ", SendMode::kErase);
        var.pop_back();
      }
      continue;
    }
    if (ch == kCtrlU) {
      var.clear();
      SetColour(s, pc::kRed, pc::kBlack);
      SendText(s, "<DELETED>", SendMode::kLine);
      SetColour(s, pc::kYellow, pc::kBlack);
      continue;
    }
    const auto u = static_cast<unsigned char>(ch);
    // The upper half arrives only as the caller's line and the sysop's
    // keyboard let it through (typed UTF-8, or the cp437 setting).
    if (u < 32 || u == 127) continue;
    const size_t limit = static_cast<size_t>(std::max(0, s.term.input_limit));
    if (limit == 0 || var.size() < limit) {
      var += ch;
      SendText(s, masked ? std::string_view("*") : std::string_view(&ch, 1), SendMode::kEcho);
      continue;
    }
    // Word wrap: carry what follows the break point into the next line as
    // if typed again.
    const size_t cut = std::min(WrapPoint(var, limit), var.size());
    std::string carried = var.substr(cut);
    if (!carried.empty()) SendText(s, carried, SendMode::kErase);
    var.erase(cut);
    s.term.type_ahead.insert(0, carried + ch);
    break;
  }
  SendText(s, "", SendMode::kLine);
  s.guards.idle_countdown = 0;
  SplitWords(var, s.term.input_words);
}

void InputUpper(Session& s, std::string& var) {
  InputLine(s, var);
  TrimSpaces(var);
  UpperCase(var);
}

bool AskYesNo(Session& s, std::string_view prompt, std::string_view default_answer) {
  ColourSaver colours(s);
  SetColour(s, pc::kLightGrey, pc::kBlack);
  std::string reply;
  while (reply != "Y" && reply != "N") {
    SendText(s, std::string(prompt) + "? ", SendMode::kPrompt);
    InputUpper(s, reply);
    // The default is not upper-cased: unless it begins with Y or N, an empty reply asks again.
    if (reply.empty()) reply = std::string(default_answer);
    reply = reply.substr(0, 1);
  }
  return reply == "Y";
}

// Removes blanks at both ends only; tabs and inner blanks stay.
void TrimSpaces(std::string& text) {
  size_t b = text.find_first_not_of(' ');
  if (b == std::string::npos) {
    text.clear();
    return;
  }
  size_t e = text.find_last_not_of(' ');
  text = text.substr(b, e - b + 1);
}

std::string Trimmed(std::string_view text) {
  std::string t(text);
  TrimSpaces(t);
  return t;
}

void UpperCase(std::string& text) { UpperCaseAscii(text); }

std::string Upper(std::string_view text) { return UpperAscii(text); }

void ShowTextFile(Session& s, std::string_view name) {
  s.term.abort_output = false;
  std::string content;
  try {
    // One saved as UTF-8 is shown in CP437 too, unless the sysop said his
    // files are CP437 whatever they look like.
    content = std::string(TextFileBody(s.files.ReadAll(name)));
    if (s.caller.charset != "cp437") content = platform::TextFileToCp437(content);
  } catch (const platform::DoorError&) {
    s.term.abort_output = true;  // a missing text file shows nothing
  }
  if (!s.term.abort_output) {
    SetColour(s, pc::kBrown, pc::kBlack);
    SendText(s, std::string(kCrLf) + "Ctrl-K (^K) / ^X aborts  ^S suspends  ^Q resumes" + kCrLf,
             SendMode::kLine);
    SetColour(s, pc::kCyan, pc::kBlack);
  }
  s.term.page_lines = 0;
  size_t pos = 0;
  // Lines end at CR; a following LF belongs to the line end.
  while (pos < content.size() && !s.term.abort_output) {
    size_t end = content.find_first_of("\r\n", pos);
    std::string line =
        content.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
    if (end == std::string::npos) {
      pos = content.size();
    } else {
      pos = end + 1;
      if (content[end] == '\r' && pos < content.size() && content[pos] == '\n') ++pos;
    }
    SendText(s, line, SendMode::kLine);
    if (++s.term.page_lines > 20) {
      s.term.page_lines = 0;
      PausePage(s);
    }
  }
}

void PausePage(Session& s) {
  ColourSaver colours(s);
  SetColour(s, pc::kLightRed, pc::kBlack);
  SendText(s, "[Enter] to continue, (E) to end ", SendMode::kPrompt);
  PurgeInput(s);
  s.term.type_ahead.clear();
  s.guards.idle_countdown = s.limits.idle_seconds;
  char ch = 0;
  while (!ReadKey(s, ch)) SendText(s, s.term.current_prompt, SendMode::kEcho);
  s.guards.idle_countdown = 0;
  if (ch == 'E' || ch == 'e') s.term.abort_output = true;
  SendText(s, "\r" + std::string(36, ' ') + "\r", SendMode::kEcho);
}

void FilterIncoming(Session& s, std::string& received) {
  // Acts on arrival, ahead of keys still queued, so that a running listing can stop.
  if (received.find(kCtrlK) != std::string::npos || received.find(kCtrlX) != std::string::npos) {
    s.term.abort_output = true;
  }
  for (;;) {
    size_t a = received.find(kXoff);
    size_t b = received.find(kXon);
    if (a == std::string::npos && b == std::string::npos) return;
    if (b == std::string::npos) {
      s.term.xoff_active = true;
      break;
    }
    if (a == std::string::npos) {
      s.term.xoff_active = false;
      break;
    }
    // With both present the earlier one is dropped and the text before it queued, so the last one
    // decides: XOFF, "ab", XON leaves output running.
    size_t m = std::min(a, b);
    s.term.type_ahead += received.substr(0, m);
    received.erase(0, m + 1);
  }
  // Reached only when XOFF or XON came; plain input has returned above.
  WriteStatusField(s, 1, -1, s.term.xoff_active ? "XOFF" : "    ");
}

void PollReceive(Session& s) {
  // A poll started from within another would queue its bytes ahead of the block in hand.
  if (s.term.receive_busy || s.options.local_mode) return;
  s.term.receive_busy = true;
  try {
    for (;;) {
      constexpr size_t kBlock = 64;
      std::string block = RemoteRead(s, kBlock);
      // A short block emptied what had come (or the filters kept some back,
      // which the next look takes): no read that only finds nothing.
      const bool drained = block.size() < kBlock;
      if (!block.empty()) {
        FilterIncoming(s, block);
        s.term.type_ahead += block;
      }
      if (drained) break;
    }
    // SendText and ReadKey pass these to EventPoint to spare a look at a line just emptied.
    s.term.drained_since_output = s.term.drained_since_wait = !LinePolledByTimer(s);
  } catch (...) {
    // Left set, it would make each later poll return at once, and the caller's keys would no
    // longer arrive.
    s.term.receive_busy = false;
    throw;
  }
  s.term.receive_busy = false;
}
