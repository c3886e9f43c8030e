/*
 * Splits a text into numbers, texts and whole lines through one forward-moving position. A read
 * takes the comma or line end that closed its item along with it, so the different kinds of read
 * can follow one another, and line_ moves on with each line end consumed.
 */
#include "shared/text_items.h"

namespace {
constexpr long kCap = 999999999;
}

long LeadingInteger(std::string_view token) {
  size_t i = token.find_first_not_of(" \t");
  if (i == std::string_view::npos) return 0;
  bool negative = false;
  if (i < token.size() && (token[i] == '-' || token[i] == '+')) {
    negative = token[i] == '-';
    ++i;
  }
  long value = 0;
  for (; i < token.size() && token[i] >= '0' && token[i] <= '9'; ++i) {
    value = value * 10 + (token[i] - '0');
    // Clamping after each digit keeps the next multiplication small, however long the run of
    // digits is.
    if (value > kCap) value = kCap;
  }
  return negative ? -value : value;
}

bool ItemReader::AtLineEnd() const {
  return !at_end() && (text_[pos_] == '\r' || text_[pos_] == '\n');
}

void ItemReader::SkipLineEnd() {
  if (at_end()) return;
  if (text_[pos_] == '\r') {
    ++pos_;
    if (!at_end() && text_[pos_] == '\n') ++pos_;
  } else if (text_[pos_] == '\n') {
    ++pos_;
  }
  // Callers come here only at a line end or at the end of the text; CR LF counts as one line.
  ++line_;
}

void ItemReader::SkipSpaces() {
  while (!at_end() && text_[pos_] == ' ') ++pos_;
}

std::optional<long> ItemReader::Integer() {
  SkipSpaces();
  if (at_end()) return std::nullopt;
  if (AtLineEnd()) {
    SkipLineEnd();
    return 0;
  }
  // Letters belong to the token: "12abc" is taken whole and gives 12, while "30 min" leaves "min"
  // for the next read.
  size_t start = pos_;
  while (!at_end() && text_[pos_] != ' ' && text_[pos_] != ',' && !AtLineEnd()) ++pos_;
  long value = LeadingInteger(text_.substr(start, pos_ - start));
  SkipSpaces();
  if (!at_end() && text_[pos_] == ',') {
    ++pos_;
  } else if (AtLineEnd()) {
    SkipLineEnd();
  }
  return value;
}

std::optional<std::string> ItemReader::Text() {
  SkipSpaces();
  if (at_end()) return std::nullopt;
  size_t start = pos_;
  while (!at_end() && text_[pos_] != ',' && !AtLineEnd()) ++pos_;
  std::string value(text_.substr(start, pos_ - start));
  if (!at_end() && text_[pos_] == ',') {
    ++pos_;
  } else {
    SkipLineEnd();
  }
  return value;
}

std::optional<std::string> ItemReader::WholeLine() {
  if (at_end()) return std::nullopt;
  size_t start = pos_;
  while (!at_end() && !AtLineEnd()) ++pos_;
  std::string value(text_.substr(start, pos_ - start));
  SkipLineEnd();
  return value;
}
