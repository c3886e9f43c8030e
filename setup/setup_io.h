// The setup program's console dialogue: section colours, edited answer
// lines, yes/no and number answers, and the key wait.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/clock.h"
#include "platform/console.h"

// The keyboard ran out (a piped answer script that ended) before the
// interview did.
class InputEnded : public std::runtime_error {
 public:
  InputEnded() : std::runtime_error("input ended") {}
};

class SetupIo {
 public:
  // Without a clock the console's keys are all there is: when none is left
  // the input has ended (tests push them beforehand).
  SetupIo(platform::Console& console, platform::Clock* clock) : console_(console), clock_(clock) {}

  void Print(std::string_view text);
  void PrintLine(std::string_view text = "");
  void Colour(int fg);   // on background 0, without changing the section colour
  void Section(int fg);  // sets the colour and remembers it for after answers
  void Beep();
  // A line in colour 12, then back to the section colour.
  void Error(std::string_view text);

  // "Strike any key to continue" at row 23, column 25; clears the screen after.
  void WaitForKey();
  // Reads one line as typed (echoed, or one asterisk per key when masked).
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

  platform::Console& console_;
  platform::Clock* clock_;
  int section_ = 7;
};

// The text as typed with leading and trailing spaces removed and a-z in
// upper case.
std::string StripUpper(std::string_view text);
// Number text (spaces around, optional sign, decimals, exponent): its value
// rounded, halves to even; empty text is 0; nullopt when it is not a number.
std::optional<long> ParseNumberAnswer(std::string_view text);
