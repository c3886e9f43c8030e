#include "setup/setup_io.h"

#include <poll.h>

#include <optional>

#include "shared/text_items.h"

namespace {
constexpr int kInputColour = 14;
constexpr int kErrorColour = 12;
constexpr size_t kLongestAnswer = 255;
constexpr char kEnter = '\r';
}  // namespace

std::string StripUpper(std::string_view text) {
  size_t b = text.find_first_not_of(' ');
  if (b == std::string_view::npos) return "";
  size_t e = text.find_last_not_of(' ');
  std::string out(text.substr(b, e - b + 1));
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return out;
}

std::optional<long> ParseNumberAnswer(std::string_view text) {
  size_t b = text.find_first_not_of(' ');
  if (b == std::string_view::npos) return 0;
  size_t e = text.find_last_not_of(' ');
  std::string_view t = text.substr(b, e - b + 1);
  size_t digits = (t[0] == '-' || t[0] == '+') ? 1 : 0;
  if (digits == t.size()) return std::nullopt;
  for (size_t i = digits; i < t.size(); ++i)
    if (t[i] < '0' || t[i] > '9') return std::nullopt;
  return LeadingInteger(t);
}

void SetupIo::Print(std::string_view text) { console_.Write(text); }

void SetupIo::PrintLine(std::string_view text) {
  console_.Write(text);
  console_.Write("\r");
}

void SetupIo::Colour(int fg) { console_.SetColour(fg, 0); }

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

void SetupIo::WaitForKey() {
  console_.GotoXY(23, 25);
  console_.SetColour(27, 0);
  console_.Write("Strike any key to continue");
  // Keys typed ahead on a real keyboard are thrown away; a piped or scripted
  // input is the answers themselves and keeps them.
  if (console_.IsTerminal()) {
    console_.Poll();
    while (console_.HasKey()) console_.TakeKey();
  }
  NextKey();
  console_.Clear();
}

std::string SetupIo::ReadLine(bool masked) {
  std::string line;
  for (;;) {
    platform::Key k = NextKey();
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
  Colour(kInputColour);
  std::optional<long> n;
  while (!(n = ParseNumberAnswer(ReadLine()))) PrintLine("Redo from start");
  Colour(section_);
  return *n;
}

int SetupIo::AskNumber(std::string_view prompt, long lo, long hi, std::string_view too_big) {
  for (;;) {
    long n = NumberAnswer(prompt);
    if (n >= lo && n <= hi) return static_cast<int>(n);
    if (n > hi && !too_big.empty()) Error(too_big);
  }
}
