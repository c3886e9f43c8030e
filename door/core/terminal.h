// Terminal input and output of the door: every text goes to the local
// console and, in a remote session, to the caller; every answer comes from
// one input queue fed by both keyboards.
#pragma once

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
  ~ColourSaver() noexcept(false);
  ColourSaver(const ColourSaver&) = delete;
  ColourSaver& operator=(const ColourSaver&) = delete;

 private:
  Session& s_;
  int fg_, bg_;
};
