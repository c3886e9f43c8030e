#include "door/bbs/basic_val.h"

long BasicVal(std::string_view text) {
  size_t i = text.find_first_not_of(" \t");
  if (i == std::string_view::npos) return 0;
  bool negative = false;
  if (text[i] == '-' || text[i] == '+') negative = text[i++] == '-';
  long value = 0;
  // Capped so that a garbled field cannot overflow.
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
    if (value < 100000000) value = value * 10 + (text[i] - '0');
  return negative ? -value : value;
}

std::string CharAt(std::string_view text, size_t pos) {
  return pos < text.size() ? std::string(1, text[pos]) : std::string();
}
