// The lines of a text drop file for its readers, reading past the end being
// an error.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "door/bbs/basic_val.h"
#include "door/bbs/dropfile_parse.h"
#include "platform/error.h"

class DropLines {
 public:
  DropLines(std::string_view bytes, platform::Where where)
      : lines_(DropFileLines(bytes)), where_(where) {}
  // Line n, counted from 1.
  const std::string& Line(size_t n) const {
    if (n == 0 || n > lines_.size())
      throw platform::DoorError(platform::kInputPastEnd, where_,
                                "drop file ends before line " + std::to_string(n));
    return lines_[n - 1];
  }
  long Number(size_t n) const { return BasicVal(Line(n)); }
  size_t count() const { return lines_.size(); }
  platform::Where where() const { return where_; }

 private:
  std::vector<std::string> lines_;
  platform::Where where_;
};
