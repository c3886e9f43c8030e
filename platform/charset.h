// Translation between the door's CP437 and UTF-8: for callers whose
// terminal speaks UTF-8, and for text files a sysop saved as UTF-8.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/line.h"

namespace platform {

// CP437 as it goes out to a UTF-8 terminal: the upper half (128-255)
// becomes its UTF-8; control bytes and ASCII pass unchanged, so CR LF,
// backspaces, bells and ANSI sequences keep working.
std::string Cp437ToUtf8Line(std::string_view cp437);

// UTF-8 as it comes in from a caller, turned into CP437 a piece at a time:
// a sequence split between two reads is completed by the next. A character
// CP437 lacks, and a byte that is not UTF-8, become "?".
class Utf8Decoder {
 public:
  void Feed(std::string_view utf8, std::string& cp437);

 private:
  char32_t code_ = 0;
  int missing_ = 0;  // continuation bytes still to come
  int length_ = 0;   // bytes of the sequence under way
};

// What a caller types, whatever his setting: a complete, valid UTF-8
// sequence of two to four bytes is one character, its CP437 form or "?".
// Any other byte of 128-255 is kept as it is when keep_other_bytes, else
// dropped. A sequence split between reads waits for its rest, at most
// kRestSeconds on the door's clock; one cut short is a set of other bytes.
class TypedUtf8 {
 public:
  static constexpr double kRestSeconds = 0.5;

  void Feed(std::string_view received, double now, bool keep_other_bytes, std::string& data);
  // Nothing more came: a sequence whose time is up is given up.
  void Flush(double now, bool keep_other_bytes, std::string& data);
  bool pending() const { return !held_.empty(); }

 private:
  void GiveUp(bool keep_other_bytes, std::string& data);

  std::string held_;  // the sequence under way
  size_t length_ = 0;
  double since_ = 0;
};

// Whether bytes are valid UTF-8 with at least one character beyond ASCII:
// such a file was saved by a UTF-8 editor (a CP437 file is hardly ever
// valid UTF-8 once it has a byte above 127).
bool IsUtf8Text(std::string_view bytes);

// A character of a UTF-8 text file that CP437 lacks, and its line (from 1).
struct MissingCharacter {
  char32_t code;
  int line;
};
// A text file's bytes as the door reads them: a file saved as UTF-8
// (IsUtf8Text) becomes CP437, characters CP437 lacks "?" (each one listed
// in missing when given) and a byte-order mark dropped; any other file is
// returned as it is.
std::string TextFileToCp437(std::string_view bytes,
                            std::vector<MissingCharacter>* missing = nullptr);

// "U+20AC" for a code point.
std::string CodePointText(char32_t u);

// The caller's line with UTF-8 spoken on it (the inner line is owned): what
// the door writes is CP437 turned into UTF-8, what it reads is UTF-8 turned
// into CP437.
std::unique_ptr<Line> MakeUtf8Line(std::unique_ptr<Line> inner);
// Whether the line is one made by MakeUtf8Line.
bool IsUtf8Line(const Line& line);

}  // namespace platform
