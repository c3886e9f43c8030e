// Terminal input and output of the door: every text goes to the local
// console and, in a remote session, to the caller; every answer comes from
// one input queue fed by both keyboards.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "door/core/session.h"

enum class SendMode { kPrompt = 0, kLine = 1, kErase = 2, kEcho = 3 };

inline constexpr char kCr = 13;
inline constexpr const char* kCrLf = "\r\n";

void SendText(Session& s, std::string_view text, SendMode mode);
void SendRemote(Session& s, std::string_view text);
void SetColour(Session& s, int fg, int bg);

// Waits for the next character of type_ahead. Returns false, leaving ch
// unchanged, when redisplay_needed became set while waiting.
bool ReadKey(Session& s, char& ch);
// As ReadKey with the idle countdown running; never returns early.
void ReadChatKey(Session& s, char& ch);
void InputLine(Session& s, std::string& var, bool masked = false);
void InputUpper(Session& s, std::string& var);
bool AskYesNo(Session& s, std::string_view prompt, std::string_view default_answer);
void TrimSpaces(std::string& text);
std::string Trimmed(std::string_view text);
void UpperCase(std::string& text);
std::string Upper(std::string_view text);
void ShowTextFile(Session& s, std::string_view name);
void PausePage(Session& s);
void FilterIncoming(Session& s, std::string& received);
// Moves what the line has received into type_ahead (FOSSIL poll and the
// built-in routines' receive event alike).
void PollReceive(Session& s);

// Where a full line is broken when one more character comes: after the last
// of " -,;/+=" from its last character back to its second, else at limit.
size_t WrapPoint(std::string_view line, size_t limit);

// Splits a line into the 20 input words by the door's rules.
void SplitWords(std::string_view line, std::array<std::string, 20>& words);

// Remembers the colours and puts them back at the end of the scope.
class ColourSaver {
 public:
  explicit ColourSaver(Session& s) : s_(s), fg_(s.term.current_fg), bg_(s.term.current_bg) {}
  explicit ColourSaver(class Terminal& t);  // defined in terminal.cpp
  ~ColourSaver() noexcept(false);
  ColourSaver(const ColourSaver&) = delete;
  ColourSaver& operator=(const ColourSaver&) = delete;

 private:
  Session& s_;
  int fg_, bg_;
};

// The caller's terminal as the code that only talks to him sees it: text
// out (to the local screen and the line, through the filters), answers in
// from the one input queue, colours, the page count and his abort. It is
// the session's line and screen, reached through nothing else; a function
// handed a Terminal may talk to the caller (and so let the timer and the
// sysop's keys run at its event points) and may do nothing more.
class Terminal {
 public:
  explicit Terminal(Session& s) : s_(s) {}

  void Send(std::string_view text, SendMode mode) { SendText(s_, text, mode); }
  void Line(std::string_view text) { SendText(s_, text, SendMode::kLine); }
  void Prompt(std::string_view text) { SendText(s_, text, SendMode::kPrompt); }
  void Colour(int fg, int bg) { SetColour(s_, fg, bg); }
  void Input(std::string& var, bool masked = false) { InputLine(s_, var, masked); }
  void InputUpper(std::string& var) { ::InputUpper(s_, var); }
  bool AskYesNo(std::string_view prompt, std::string_view default_answer) {
    return ::AskYesNo(s_, prompt, default_answer);
  }
  void PausePage() { ::PausePage(s_); }
  void ShowTextFile(std::string_view name) { ::ShowTextFile(s_, name); }

  // The words of the last input line (SplitWords).
  const std::array<std::string, 20>& words() const { return s_.term.input_words; }
  // Lines shown since the last pause; the pagers count and reset it.
  int& page_lines() { return s_.term.page_lines; }
  // The caller asked (^K, ^X) to stop the listing under way.
  bool aborted() const { return s_.term.abort_output; }
  void ClearAbort() { s_.term.abort_output = false; }
  int fg() const { return s_.term.current_fg; }
  int bg() const { return s_.term.current_bg; }

 private:
  friend class ColourSaver;
  Session& s_;
};
