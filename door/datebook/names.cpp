#include "door/datebook/datebook.h"

namespace {

bool IsUpper(char c) { return c >= 'A' && c <= 'Z'; }
bool IsLower(char c) { return c >= 'a' && c <= 'z'; }

}  // namespace

void NormaliseName(std::string& name) {
  bool word_start = true;
  for (char& c : name) {
    if (!IsUpper(c)) {
      word_start = true;
    } else if (word_start) {
      word_start = false;
    } else {
      c = static_cast<char>(c + 32);
    }
  }
  // "Mc" raises the following letter only when at least one more character
  // follows it (MCDONALD gives McDonald, MCD stays Mcd).
  for (size_t p = name.find("Mc"); p != std::string::npos; p = name.find("Mc", p + 1)) {
    if (p + 3 < name.size() && IsLower(name[p + 2]))
      name[p + 2] = static_cast<char>(name[p + 2] - 32);
  }
}

std::string MemberName(const CallerInfo& caller) {
  const std::string name = caller.first_name + " " + caller.last_name;
  const size_t first = name.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  const size_t last = name.find_last_not_of(' ');
  return name.substr(first, last - first + 1);
}
