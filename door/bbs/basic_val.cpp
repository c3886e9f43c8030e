/*
 * Thin helpers for drop-file text: number reading forwards to the shared integer reader, character
 * access is bounds-checked.
 */
#include "door/bbs/basic_val.h"

#include "shared/text_items.h"

long BasicVal(std::string_view text) { return LeadingInteger(text); }

std::string CharAt(std::string_view text, size_t pos) {
  return pos < text.size() ? std::string(1, text[pos]) : std::string();
}
