// Reading the items of the door's comma-and-line-end text files: integers
// and texts that end at a comma or a line end, and whole lines. Shared by the configuration reader
// and the questionnaire compiler.
#pragma once

#include <optional>
#include <string>
#include <string_view>

class ItemReader {
 public:
  explicit ItemReader(std::string_view text) : text_(text) {}

  bool at_end() const { return pos_ >= text_.size(); }
  // Line number (from 1) of the next character to be read.
  int line() const { return line_; }

  // Skips leading spaces; the number ends at a space, a comma or a line end,
  // and the spaces after it plus one following comma or line end are
  // consumed with it. A line end before any digit gives 0. A token that is
  // not a number gives the value of its leading digits (0 when none).
  // Magnitudes are capped at 999999999. nullopt when the text has ended.
  std::optional<long> Integer();
  // Skips leading spaces; the text ends at a comma or a line end, which is
  // consumed. nullopt when the text has ended.
  std::optional<std::string> Text();
  // Everything up to the line end (consumed). nullopt when the text has ended.
  std::optional<std::string> WholeLine();

 private:
  bool AtLineEnd() const;
  void SkipLineEnd();  // CR LF, CR or LF
  void SkipSpaces();

  std::string_view text_;
  size_t pos_ = 0;
  int line_ = 1;
};

// The value of a number text as the classic VAL reads it: leading blanks
// skipped, an optional sign, then digits; stops at the first other
// character, and a text without digits is 0. Magnitudes are capped at
// 999999999, so a garbled field cannot overflow.
long LeadingInteger(std::string_view token);
