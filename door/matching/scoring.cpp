#include "door/matching/scoring.h"

#include <cmath>
#include <cstdio>

namespace {

// Byte i of a field, a space where the field is too short.
unsigned char At(std::string_view field, size_t i) {
  return i < field.size() ? static_cast<unsigned char>(field[i]) : ' ';
}

}  // namespace

std::optional<float> ScoreDirection(std::string_view judge_preferences,
                                    std::string_view judged_answers, const SlotLayout& layout) {
  const size_t pw = layout.max_preferences > 0 ? layout.max_preferences : 0;
  const size_t aw = layout.max_answers > 0 ? layout.max_answers : 0;
  int hits = 0, counted = 0;
  for (int q = 0; q < layout.question_count; ++q) {
    const size_t p0 = q * pw, a0 = q * aw;
    bool cares = false;
    for (size_t i = 0; i < pw && !cares; ++i) cares = At(judge_preferences, p0 + i) != ' ';
    if (!cares) continue;
    ++counted;
    bool answered = false;
    for (size_t i = 0; i < aw && !answered; ++i) answered = At(judged_answers, a0 + i) != ' ';
    // An unanswered question is a miss; its MUST MATCH mark is not checked.
    if (!answered) continue;
    // The first byte carries the MUST MATCH mark. A damaged first byte
    // between "Z" and 128 leaves a negative value that equals no answer.
    int first = At(judge_preferences, p0);
    const bool must_match = first > 'Z';
    if (must_match) first -= 128;
    bool hit = false;
    for (size_t i = 0; i < aw && !hit; ++i) {
      const int a = At(judged_answers, a0 + i);
      if (a == ' ') continue;
      hit = a == first;
      for (size_t j = 1; j < pw && !hit; ++j) hit = a == At(judge_preferences, p0 + j);
    }
    if (hit) {
      ++hits;
    } else if (must_match) {
      return std::nullopt;
    }
  }
  if (counted == 0 || hits == 0) return std::nullopt;
  return MatchPercentage(hits, counted);
}

float MatchPercentage(int hits, int counted) {
  const double quotient = static_cast<double>(hits) / counted;
  return static_cast<float>(std::floor(quotient * 10000 + 0.5) / 100);
}

std::string PercentText(float value) {
  if (value == 0) return " 0";  // also -0
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.7g", static_cast<double>(value));
  std::string text = buf;
  const size_t exp = text.find('e');
  std::string mantissa = text.substr(0, exp);
  const std::string exponent = exp == std::string::npos ? "" : text.substr(exp);
  if (mantissa.find('.') != std::string::npos) {
    while (mantissa.back() == '0') mantissa.pop_back();
    if (mantissa.back() == '.') mantissa.pop_back();
  }
  const bool negative = mantissa[0] == '-';
  std::string digits = negative ? mantissa.substr(1) : mantissa;
  if (digits.size() > 1 && digits[0] == '0' && digits[1] == '.') digits.erase(0, 1);
  return (negative ? "-" : " ") + digits + exponent;
}
