// The setup program's console dialogue: section colours, edited answer
// lines, yes/no and number answers, and the key wait.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/clock.h"
#include "platform/console.h"

// The keyboard ran out (a piped answer script that ended, or Ctrl-D at a
// terminal) before the interview did.
class InputEnded : public std::runtime_error {
 public:
  InputEnded() : std::runtime_error("input ended") {}
};

// The sysop pressed Ctrl-C (or Ctrl-\) at a prompt: the raw keyboard sends
// no signal, so the key itself is the way out.
class SetupInterrupted : public std::runtime_error {
 public:
  SetupInterrupted() : std::runtime_error("interrupted") {}
};

class SetupIo {
 public:
  // Without a clock the console's keys are all there is: when none is left
  // the input has ended (tests push them beforehand).
  // Unattended: the answers come from a file, not from a sysop at a keyboard.
  SetupIo(platform::Console& console, platform::Clock* clock, bool unattended = false)
      : console_(console), clock_(clock), unattended_(unattended) {}

  bool unattended() const { return unattended_; }

  void Print(std::string_view text);
  void PrintLine(std::string_view text = "");
  void Colour(int fg);   // on background 0, without changing the section colour
  void Section(int fg);  // sets the colour and remembers it for after answers
  void Beep();
  // A line in colour 12, then back to the section colour.
  void Error(std::string_view text);

  // "Strike any key to continue" at row 23, column 25; clears the screen after.
  // Ctrl-C, Ctrl-\ and Ctrl-D leave here as at any prompt.
  void WaitForKey();
  // Reads one line as typed (echoed, or one asterisk per key when masked).
  // Ctrl-C and Ctrl-\ throw SetupInterrupted, Ctrl-D throws InputEnded, at
  // once, whatever is typed on the line.
  std::string ReadLine(bool masked = false);
  // In colour 14; stripped and upper-cased; back to the section colour.
  std::string SetupInputLine(bool masked = false);
  bool SetupYesNo(std::string_view prompt, std::string_view default_answer);
  // Prompt, then a number read in colour 14; empty is 0; a decimal is
  // rounded; anything else that is not a number gets "Redo from start" and
  // is read again.
  long NumberAnswer(std::string_view prompt);
  // NumberAnswer until lo <= n <= hi. Above hi, too_big (when given) is
  // shown as an error first.
  int AskNumber(std::string_view prompt, long lo, long hi, std::string_view too_big = "");

 private:
  platform::Key NextKey();
  // Throws for the keys that leave the setup.
  static void LeaveOn(const platform::Key& k);

  platform::Console& console_;
  platform::Clock* clock_;
  bool unattended_;
  int section_ = 7;
};

// The text as typed with leading and trailing spaces removed and a-z in
// upper case.
std::string StripUpper(std::string_view text);
// Number text (spaces around, optional sign, decimals, exponent): its value
// rounded, halves to even; empty text is 0; nullopt when it is not a number.
std::optional<long> ParseNumberAnswer(std::string_view text);
