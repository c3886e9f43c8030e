// A caller who types random but plausible things: whenever the door waits
// and has shown something new, a reply fitting the prompt on screen (menu
// letters, answers, numbers, editor commands, profile text), now and then
// a slip of the keyboard, and at random moments a hang-up or a long
// silence. Everything follows from the seed, on every machine: no
// expression draws twice, since C++ leaves the order of such draws open.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/harness.h"

namespace soak {

class RandomCaller {
 public:
  RandomCaller(qptest::Harness& h, uint32_t seed, std::vector<std::string> member_names)
      : h_(h), rng_(seed), names_(std::move(member_names)) {
    // The callback keeps a pointer to this object, so the caller must stay in place and alive as
    // long as the clock may call it.
    h_.clock().on_idle = [this] { return OnIdle(); };
  }

  int replies() const { return replies_; }
  const std::string& last_prompt() const { return last_prompt_; }

 private:
  // Bounds a run: at the 151st reply the caller hangs up instead.
  static constexpr int kMostReplies = 150;

  // Gives 0 to n - 1; n must be above 0, as the remainder would otherwise divide by zero.
  int Roll(int n) { return static_cast<int>(rng_() % static_cast<unsigned>(n)); }
  // The chance is in thousandths, so 30 means 3 in 100.
  bool Chance(int per_mille) { return Roll(1000) < per_mille; }
  template <size_t N>
  std::string Pick(const char* const (&options)[N]) {
    // Entries repeated in a table are meant as weights: the more often one is listed, the likelier
    // it is.
    return options[Roll(static_cast<int>(N))];
  }

  // Returns true when the caller did something, typing or hanging up, and false when it stays
  // quiet.
  bool OnIdle() {
    if (gone_ || silent_) return false;
    const std::string& out = h_.CallerReceived();
    // New output is recognised by length alone, which relies on the received text growing.
    if (out.size() == seen_) {
      // Nothing new since the last reply: the door may still be reading
      // the line; a lone Enter now and then keeps it moving.
      if (++quiet_ < 5) return false;
      quiet_ = 0;
      h_.CallerTypes("\r");
      return true;
    }
    // Noted before replying, so whatever the door sends afterwards counts as new.
    seen_ = out.size();
    quiet_ = 0;
    if (++replies_ > kMostReplies || Chance(8)) {
      h_.HangUp();
      gone_ = true;
      return true;
    }
    if (Chance(3)) {
      silent_ = true;  // the idle limit takes over
      return false;
    }
    // A prompt waits on an unfinished line, so the text after the last line end is what is being
    // asked. Without any line end the whole output is taken.
    const size_t line = out.find_last_of('\n');
    last_prompt_ = out.substr(line == std::string::npos ? 0 : line + 1);
    // Enter goes on after Slip, so a key appended by a slip still falls inside the line.
    h_.CallerTypes(Slip(Reply(last_prompt_)) + "\r");
    return true;
  }

  // A keyboard slip now and then: a rubbed-out letter, a line wiped, an
  // abort key, a burst of XOFF and XON.
  std::string Slip(std::string reply) {
    // Several slips can hit one reply, the later ones in front of the earlier: for "E" the first
    // two give oops, ^U, x, backspace, E, which still amounts to "E".
    if (Chance(30)) reply = "x\b" + reply;
    if (Chance(15)) reply = "oops\x15" + reply;
    if (Chance(10)) reply += "\x0b";
    if (Chance(8)) reply = "\x13\x11" + reply;
    if (Chance(5)) reply += std::string(1, static_cast<char>(0x80 + Roll(128)));
    return reply;
  }

  std::string Letters(int most, bool preference) {
    static const char* const kMarks[] = {"", "", "", "/", "."};
    std::string out;
    const int n = 1 + Roll(most);
    for (int i = 0; i < n; ++i) {
      if (i) out += Roll(2) ? " " : ",";
      if (preference) out += Pick(kMarks);
      const char base = Roll(4) ? 'A' : 'a';
      out += static_cast<char>(base + Roll(9));
    }
    return out;
  }

  std::string Words(int most) {
    static const char* const kWords[] = {
        "likes", "long", "walks", "jazz",  "on",    "Sundays", "and",   "cats", "coffee", "a",
        "quiet", "-",    "board", "games", "plays", "the",     "cello", "1992", "+",      "x/y=z"};
    std::string out;
    const int n = 1 + Roll(most);
    for (int i = 0; i < n; ++i) out += (i ? " " : "") + Pick(kWords);
    return out;
  }

  // Both ends are included.
  std::string Number(int low, int high) { return std::to_string(low + Roll(high - low + 1)); }

  std::string Reply(std::string_view prompt) {
    auto has = [&prompt](std::string_view part) {
      return prompt.find(part) != std::string_view::npos;
    };
    // The first match wins, so a prompt containing several of these texts is answered by the
    // earliest test. "D," in the menu tells that the sysop commands are offered.
    if (has("Qupido Command <")) return MainCommand(has("D,"));
    if (has("in detail>? ")) {
      static const char* const k[] = {"N", "N", "N", "",  "P",  "B", "D",
                                      "?", "Q", "Q", "0", "99", "x"};
      // One time in six a number from 1 to 6 instead of a table entry.
      return Roll(6) ? Pick(k) : Number(1, 6);
    }
    if (has("answers to this question: ") || has("(RE)disp: ") || has("(QU)it>? "))
      return EditorCommand();
    if (has("[1]: ")) {
      // Includes values outside 1 to 100 and one that is no number, to exercise the rejections.
      static const char* const k[] = {"", "1", "10", "50", "75", "100", "101", "0", "-3", "abc"};
      return Pick(k);
    }
    if (has("Enter choice <[D],N,Q>: ")) {
      static const char* const k[] = {"D", "D", "", "N", "Q", "z"};
      return Pick(k);
    }
    if (has("(Y,[N])") || has("([Y],N)") || has("(Y, [N])")) {
      static const char* const k[] = {"Y", "N", "", "yes", "no", "x"};
      return Pick(k);
    }
    if (has("(S)ave: ")) {
      static const char* const k[] = {
          "S", "S", "S", "A", "C", "D", "E", "I", "D 1", "E 1 likes LOVES", "I 1", "x"};
      return Pick(k);
    }
    if (has("Search for")) return Roll(3) ? Words(1) : "";
    if (has("Replace by")) return Words(2);
    if (has("what line")) return Roll(5) ? Number(1, 5) : (Roll(2) ? "" : "9");
    if (has("[Enter] to continue")) return Roll(3) ? "" : "E";
    if (has("or [E]xit? ")) {
      static const char* const k[] = {"A", "P", "B", "E", ""};
      return Pick(k);
    }
    // "GUESS" one time in four.
    if (has("Password: ")) return Roll(4) ? "SECRET" : "GUESS";
    if (has("Sysop Functions")) {
      static const char* const k[] = {"E", "L", "Q", "?", "Q"};
      return Pick(k);
    }
    if (has("Edit (U)sers")) {
      static const char* const k[] = {"U", "R", "Q", "Q"};
      return Pick(k);
    }
    if (has("User name or search string")) return Roll(4) ? Fragment() : "";
    if (has("User command")) {
      static const char* const k[] = {"?", "A", "B", "C", "D", "E", "F", "Q", "Q", ""};
      return Pick(k);
    }
    if (has("Enter name: ")) return Fragment();
    // Matches nearly anything that ends in a colon, so tests for particular prompts such as
    // "Password: " must stay above it.
    if (has(": ")) {
      // A numbered profile line (" 1: ") or one of the sysop editor's fields.
      if (Roll(3) == 0) return "";
      // Mostly up to 6 words; one text in five may have up to 20, enough to overrun a line.
      return Roll(8) ? Words(Roll(5) ? 6 : 20) : Number(0, 600);
    }
    // For a line none of the tests know, short replies that may lead onward.
    static const char* const k[] = {"", "Q", "N", "1", "?"};
    return Pick(k);
  }

  std::string MainCommand(bool sysop) {
    static const char* const k[] = {
        "E",   "E",   "E", "P",   "P", "P", "M", "M D", "M D", "M N", "M Q", "S",   "S D",  "C",
        "C Q", "C B", "H", "H Y", "I", "?", "Q", "Q Y", "Q N", "",    "X",   "123", "E PR", "m d"};
    // Testing sysop first means that no number is drawn for an ordinary caller.
    if (sysop && Roll(12) == 0) return Roll(3) ? "D" : "L";
    return Pick(k);
  }

  std::string EditorCommand() {
    static const char* const k[] = {"FO", "FO", "",   "",   "BA", "CL", "ED",
                                    "BR", "LI", "PR", "RE", "?",  "QU", "QU"};
    // Half the time letters answering the question, otherwise a command.
    if (Roll(2)) return Letters(3, true);
    if (Roll(12) == 0) return "CL " + Letters(2, false);
    return Pick(k);
  }

  std::string Fragment() {
    // Roll must not be called with 0, so an empty list is handled first.
    if (names_.empty()) return "a";
    const std::string& name = names_[static_cast<size_t>(Roll(static_cast<int>(names_.size())))];
    // A beginning of a real name, from one letter to all of it, so searches can match several
    // members or one.
    return name.substr(0, 1 + static_cast<size_t>(Roll(static_cast<int>(name.size()))));
  }

  qptest::Harness& h_;
  std::mt19937 rng_;
  std::vector<std::string> names_;
  // Length of the output already dealt with.
  size_t seen_ = 0;
  // Idle calls since the last output or Enter; the fifth sends an Enter and starts the count
  // again.
  int quiet_ = 0;
  int replies_ = 0;
  // Neither flag is ever reset: once one is set, the caller does nothing for the rest of the run.
  bool gone_ = false, silent_ = false;
  std::string last_prompt_;
};

}  // namespace soak
