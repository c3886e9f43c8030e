// Upper case as the door's files and screens know it: only the ASCII
// letters a-z change, whatever the locale; other bytes stay as they are.
#pragma once

#include <string>
#include <string_view>

inline void UpperCaseAscii(std::string& text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  }
}

inline std::string UpperAscii(std::string_view text) {
  std::string t(text);
  UpperCaseAscii(t);
  return t;
}
