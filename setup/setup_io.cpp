/*
 * Runs the question-and-answer side of the setup: single keys become edited lines, and lines
 * become text, yes/no or number answers. The answer methods all read through ReadLine, which takes
 * its keys from NextKey; WaitForKey uses the same NextKey and LeaveOn, so leaving works alike at
 * each prompt. Leaving is done by exception, which passes through the answer methods to their
 * caller. section_ holds the colour that answers and errors return to, so Section has to be called
 * before the prompts it is meant for.
 */
#include "setup/setup_io.h"

#include <poll.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>

#include "platform/pc_colours.h"
#include "shared/ascii_case.h"
#include "shared/text_items.h"

namespace {
constexpr int kInputColour = pc::kYellow;
constexpr int kErrorColour = pc::kLightRed;
constexpr size_t kLongestAnswer = 255;
constexpr char kEnter = '\r';
constexpr unsigned char kCtrlC = 3;
constexpr unsigned char kCtrlD = 4;
constexpr unsigned char kCtrlBackslash = 28;
}  // namespace

std::string StripUpper(std::string_view text) {
  size_t b = text.find_first_not_of(' ');
  if (b == std::string_view::npos) return "";
  size_t e = text.find_last_not_of(' ');
  return UpperAscii(text.substr(b, e - b + 1));
}

// The whole answer must be a number: an optional sign, digits with an
// optional decimal point, an optional exponent. It is read as the door reads
// numbers for a whole-number answer: rounded, halves to the even neighbour.
std::optional<long> ParseNumberAnswer(std::string_view text) {
  size_t b = text.find_first_not_of(' ');
  if (b == std::string_view::npos) return 0;
  size_t e = text.find_last_not_of(' ');
  const std::string_view t = text.substr(b, e - b + 1);
  auto digits_from = [&](size_t i) {
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i;
    return i;
  };
  // The sign is set aside until the return: from_chars accepts no leading plus, and rounding then
  // works on the magnitude alone. So -2.5 is rounded as 2.5 to 2 and comes back as -2.
  size_t i = (t[0] == '-' || t[0] == '+') ? 1 : 0;
  const size_t start = i;
  size_t end = digits_from(i);
  size_t count = end - start;
  if (end < t.size() && t[end] == '.') {
    const size_t fraction = end + 1;
    end = digits_from(fraction);
    count += end - fraction;
  }
  // Digits on both sides of the point are counted together, so "5." and ".5" pass while "." and a
  // lone sign do not.
  if (count == 0) return std::nullopt;
  if (end < t.size() && (t[end] == 'e' || t[end] == 'E')) {
    size_t k = end + 1;
    if (k < t.size() && (t[k] == '-' || t[k] == '+')) ++k;
    const size_t exponent_end = digits_from(k);
    // An exponent needs at least one digit: "1e" and "1e+" are refused.
    if (exponent_end == k) return std::nullopt;
    end = exponent_end;
  }
  if (end != t.size()) return std::nullopt;
  // strtod would follow the locale's decimal point; from_chars does not.
  double value = 0;
  const std::string_view number = t.substr(start);
  const auto [ptr, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
  if (ec == std::errc::result_out_of_range) {
    // from_chars reports too large and too small with the same code, so the exponent's sign
    // decides: 1e-400 becomes 0, 1e400 becomes infinity and is capped below. Without an exponent,
    // npos + 1 wraps to 0 and number[0] is a digit or a point, never '-', so the number counts as
    // too large.
    const size_t exp = number.find_first_of("eE");
    value = number[exp + 1] == '-' ? 0.0 : HUGE_VAL;
  } else if (ec != std::errc() || ptr != number.data() + number.size()) {
    return std::nullopt;
  }
  // Far outside any prompt's range either way; kept clear of overflow.
  value = std::min(value, 1e15);
  const double lower = std::floor(value);
  const double frac = value - lower;
  long n = static_cast<long>(lower);
  // 2.6 gives 3; of the halves, 2.5 stays at 2 because 2 is even, and 3.5 goes up to 4.
  if (frac > 0.5 || (frac == 0.5 && n % 2 != 0)) ++n;
  return t[0] == '-' ? -n : n;
}

void SetupIo::Print(std::string_view text) { console_.Write(text); }

void SetupIo::PrintLine(std::string_view text) {
  console_.Write(text);
  console_.Write("\r");
}

void SetupIo::Colour(int fg) { console_.SetColour(fg, pc::kBlack); }

void SetupIo::Section(int fg) {
  section_ = fg;
  Colour(fg);
}

void SetupIo::Beep() { console_.Write("\a"); }

void SetupIo::Error(std::string_view text) {
  Colour(kErrorColour);
  PrintLine(text);
  Colour(section_);
}

// Waiting keys are handed out before the end of input is considered, so the last answers of a pipe
// are not lost. The flush shows the prompt before a wait that has no time limit.
platform::Key SetupIo::NextKey() {
  for (;;) {
    console_.Poll();
    if (console_.HasKey()) return console_.TakeKey();
    if (console_.at_eof()) throw InputEnded();
    int fd = console_.KeyboardFd();
    if (fd < 0 || clock_ == nullptr) throw InputEnded();
    console_.Flush();
    pollfd p{fd, POLLIN, 0};
    clock_->Poll(&p, 1, -1);
  }
}

void SetupIo::LeaveOn(const platform::Key& k) {
  if (k.kind != platform::Key::kChar) return;
  if (k.ch == kCtrlC || k.ch == kCtrlBackslash) throw SetupInterrupted();
  if (k.ch == kCtrlD) throw InputEnded();
}

void SetupIo::WaitForKey() {
  console_.GotoXY(23, 25);
  console_.SetColour(pc::kLightCyan + pc::kBlink, pc::kBlack);
  console_.Write("Strike any key to continue");
  // Keys typed ahead on a real keyboard are thrown away; a piped or scripted
  // input is the answers themselves and keeps them.
  if (console_.IsTerminal()) {
    console_.Poll();
    while (console_.HasKey()) console_.TakeKey();
  }
  LeaveOn(NextKey());
  console_.Clear();
}

std::string SetupIo::ReadLine(bool masked) {
  std::string line;
  for (;;) {
    platform::Key k;
    try {
      k = NextKey();
    } catch (const InputEnded&) {
      // The last line of an answer file without a line end is an answer.
      if (line.empty()) throw;
      console_.Write("\r");
      return line;
    }
    // Stands outside the try block above, so Ctrl-D leaves even with text on the line, whereas
    // input that simply runs out turns that text into the answer.
    LeaveOn(k);
    if (k.kind != platform::Key::kChar) continue;
    unsigned char c = k.ch;
    if (c == kEnter || c == '\n') {
      console_.Write("\r");
      return line;
    }
    if (c == 8 || c == 127) {
      if (!line.empty()) {
        line.pop_back();
        console_.Write("\b \b");
      }
      continue;
    }
    // Other control characters, and keys beyond 255 characters, are dropped before the echo, so
    // the screen keeps showing what the line holds.
    if (c < 32 || line.size() >= kLongestAnswer) continue;
    line += static_cast<char>(c);
    console_.Write(masked ? std::string("*") : std::string(1, static_cast<char>(c)));
  }
}

std::string SetupIo::SetupInputLine(bool masked) {
  Colour(kInputColour);
  std::string answer = StripUpper(ReadLine(masked));
  Colour(section_);
  return answer;
}

// Only the first letter counts, so "yes" is Y. Any other letter brings the prompt back. The
// default is not upper-cased: it must begin with a capital Y or N, or an empty answer would ask
// again.
bool SetupIo::SetupYesNo(std::string_view prompt, std::string_view default_answer) {
  std::string answer = "N";
  do {
    Print(prompt);
    Print("? ");
    answer = SetupInputLine();
    if (answer.empty()) answer = default_answer;
    answer = answer.substr(0, 1);
  } while (answer != "Y" && answer != "N");
  return answer == "Y";
}

long SetupIo::NumberAnswer(std::string_view prompt) {
  Print(prompt);
  // The input colour stays on through the retries, and the prompt is not shown again after "Redo
  // from start".
  Colour(kInputColour);
  std::optional<long> n;
  while (!(n = ParseNumberAnswer(ReadLine()))) PrintLine("Redo from start");
  Colour(section_);
  return *n;
}

int SetupIo::AskNumber(std::string_view prompt, long lo, long hi, std::string_view too_big) {
  for (;;) {
    long n = NumberAnswer(prompt);
    // An empty answer is 0 and so is accepted only when the range includes 0. A number below lo
    // repeats the prompt without a message. The cast to int relies on lo and hi fitting in one.
    if (n >= lo && n <= hi) return static_cast<int>(n);
    if (n > hi && !too_big.empty()) Error(too_big);
  }
}
